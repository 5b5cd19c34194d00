SELECT REGEXP_SUBSTR('Pedido 123, lote 45', '[0-9]+'), REGEXP_SUBSTR('Pedido 123, lote 45', '[0-9]+', 1, 2),
       REGEXP_INSTR('Pedido 123, lote 45', '[0-9]+', 1, 2), REGEXP_INSTR('abc', 'b', 1, 1, 1), REGEXP_INSTR('abc', 'x'),
       REGEXP_REPLACE('a1b22c333', '[0-9]+', '#'), REGEXP_REPLACE('a1b22c333', '[0-9]+', '#', 1, 2),
       REGEXP_REPLACE('Maria Silva', '([A-Za-z]+) ([A-Za-z]+)', '\2, \1'), REGEXP_REPLACE('a1b2', '[0-9]'),
       REGEXP_COUNT('banana', 'an'), REGEXP_COUNT('Banana', 'A', 1, 'i'), REGEXP_SUBSTR('ab12cd', '([a-z]+)([0-9]+)', 1, 1, 'i', 2),
       REGEXP_REPLACE('abc', NULL), REGEXP_SUBSTR('abc', 'x'), REGEXP_SUBSTR('ação', 'ç.') FROM DUAL