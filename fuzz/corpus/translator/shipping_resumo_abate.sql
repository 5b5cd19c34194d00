SELECT v.data_impressa data_producao,
v.data_abate_lote_entrada data_abate,
v.numero_lote,
v.origem,
MIN(v.data_validade) OVER() menor_data_validade,
MAX(v.data_validade) OVER() maior_data_validade
FROM korvo_ven.v_lote_abate_romaneio v
WHERE 1 = 1
AND V.CODIGO_EMPRESA = :EMPRESA
AND EXISTS (SELECT 1
FROM KORVO_RH.FUNCIONARIO FU
WHERE FU.USERNAME = USER
AND (((FU.VISUALIZAR_REGIOES = 0) AND  EXISTS (SELECT 1
FROM KORVO_FIN.REGIAO_USUARIO RU
WHERE RU.SEQUENCIAL_REGIAO_VENDA = V.SEQUENCIAL_REGIAO_VENDA
AND RU.USUARIO = USER)) OR (FU.VISUALIZAR_REGIOES = 1)))
AND V.SEQUENCIAL_ROMANEIO = :SEQ_ROM
GROUP BY v.data_impressa,
v.data_abate_lote_entrada,
v.numero_lote,
v.origem,
v.data_validade
ORDER BY v.numero_lote