SELECT LPAD('中文', 6, '*'), RPAD('日本', 5) || ']', LPAD('中文', 3), LPAD('7', 5, TO_MULTI_BYTE('0')), LPAD('ação', 6, '*'),
       RPAD(TO_MULTI_BYTE('A'), 4, '-') FROM DUAL