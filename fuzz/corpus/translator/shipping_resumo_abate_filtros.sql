SELECT v.data_impressa data_producao,
v.data_abate_lote_entrada data_abate,
v.numero_lote,
v.origem,
MIN(v.data_validade) OVER() menor_data_validade,
MAX(v.data_validade) OVER() maior_data_validade
FROM korvo_ven.v_lote_abate_romaneio v
WHERE 1 = 1
AND V.SEQUENCIAL_REGIAO_VENDA = :SEQUENCIAL_REGIAO_VENDA
AND V.SEQUENCIAL_ROMANEIO = :SEQ_ROM
AND V.SEQUENCIAL_PEDIDO = :SEQ_PED
AND V.codigo_representante = :cod_rep
AND V.CODIGO_CLIENTE = :COD_CLI
AND V.CODIGO_PRODUTO = :COD_PROD
AND V.CODIGO_LINHA IN (:LINHA_1, :LINHA_2, :LINHA_3)
AND V.NUMERO_CAIXA = :CAIXA
AND V.DATA_IMPRESSA between TO_DATE('01/03/2024', 'DD/MM/YYYY') AND TO_DATE('31/03/2024', 'DD/MM/YYYY')
AND V.DATA_ETIQUETA between :DT_ETQ_INI and :DT_ETQ_FIM + 0.99999
AND V.DATA_MOVIMENTACAO between :DT_MOVIM_INI and :DT_MOVIM_FIM
AND V.DATA_FATURAMENTO between :DT_FATURA_INI and :DT_FATURA_FIM
AND SUBSTR(V.NUMERO_CAIXA,(LENGTH(V.NUMERO_CAIXA) - 2), 3) = :UNID_FABRIL
GROUP BY v.data_impressa,
v.data_abate_lote_entrada,
v.numero_lote,
v.origem,
v.data_validade
ORDER BY v.numero_lote