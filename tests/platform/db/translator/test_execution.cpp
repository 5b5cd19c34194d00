// Oracle statements translated for SQLite and run on a real connection with the ora_*
// runtime: the rows must be those Oracle returns.

#include "translator_fixture.h"

#include "platform/db/error.h"

using namespace translator_test;

namespace translator_test {

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

const std::vector<RunCase>& runCases()
{
    static const std::vector<RunCase> cases = {
        // Oracle has no empty string.
        {"EmptyStringIsNull",
         "SELECT CASE WHEN '' IS NULL THEN 'sim' ELSE 'nao' END R, NVL('', 'vazio') V FROM DUAL",
         {},
         {"sim|vazio"}},
        {"ConcatIgnoresNull", "select 'a' || NULL || 'b' || '' r, NULL || '' r2 from dual", {}, {"ab|NULL"}},
        {"ConcatConvertsNumbersAndDates",
         "SELECT '(' || TO_CHAR(CODIGO_EMPRESA, '09') || ') ' || 1.5 || '/' || .5 || ' ' || DATA_EMISSAO R\n"
         "  FROM KORVO_VEN.PEDIDO, KORVO_FIS.EMPRESA WHERE SEQUENCIAL_PEDIDO = 99 AND CODIGO_EMPRESA = 1",
         {},
         {"( 01) 1.5/.5 01/03/2024"}},
        {"ConcatOfUnknownParameter", "SELECT 'n=' || :N FROM DUAL", {{QStringLiteral("N"), 3.0}}, {"n=3"}},
        // A name used again binds its value again; a '?' inside a literal or a quoted alias is text.
        {"RepeatedParametersBesideQuestionMarksInText",
         "SELECT 'a''?2' || :A \"?1\", :B, :A || '?' FROM DUAL",
         {{QStringLiteral("A"), QStringLiteral("x")}, {QStringLiteral("B"), 2.0}},
         {"a'?2x|2|x?"}},
        {"DecodeMatchesNullWithNull", "SELECT DECODE(NULL, 1, 'um', NULL, 'nulo', 'outro') FROM DUAL", {}, {"nulo"}},
        {"DecodeParameterAgainstNumber",
         "SELECT DECODE(:X, 0, 'zero', 'outro') FROM DUAL",
         {{QStringLiteral("X"), QStringLiteral("0")}},
         {"zero"}},
        // The result takes the type of the first result: order numbers become text and
        // sort as text (100 before 99).
        {"DecodeResultIsTextAndSortsAsText",
         "SELECT DECODE(:QUEBRA, 0, LIN.CODIGO_LINHA, PED.SEQUENCIAL_PEDIDO) QUEBRA_REL\n"
         "  FROM KORVO_VEN.PEDIDO PED, KORVO_VEN.LINHA LIN WHERE LIN.CODIGO_LINHA = '01' ORDER BY  QUEBRA_REL",
         {{QStringLiteral("QUEBRA"), 1.0}},
         {"100", "101", "99"}},
        {"DecodeByLine",
         "SELECT DISTINCT DECODE(:QUEBRA, 0, LIN.CODIGO_LINHA, PED.SEQUENCIAL_PEDIDO) Q\n"
         "  FROM KORVO_VEN.PEDIDO PED, KORVO_VEN.LINHA LIN ORDER BY Q DESC",
         {{QStringLiteral("QUEBRA"), 0.0}},
         {"2", "10", "01"}},
        {"NullsLastAscending",
         "SELECT SEQUENCIAL_ROMANEIO FROM KORVO_VEN.PEDIDO ORDER BY SEQUENCIAL_ROMANEIO",
         {},
         {"1", "2", "NULL"}},
        {"NullsFirstDescending",
         "SELECT SEQUENCIAL_ROMANEIO FROM KORVO_VEN.PEDIDO ORDER BY 1 DESC",
         {},
         {"NULL", "2", "1"}},
        {"ExplicitNullsFirst",
         "SELECT SEQUENCIAL_ROMANEIO R FROM KORVO_VEN.PEDIDO ORDER BY R NULLS FIRST",
         {},
         {"NULL", "1", "2"}},
        // A text compared with a number compares as a number.
        {"TextInNumberList",
         "SELECT CODIGO_LINHA FROM KORVO_VEN.LINHA WHERE CODIGO_LINHA IN (1, 2) ORDER BY 1",
         {},
         {"01", "2"}},
        {"TextBetweenNumbers",
         "SELECT DESCRICAO FROM KORVO_VEN.LINHA WHERE CODIGO_LINHA BETWEEN 2 AND 10 ORDER BY TO_NUMBER(CODIGO_LINHA)",
         {},
         {"Suínos", "Aves"}},
        {"TextEqualsNumberParameter",
         "SELECT DESCRICAO FROM KORVO_VEN.LINHA WHERE CODIGO_LINHA = :C",
         {{QStringLiteral("C"), 1.0}},
         {"Bovinos"}},
        {"TextEqualsTextParameter",
         "SELECT DESCRICAO FROM KORVO_VEN.LINHA WHERE CODIGO_LINHA = :C",
         {{QStringLiteral("C"), QStringLiteral("1")}},
         {}},
        {"NumberEqualsTextParameter",
         "SELECT RAZAO_SOCIAL FROM KORVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1",
         {{QStringLiteral("1"), QStringLiteral(" 1 ")}},
         {"Alfa Carnes"}},
        // CHAR values (a CHAR column, text literals) compare with blank padding; a VARCHAR2
        // compared with a literal does not.
        {"CharComparesWithBlankPadding",
         "SELECT CORREDOR, '[' || LADO || ']' FROM KORVO_PCP.PRATELEIRA\n"
         " WHERE LADO = 'E' AND 'E ' = LADO AND LADO IN ('D', 'E ') AND LADO BETWEEN 'E' AND 'E    ' AND LADO > 'D'\n"
         "   AND LADO <> 'E\t' AND NOT LADO < 'E'",
         {},
         {"A|[E  ]"}},
        {"CharOfADerivedTableAndLiteralsAlone",
         "SELECT X.L, CASE WHEN 'a' = 'a  ' THEN 1 ELSE 0 END, CASE WHEN ' ' = '   ' THEN 1 ELSE 0 END\n"
         "  FROM (SELECT LADO L FROM KORVO_PCP.PRATELEIRA) X WHERE X.L = 'E'",
         {},
         {"E  |1|1"}},
        {"VarcharComparesAsItIs",
         "SELECT COUNT(*) FROM KORVO_PCP.PRATELEIRA WHERE CORREDOR = 'A ' OR CORREDOR IN ('A  ', 'B') OR 'a' = 'a' || ' '",
         {},
         {"0"}},
        {"DivisionIsExact", "SELECT 7/2 R, 7 - 2 * 3 S FROM DUAL", {}, {"3.5|1"}},
        // Operators printed with only the parentheses precedence needs keep their meaning.
        {"PrecedenceSurvivesMinimalParentheses",
         "SELECT 10 - (4 - 1) A, 10 - 4 - 1 B, 2 * (3 + 4) C, -(2 + 3) D, - -2 E, 12 / (2 * 3) F, 12 / 2 * 3 G FROM DUAL",
         {},
         {"7|5|14|-5|2|2|18"}},
        {"LogicPrecedence",
         "SELECT COUNT(*) FROM KORVO_VEN.PEDIDO WHERE NOT (SEQUENCIAL_PEDIDO = 99 OR SEQUENCIAL_PEDIDO = 100) AND (1 = 1 OR 1 = 0)",
         {},
         {"1"}},

        {"LikeIsCaseSensitive",
         "select razao_social from korvo_fis.empresa where razao_social like 'alfa%' or razao_social like 'beta%'",
         {},
         {"beta frigorífico"}},
        {"LikeWithEscape",
         "SELECT NAME FROM KORVO.KORVO_SESSION WHERE NAME LIKE '*BDE*\\_%' ESCAPE '\\' OR NAME LIKE 'X%'",
         {},
         {"X*BDE*"}},
        {"UpperOfAccentedText",
         "SELECT UPPER(RAZAO_SOCIAL) FROM KORVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2",
         {},
         {"BETA FRIGORÍFICO"}},
        {"QuotedIdentifiersKeepTheirSpelling",
         "SELECT T.\"Descrição_Agente\", T.NOME FROM (SELECT NOME \"Descrição_Agente\", nome FROM KORVO_RH.FUNCIONARIO) T",
         {},
         {"João|João"}},
        // (+) chains written out of order, constant outer conditions, derived tables.
        {"OuterJoinChainOutOfOrder",
         "SELECT IPL.NUMERO_CAIXA, PRA.CORREDOR, IPR.NIVEL\n"
         "  FROM KORVO_VEN.ITEM_PEDIDO_LOTE IPL, KORVO_PCP.PRATELEIRA PRA, KORVO_PCP.ITEM_PRATELEIRA IPR\n"
         " WHERE IPR.ID_PRATELEIRA          = PRA.ID_PRATELEIRA(+)\n"
         "   AND IPL.ID_ITEM_PRATELEIRA     = IPR.ID_ITEM_PRATELEIRA (+)\n"
         " ORDER BY IPL.NUMERO_CAIXA",
         {},
         {"CX001|A|1", "CX002|NULL|NULL", "CX003|NULL|2"}},
        {"ConstantConditionOnOuterSide",
         "SELECT ROM.SEQUENCIAL_ROMANEIO, FUN.NOME FROM KORVO_VEN.ROMANEIO ROM, KORVO_RH.FUNCIONARIO FUN\n"
         " WHERE ROM.CODIGO_MOTORISTA = FUN.CODIGO_FUNCIONARIO(+) AND FUN.TIPO(+) = 'X' ORDER BY 1",
         {},
         {"1|NULL", "2|NULL"}},
        {"ConditionWithoutMarkerFiltersAfterTheJoin",
         "SELECT ROM.SEQUENCIAL_ROMANEIO, FUN.NOME FROM KORVO_VEN.ROMANEIO ROM, KORVO_RH.FUNCIONARIO FUN\n"
         " WHERE ROM.CODIGO_MOTORISTA = FUN.CODIGO_FUNCIONARIO(+) AND FUN.TIPO = 'M'",
         {},
         {"1|João"}},
        {"OuterJoinThroughOptionalTable",
         "SELECT PED.SEQUENCIAL_PEDIDO, FUN.NOME, ROM.PLACA_VEICULO\n"
         "  FROM KORVO_RH.FUNCIONARIO FUN, KORVO_VEN.ROMANEIO ROM, KORVO_VEN.PEDIDO PED\n"
         " WHERE ROM.CODIGO_MOTORISTA       = FUN.CODIGO_FUNCIONARIO(+)\n"
         "   AND PED.SEQUENCIAL_ROMANEIO    = ROM.SEQUENCIAL_ROMANEIO(+)\n"
         " ORDER BY PED.SEQUENCIAL_PEDIDO",
         {},
         {"99|João|ABC1234", "100|NULL|XYZ9999", "101|NULL|NULL"}},
        {"DerivedTableOnOptionalSide",
         "SELECT PED.SEQUENCIAL_PEDIDO, R.PLACA FROM KORVO_VEN.PEDIDO PED,\n"
         "(SELECT SEQUENCIAL_ROMANEIO,\ndecode(PLACA_VEICULO, '', '-', PLACA_VEICULO)PLACA\nFROM KORVO_VEN.ROMANEIO)R\n"
         " WHERE PED.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO (+) ORDER BY 1",
         {},
         {"99|ABC1234", "100|XYZ9999", "101|NULL"}},
        // An OR among the conditions beside (+) joins: the WHERE is rebuilt from its AND
        // terms, and the OR must stay one of them (else the rows change and the target
        // can no longer use the join's indexes).
        {"OrBesideOuterJoinStaysOneCondition",
         "SELECT PED.SEQUENCIAL_PEDIDO, ROM.PLACA_VEICULO FROM KORVO_VEN.PEDIDO PED, KORVO_VEN.ROMANEIO ROM\n"
         " WHERE PED.SEQUENCIAL_ROMANEIO = ROM.SEQUENCIAL_ROMANEIO(+)\n"
         "   AND (ROM.PLACA_VEICULO = 'ABC1234' OR PED.SEQUENCIAL_PEDIDO = 101) AND PED.SEQUENCIAL_PEDIDO > 99 ORDER BY 1",
         {},
         {"101|NULL"}},
        // An outer-joined derived table that joins tables keeps the inner join's rows: a
        // partial chain (shelf position 51 has no shelf 6) matches nothing, and the derived
        // columns stay null there even where their expression would give a value.
        {"OuterJoinedDerivedJoinMatchesOnlyWholeChains",
         "SELECT IPL.NUMERO_CAIXA, D.CORREDOR, D.MARCA, D.NIVEL FROM KORVO_VEN.ITEM_PEDIDO_LOTE IPL,\n"
         "(SELECT IPR.ID_ITEM_PRATELEIRA, PRA.CORREDOR, DECODE(PRA.CORREDOR, NULL, 'sem', 'com') MARCA, IPR.NIVEL\n"
         "   FROM KORVO_PCP.ITEM_PRATELEIRA IPR, KORVO_PCP.PRATELEIRA PRA\n"
         "  WHERE IPR.ID_PRATELEIRA = PRA.ID_PRATELEIRA) D\n"
         " WHERE IPL.ID_ITEM_PRATELEIRA = D.ID_ITEM_PRATELEIRA(+) ORDER BY 1",
         {},
         {"CX001|A|com|1", "CX002|NULL|NULL|NULL", "CX003|NULL|NULL|NULL"}},
        // Every combination of the inner join comes once; tables of the derived join that no
        // condition ties to the matched row join only with it, never with an unmatched one.
        {"OuterJoinedDerivedJoinKeepsEveryCombination",
         "SELECT PED.SEQUENCIAL_PEDIDO, D.CODIGO_LINHA, D.PLACA FROM KORVO_VEN.PEDIDO PED,\n"
         "(SELECT R.SEQUENCIAL_ROMANEIO, L.CODIGO_LINHA, NVL(R.PLACA_VEICULO, '-') PLACA\n"
         "   FROM KORVO_VEN.ROMANEIO R, KORVO_VEN.LINHA L WHERE L.CODIGO_LINHA <> '2' AND 1 = 1) D\n"
         " WHERE PED.SEQUENCIAL_ROMANEIO = D.SEQUENCIAL_ROMANEIO(+)\n"
         " ORDER BY 1, 2",
         {},
         {"99|01|ABC1234", "99|10|ABC1234", "100|01|XYZ9999", "100|10|XYZ9999", "101|NULL|NULL"}},
        // The outer condition also names a column of the second table.
        {"OuterJoinedDerivedJoinConditionOnEveryTable",
         "SELECT PED.SEQUENCIAL_PEDIDO, D.CODIGO_LINHA FROM KORVO_VEN.PEDIDO PED,\n"
         "(SELECT R.SEQUENCIAL_ROMANEIO, L.CODIGO_LINHA FROM KORVO_VEN.ROMANEIO R, KORVO_VEN.LINHA L) D\n"
         " WHERE PED.SEQUENCIAL_ROMANEIO = D.SEQUENCIAL_ROMANEIO(+) AND D.CODIGO_LINHA(+) = '10' ORDER BY 1, 2",
         {},
         {"99|10", "100|10", "101|NULL"}},
        // A condition of the derived join that needs a scalar subquery and a parameter.
        {"OuterJoinedDerivedJoinWithSubqueryCondition",
         "SELECT IPL.NUMERO_CAIXA, D.NIVEL FROM KORVO_VEN.ITEM_PEDIDO_LOTE IPL,\n"
         "(SELECT IPR.ID_ITEM_PRATELEIRA, IPR.NIVEL FROM KORVO_PCP.ITEM_PRATELEIRA IPR, KORVO_PCP.PRATELEIRA PRA\n"
         "  WHERE IPR.ID_PRATELEIRA = PRA.ID_PRATELEIRA\n"
         "    AND PRA.CORREDOR = (SELECT MIN(P2.CORREDOR) FROM KORVO_PCP.PRATELEIRA P2 WHERE P2.ID_PRATELEIRA = :PRA)) D\n"
         " WHERE IPL.ID_ITEM_PRATELEIRA = D.ID_ITEM_PRATELEIRA (+) ORDER BY 1",
         {{QStringLiteral("PRA"), 5.0}},
         {"CX001|1", "CX002|NULL", "CX003|NULL"}},
        {"StarKeepsWrittenOrderAfterRewrite",
         "SELECT * FROM KORVO_RH.FUNCIONARIO F, KORVO_VEN.ROMANEIO R WHERE R.CODIGO_MOTORISTA = F.CODIGO_FUNCIONARIO(+)\n"
         " AND R.SEQUENCIAL_ROMANEIO = 1",
         {},
         {"7|João|M|1|7|ABC1234"}},
        {"WindowOverEmpty",
         "SELECT SEQUENCIAL_PEDIDO, MIN(DATA_EMISSAO) OVER() MENOR, MAX(DATA_EMISSAO) OVER () MAIOR\n"
         "  FROM KORVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO > 99 ORDER BY 1",
         {},
         {"100|45351|45353", "101|45351|45353"}},
        {"WindowPartitionAndOrder",
         "SELECT NOME, ROW_NUMBER() OVER (PARTITION BY TIPO ORDER BY CODIGO_FUNCIONARIO DESC) N FROM KORVO_RH.FUNCIONARIO",
         {},
         {"João|1"}},
        {"ScalarSubqueryExistsAndUnionAll",
         "SELECT (SELECT E.SIF FROM korvo_fis.empresa e WHERE E.CODIGO_EMPRESA = :EMPRESA) X FROM DUAL\n"
         "WHERE EXISTS (SELECT 1 FROM KORVO_VEN.PEDIDO P WHERE P.SEQUENCIAL_PEDIDO = 99)\n"
         "union all\nSELECT COUNT(*) FROM KORVO_VEN.PEDIDO WHERE OBSERVACAO IS NULL",
         {{QStringLiteral("EMPRESA"), 1.0}},
         {"123", "2"}},
        {"InSubqueryAndNotIn",
         "SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO IN (SELECT SEQUENCIAL_ROMANEIO FROM\n"
         "KORVO_VEN.ROMANEIO WHERE PLACA_VEICULO LIKE 'ABC%') OR SEQUENCIAL_PEDIDO NOT IN (99, 100)",
         {},
         {"99", "101"}},
        {"GroupByHaving",
         "SELECT SEQUENCIAL_ROMANEIO, COUNT(*) N FROM KORVO_VEN.PEDIDO GROUP BY SEQUENCIAL_ROMANEIO HAVING COUNT(*) >= 1\n"
         "ORDER BY SEQUENCIAL_ROMANEIO DESC",
         {},
         {"NULL|1", "2|1", "1|1"}},
        {"GroupByNumberIsAConstant", "SELECT COUNT(*) FROM KORVO_VEN.PEDIDO GROUP BY 1", {}, {"3"}},
        {"PackageFunctionWithoutParentheses", "select KORVO.PKG_KORVO.Get_Empresa EMPRESA from dual", {}, {"7"}},
        {"ServerFunctionInWhere",
         "select * from(\nselect codigo_empresa,\n'('||to_char(codigo_empresa,'09')||') '||razao_social razao_social,\nuf,\n"
         "cidade ||' - ' ||uf cidade,\nrazao_social nome_empresa\nfrom korvo_fis.empresa\n"
         "where korvo.permissao_empresa(empresa.codigo_empresa) = 1\n)order by razao_social",
         {},
         {"1|( 01) Alfa Carnes|RS|Porto Alegre - RS|Alfa Carnes"}},
        {"UserAndSysdate", "select user \"USER\", CASE WHEN SYSDATE > 45000 THEN 1 END D from dual", {}, {"KORVO|1"}},
        {"HostileTextStaysInTheLiteral",
         "SELECT 'x''); DROP TABLE \"DUAL\"; --' R, '/* :P */' C FROM DUAL",
         {},
         {"x'); DROP TABLE \"DUAL\"; --|/* :P */"}},
        {"CommentsAndBindsInComments", "SELECT /* :NAO */ DUMMY -- :NEM\n FROM DUAL", {}, {"X"}},
        {"SessionHandOffReadsInOrder",
         "select * from korvo.korvo_session where name like '*BDE*%' order by n_value",
         {},
         {"*BDE*SERVER NAME|ORCL|1", "*BDE*LANGUAGE|2|2"}},
        {"NumberFormatSignPosition", "SELECT '[' || TO_CHAR(1,'09') || ']' FROM DUAL", {}, {"[ 01]"}},
        {"TextWithNumberFormatIsReadAsNumber",
         "SELECT '[' || TO_CHAR(CODIGO_LINHA,'999') || ']' FROM KORVO_VEN.LINHA WHERE DESCRICAO = 'Aves'",
         {},
         {"[  10]"}},
        {"NegativeAndPrecedence", "SELECT -2 + 3 * (4 - 1) A, - (1) B FROM DUAL", {}, {"7|-1"}},
        {"RoundAndTruncOfNumbers",
         "SELECT ROUND(2.675, 2), TRUNC(2.7), MOD(7, 0), ABS(-1) FROM DUAL",
         {},
         {"2.68|2|7|1"}},
        {"SubstrLengthTrim",
         "SELECT SUBSTR(LTRIM('  abcdef'),1,3), LENGTH('ção'), TRIM('  x  '), SUBSTR('abc', 5) FROM DUAL",
         {},
         {"abc|3|x|NULL"}},
        {"SubstrPositionsAndTextToNumber",
         "SELECT SUBSTR('abcdef', -2), SUBSTR('abcdef', -9, 2), SUBSTR('abcdef', 0, 2), SUBSTR('abcdef', 2, 0),\n"
         "       SUBSTR('abcdef', 2.7, 2.9), TO_NUMBER(' 12 '), TO_NUMBER('+1.5e2'), TO_NUMBER('-.5'), TO_NUMBER('7.') FROM DUAL",
         {},
         {"ef|NULL|ab|NULL|bc|12|150|-0.5|7"}},
        {"SearchedAndSimpleCase",
         "SELECT CASE WHEN NVL(SEQUENCIAL_ROMANEIO,0) = 1 THEN 'um' ELSE 'outro' END, CASE SEQUENCIAL_PEDIDO WHEN 99 THEN 'a' END\n"
         "  FROM KORVO_VEN.PEDIDO ORDER BY SEQUENCIAL_PEDIDO",
         {},
         {"um|a", "outro|NULL", "outro|NULL"}},
        {"Nvl2AndCoalesce",
         "SELECT NVL2(OBSERVACAO, 'tem', 'nao'), COALESCE(OBSERVACAO, PLACA_VEICULO, '-') FROM KORVO_VEN.PEDIDO P, KORVO_VEN.ROMANEIO R\n"
         " WHERE P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO ORDER BY P.SEQUENCIAL_PEDIDO",
         {},
         {"tem|urgente", "nao|XYZ9999"}},
        // Every function the translator knows runs here on both engines.
        {"TextFunctions",
         "SELECT INSTR('banana', 'an', 1, 2), LOWER('ÁGUA'), INITCAP('ana maria-souza'), LPAD('7', 3, '0'), RPAD('ab', 4, '*'),\n"
         "       RTRIM('xyxx', 'x'), REPLACE('a-b-c', '-'), CONCAT('ab', 15), CHR(65) FROM DUAL",
         {},
         {"4|água|Ana Maria-Souza|007|ab**|xy|abc|ab15|A"}},
        {"NumberFunctions",
         "SELECT CEIL(1.2), FLOOR(-1.2), SIGN(-3), SQRT(16), POWER(2, 10), NULLIF(1, 1), NULLIF(2, 1), GREATEST(3, 7, 5),\n"
         "       LEAST('b', 'a') FROM DUAL",
         {},
         {"2|-2|-1|4|1024|NULL|2|7|a"}},
        {"SumAvgAndRanks",
         "SELECT SEQUENCIAL_PEDIDO, SUM(SEQUENCIAL_PEDIDO) OVER () S, AVG(SEQUENCIAL_PEDIDO) OVER () A,\n"
         "       RANK() OVER (ORDER BY NVL2(SEQUENCIAL_ROMANEIO, 1, 2)) R, DENSE_RANK() OVER (ORDER BY NVL2(SEQUENCIAL_ROMANEIO, 1, 2)) D\n"
         "  FROM KORVO_VEN.PEDIDO ORDER BY 1",
         {},
         {"99|300|100|1|1", "100|300|100|1|1", "101|300|100|3|2"}},
        {"DateFunctions",
         "SELECT TO_CHAR(ADD_MONTHS(TO_DATE('31/01/2024', 'DD/MM/YYYY'), 1), 'DD/MM/YYYY'),\n"
         "       TO_CHAR(LAST_DAY(TO_DATE('10/02/2023', 'DD/MM/YYYY')), 'DD/MM/YYYY'),\n"
         "       MONTHS_BETWEEN(TO_DATE('15/03/2024', 'DD/MM/YYYY'), TO_DATE('15/01/2024', 'DD/MM/YYYY')) FROM DUAL",
         {},
         {"29/02/2024|28/02/2023|2"}},
        // Built-ins and constructs beyond the first set, each with Oracle's documented result.
        // An ANSI date literal is a DATE at midnight; a timestamp's fraction is below what a
        // DATE keeps; a literal before 1899 stays a date.
        {"DateAndTimestampLiterals",
         "SELECT TO_CHAR(DATE '2024-02-23', 'DD/MM/YYYY HH24:MI'), TO_CHAR(TIMESTAMP '2024-02-23 14:05:09.75', 'DD/MM/YYYY HH24:MI:SS'),\n"
         "       DATE '2024-03-01' - DATE '2024-02-01', TO_CHAR(DATE '1850-06-30' + 1, 'DD/MM/YYYY'), 1 - (DATE '1899-12-29' - DATE '1899-12-30')\n"
         "  FROM DUAL",
         {},
         {"23/02/2024 00:00|23/02/2024 14:05:09|29|01/07/1850|2"}},
        {"DateLiteralComparedWithADateColumn",
         "SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO WHERE DATA_EMISSAO = DATE '2024-03-01' AND DATA_EMISSAO < TIMESTAMP '2024-03-01 00:00:01'\n"
         " ORDER BY DATE '2024-01-01', 1",
         {},
         {"99"}},
        // TO_TIMESTAMP reads a fraction of a second (FF, FF1 to FF9, X the radix character),
        // which a DATE does not keep.
        {"ToTimestampReadsAFractionOfASecond",
         "SELECT TO_CHAR(TO_TIMESTAMP('2024-02-23 14:05:09.123456', 'YYYY-MM-DD HH24:MI:SS.FF'), 'DD/MM/YYYY HH24:MI:SS'),\n"
         "       TO_CHAR(TO_TIMESTAMP('23/02/2024 14:05:09.5', 'DD/MM/YYYY HH24:MI:SSXFF3'), 'HH24:MI:SS'),\n"
         "       TO_CHAR(TO_TIMESTAMP('23/02/2024', 'DD/MM/YYYY'), 'HH24:MI'), TO_TIMESTAMP(NULL, 'DD/MM/YYYY') FROM DUAL",
         {},
         {"23/02/2024 14:05:09|14:05:09|00:00|NULL"}},
        // CAST reads a text as a number or a date as implicit conversion does; NUMBER(p, s)
        // rounds to its scale; CHAR(n) pads with blanks.
        {"CastToNumberTextAndDate",
         "SELECT CAST('12.5' AS NUMBER) + 1, CAST(2.675 AS NUMBER(5,2)), CAST(7.5 AS INTEGER), '[' || CAST('ab' AS CHAR(4)) || ']',\n"
         "       CAST(15 AS VARCHAR2(10)) || 'x', TO_CHAR(CAST('23/02/2024' AS DATE), 'YYYY-MM-DD'), CAST(NULL AS NUMBER),\n"
         "       CAST('ção' AS VARCHAR2(3 CHAR)) FROM DUAL",
         {},
         {"13.5|2.68|8|[ab  ]|15x|2024-02-23|NULL|ção"}},
        {"TrimLeadingTrailingBothFrom",
         "SELECT TRIM(LEADING '0' FROM '00120'), TRIM(TRAILING '0' FROM '00120'), TRIM(BOTH 'x' FROM 'xxaxx'), TRIM('x' FROM 'xax'),\n"
         "       '[' || TRIM(LEADING FROM '  a  ') || ']', TRIM(BOTH FROM '   '), TRIM(LEADING NULL FROM 'a') FROM DUAL",
         {},
         {"120|0012|a|a|[a  ]|NULL|NULL"}},
        // 23/02/2024 is a Friday: the next Friday is a week later; the time of day stays.
        {"NextDayByNameOrAbbreviation",
         "SELECT TO_CHAR(NEXT_DAY(DATE '2024-02-23', 'FRIDAY'), 'DD/MM/YYYY'), TO_CHAR(NEXT_DAY(DATE '2024-02-23', 'mon'), 'DD/MM'),\n"
         "       TO_CHAR(NEXT_DAY(TIMESTAMP '2024-02-23 10:30:00', 'SATURDAY'), 'DD/MM HH24:MI') FROM DUAL",
         {},
         {"01/03/2024|26/02|24/02 10:30"}},
        // BITAND truncates toward zero; REMAINDER rounds the quotient to the nearest integer,
        // the even one at .5 (MOD truncates it).
        {"BitandNanvlRemainder",
         "SELECT BITAND(12, 10), BITAND(-1, 255), BITAND(7.9, 3), NANVL(5, 0), NANVL(NULL, 0), REMAINDER(11, 4), REMAINDER(10, 4),\n"
         "       REMAINDER(-11, 4), REMAINDER(5.5, 2), MOD(11, 4), REMAINDER(0.3, 0.1), CAST(12345.678 AS NUMBER(7,-2)) FROM DUAL",
         {},
         {"8|255|3|5|NULL|-1|2|1|-0.5|3|0|12300"}},
        // Bytes of the database character set (UTF-8); a character cut by SUBSTRB becomes a blank.
        {"LengthbAndSubstrb",
         "SELECT LENGTHB('ação'), LENGTH('ação'), SUBSTRB('ação', 1, 3), '[' || SUBSTRB('ação', 2, 3) || ']', SUBSTRB('abc', -2),\n"
         "       LENGTHB(''), '[' || SUBSTRB('ação', 3, 2) || ']' FROM DUAL",
         {},
         {"6|4|aç|[ç ]|bc|NULL|[  ]"}},
        {"RegexpSubstrInstrReplaceCount",
         "SELECT REGEXP_SUBSTR('Pedido 123, lote 45', '[0-9]+'), REGEXP_SUBSTR('Pedido 123, lote 45', '[0-9]+', 1, 2),\n"
         "       REGEXP_INSTR('Pedido 123, lote 45', '[0-9]+', 1, 2), REGEXP_INSTR('abc', 'b', 1, 1, 1), REGEXP_INSTR('abc', 'x'),\n"
         "       REGEXP_REPLACE('a1b22c333', '[0-9]+', '#'), REGEXP_REPLACE('a1b22c333', '[0-9]+', '#', 1, 2),\n"
         "       REGEXP_REPLACE('Maria Silva', '([A-Za-z]+) ([A-Za-z]+)', '\\2, \\1'), REGEXP_REPLACE('a1b2', '[0-9]'),\n"
         "       REGEXP_COUNT('banana', 'an'), REGEXP_COUNT('Banana', 'A', 1, 'i'), REGEXP_SUBSTR('ab12cd', '([a-z]+)([0-9]+)', 1, 1, 'i', 2),\n"
         "       REGEXP_REPLACE('abc', NULL), REGEXP_SUBSTR('abc', 'x'), REGEXP_SUBSTR('ação', 'ç.') FROM DUAL",
         {},
         {"123|45|18|3|0|a#b#c#|a1b#c333|Silva, Maria|ab|2|3|12|abc|NULL|çã"}},
        // Character classes take accented letters as letters.
        {"RegexpClassesTakeAccentedLetters",
         "SELECT REGEXP_SUBSTR('FRIGORÍFICO BOI', '[[:alpha:]]+', 1, 2), REGEXP_SUBSTR('São João', '\\w+$'),\n"
         "       REGEXP_COUNT('Ação e reação', '[[:alpha:]]+'), REGEXP_REPLACE('Ágil', '[[:upper:]]', '_') FROM DUAL",
         {},
         {"BOI|João|3|_gil"}},
        // Match parameters: 'i' and 'c' (the last wins), 'n' lets '.' match a newline, 'm'
        // makes ^ and $ match at each line.
        {"RegexpLikeWithMatchParameters",
         "SELECT CASE WHEN REGEXP_LIKE('a' || CHR(10) || 'b', '^b$', 'm') THEN 1 ELSE 0 END,\n"
         "       CASE WHEN REGEXP_LIKE('a' || CHR(10) || 'b', '^b$') THEN 1 ELSE 0 END,\n"
         "       CASE WHEN REGEXP_LIKE('a' || CHR(10) || 'b', 'a.b', 'n') THEN 1 ELSE 0 END,\n"
         "       CASE WHEN REGEXP_LIKE('a' || CHR(10) || 'b', 'a.b') THEN 1 ELSE 0 END,\n"
         "       CASE WHEN REGEXP_LIKE('ABC', 'abc', 'ic') THEN 1 ELSE 0 END, CASE WHEN REGEXP_LIKE('ABC', 'abc', 'ci') THEN 1 ELSE 0 END,\n"
         "       CASE WHEN REGEXP_LIKE(NULL, 'a') OR NOT REGEXP_LIKE(NULL, 'a') THEN 1 ELSE 0 END FROM DUAL",
         {},
         {"1|0|1|0|0|1|0"}},
        {"RegexpLikeFiltersRows",
         "SELECT RAZAO_SOCIAL FROM KORVO_FIS.EMPRESA WHERE REGEXP_LIKE(RAZAO_SOCIAL, '^(alfa|beta) ', 'i') AND NOT REGEXP_LIKE(RAZAO_SOCIAL, 'í')",
         {},
         {"Alfa Carnes"}},
        // LPAD and RPAD count the columns a terminal shows: East Asian wide characters take two.
        {"PadsCountDisplayColumns",
         "SELECT LPAD('中文', 6, '*'), RPAD('日本', 5) || ']', LPAD('中文', 3), LPAD('7', 5, TO_MULTI_BYTE('0')), LPAD('ação', 6, '*'),\n"
         "       RPAD(TO_MULTI_BYTE('A'), 4, '-'), UNISTR('a\\D83Db') FROM DUAL",
         {},
         {"**中文|日本 ]|中|００7|**ação|Ａ--|a\uFFFDb"}},
        // LNNVL is true where its condition is false or unknown.
        {"LnnvlKeepsFalseAndUnknown",
         "SELECT SEQUENCIAL_PEDIDO FROM KORVO_VEN.PEDIDO WHERE LNNVL(SEQUENCIAL_ROMANEIO = 1) ORDER BY 1",
         {},
         {"100", "101"}},
        {"UnistrAndToMultiByte",
         "SELECT UNISTR('a\\00e7\\00e3o \\\\ x'), LENGTHB(UNISTR('\\D83D\\DE00')), TO_MULTI_BYTE('A1 b'), LENGTH(TO_MULTI_BYTE('ab')),\n"
         "       LENGTHB(TO_MULTI_BYTE('ab')), UNISTR(NULL) FROM DUAL",
         {},
         {"ação \\ x|4|Ａ１　ｂ|2|6|NULL"}},
        // MEDIAN leaves NULLs out and takes the mean of the two middle values of an even
        // count; LISTAGG joins in its own order, NULLs left out, NULLs ordered as ORDER BY does.
        {"MedianAndListaggAggregates",
         "SELECT MEDIAN(SEQUENCIAL_PEDIDO), MEDIAN(SEQUENCIAL_ROMANEIO), LISTAGG(SEQUENCIAL_PEDIDO, ', ') WITHIN GROUP (ORDER BY SEQUENCIAL_PEDIDO DESC),\n"
         "       LISTAGG(OBSERVACAO) WITHIN GROUP (ORDER BY 1),\n"
         "       LISTAGG(NVL(TO_CHAR(SEQUENCIAL_ROMANEIO), 'n'), ',') WITHIN GROUP (ORDER BY SEQUENCIAL_ROMANEIO),\n"
         "       LISTAGG(NVL(TO_CHAR(SEQUENCIAL_ROMANEIO), 'n'), ',') WITHIN GROUP (ORDER BY SEQUENCIAL_ROMANEIO DESC),\n"
         "       LISTAGG(NVL(TO_CHAR(SEQUENCIAL_ROMANEIO), 'n'), ',') WITHIN GROUP (ORDER BY SEQUENCIAL_ROMANEIO DESC NULLS LAST, 1)\n"
         "  FROM KORVO_VEN.PEDIDO",
         {},
         {"100|1.5|101, 100, 99|urgente|1,2,n|n,2,1|2,1,n"}},
        // The median of dates is a date, between the two middle ones for an even count.
        {"MedianOfDates",
         "SELECT TO_CHAR(MEDIAN(DATA_EMISSAO), 'DD/MM/YYYY HH24:MI') FROM KORVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO < 101",
         {},
         {"01/03/2024 12:00"}},
        {"MedianAndListaggByGroupAndOver",
         "SELECT NVL(SEQUENCIAL_ROMANEIO, 0), LISTAGG(SEQUENCIAL_PEDIDO, '/') WITHIN GROUP (ORDER BY SEQUENCIAL_PEDIDO), MEDIAN(SEQUENCIAL_PEDIDO),\n"
         "       MEDIAN(MIN(SEQUENCIAL_ROMANEIO)) OVER ()\n"
         "  FROM KORVO_VEN.PEDIDO GROUP BY NVL(SEQUENCIAL_ROMANEIO, 0) ORDER BY 1",
         {},
         {"0|101|101|1.5", "1|99|99|1.5", "2|100|100|1.5"}},
        // ROUND of a date goes to the nearer start of the model's period: July and the 16th
        // round up, the week (from Sunday) at its middle, hours and minutes at the half.
        {"RoundDateByEachModel",
         "SELECT TO_CHAR(ROUND(D, 'YEAR'), 'DD/MM/YYYY'), TO_CHAR(ROUND(D, 'Q'), 'DD/MM/YYYY'), TO_CHAR(ROUND(D, 'MONTH'), 'DD/MM/YYYY'),\n"
         "       TO_CHAR(ROUND(D, 'DAY'), 'DD/MM/YYYY'), TO_CHAR(ROUND(D, 'DD'), 'DD/MM/YYYY'), TO_CHAR(ROUND(D, 'HH'), 'HH24:MI:SS'),\n"
         "       TO_CHAR(ROUND(D, 'MI'), 'HH24:MI:SS'), TO_CHAR(ROUND(D, 'CC'), 'DD/MM/YYYY')\n"
         "  FROM (SELECT TO_DATE('15/08/2024 14:40:31', 'DD/MM/YYYY HH24:MI:SS') D FROM DUAL)",
         {},
         {"01/01/2025|01/07/2024|01/08/2024|18/08/2024|16/08/2024|15:00:00|14:41:00|01/01/2001"}},
        // TRUNC to a week: DAY and D from Sunday, IW from Monday, WW from the year's first
        // weekday, W from the month's.
        {"TruncDateToWeekStarts",
         "SELECT TO_CHAR(TRUNC(D, 'DAY'), 'DD/MM'), TO_CHAR(TRUNC(D, 'D'), 'DD/MM'), TO_CHAR(TRUNC(D, 'IW'), 'DD/MM'),\n"
         "       TO_CHAR(TRUNC(D, 'WW'), 'DD/MM'), TO_CHAR(TRUNC(D, 'W'), 'DD/MM'), TO_CHAR(TRUNC(D, 'Q'), 'DD/MM')\n"
         "  FROM (SELECT TO_DATE('15/08/2024 14:40:31', 'DD/MM/YYYY HH24:MI:SS') D FROM DUAL)",
         {},
         {"11/08|11/08|12/08|12/08|15/08|01/07"}},
        {"ToDateKeepsTheTimeOfDay",
         "SELECT TO_CHAR(TO_DATE('01/01/2003 00:12:12', 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM/YYYY HH24:MI:SS') FROM DUAL",
         {},
         {"01/01/2003 00:12:12"}},
        // With a model, TO_NUMBER reads the text of a number (and of a model written as one).
        {"ToNumberOfANumberByANumberModel",
         "SELECT TO_NUMBER(1210.73, 9999.99), TO_NUMBER('12', '99') FROM DUAL",
         {},
         {"1210.73|12"}},
        // A NULL of the subquery matches nothing, and NOT IN with it holds for no row.
        {"InAndNotInANullSubquery",
         "SELECT COUNT(*) FROM DUAL WHERE 1 NOT IN (SELECT NULL FROM DUAL) OR 1 IN (SELECT NULL FROM DUAL)\n"
         "    OR SYSDATE IN (SELECT NULL FROM DUAL UNION ALL SELECT NULL FROM DUAL)",
         {},
         {"0"}},
    };
    return cases;
}

const std::vector<ErrorCase>& builtinErrorCases()
{
    static const std::vector<ErrorCase> cases = {
        {"DateLiteralWithATime", "SELECT DATE '2024-02-23 10:00:00' FROM DUAL", "ORA-01861"},
        {"DateLiteralOfMonth13", "SELECT DATE '2024-13-01' FROM DUAL", "ORA-01843"},
        {"DateLiteralOf29FebruaryInACommonYear", "SELECT DATE '2023-02-29' FROM DUAL", "ORA-01847"},
        {"TimestampLiteralAtHour24", "SELECT TIMESTAMP '2024-02-23 24:00:00' FROM DUAL", "ORA-01850"},
        {"CastPastThePrecision", "SELECT CAST(123.4 AS NUMBER(3,1)) FROM DUAL", "ORA-01438"},
        {"CastToAShorterText", "SELECT CAST('abcdef' AS VARCHAR2(3)) FROM DUAL", "ORA-25137"},
        {"CastCountsBytesByDefault", "SELECT CAST('ção' AS VARCHAR2(3)) FROM DUAL", "ORA-25137"},
        {"CastOfADateToANumber", "SELECT CAST(SYSDATE AS NUMBER) FROM DUAL", "ORA-00932"},
        {"CastOfANumberToADate", "SELECT CAST(1 AS DATE) FROM DUAL", "ORA-00932"},
        {"TrimOfTwoCharacters", "SELECT TRIM(LEADING 'ab' FROM 'abc') FROM DUAL", "ORA-30001"},
        {"NextDayOfNoDayName", "SELECT NEXT_DAY(SYSDATE, 'XYZ') FROM DUAL", "ORA-01846"},
        {"RemainderByZero", "SELECT REMAINDER(1, 0) FROM DUAL", "ORA-01476"},
        {"BitandOfText", "SELECT BITAND('a', 1) FROM DUAL", "ORA-01722"},
        {"RegexpUnknownMatchParameter", "SELECT REGEXP_COUNT('a', 'a', 1, 'q') FROM DUAL", "ORA-01760"},
        {"RegexpUnbalancedParenthesis", "SELECT REGEXP_SUBSTR('a', '(a') FROM DUAL", "ORA-12725"},
        {"RegexpUnbalancedBracket", "SELECT REGEXP_INSTR('a', '[a') FROM DUAL", "ORA-12726"},
        {"RegexpPositionBelowOne", "SELECT REGEXP_INSTR('a', 'a', 0) FROM DUAL", "ORA-01428"},
        {"RegexpOccurrenceBelowOne", "SELECT REGEXP_SUBSTR('a', 'a', 1, 0) FROM DUAL", "ORA-01428"},
        {"UnistrWithoutFourHexDigits", "SELECT UNISTR('a\\12') FROM DUAL", "ORA-30186"},
        {"ListaggWithoutWithinGroup", "SELECT LISTAGG(DUMMY, ',') FROM DUAL", "ORA-02000"},
        {"MedianOfDistinctValues", "SELECT MEDIAN(DISTINCT 1) FROM DUAL", "ORA-30482"},
        {"MedianOverAnOrderedWindow", "SELECT MEDIAN(1) OVER (ORDER BY DUMMY) FROM DUAL", "ORA-30487"},
        {"CastToVarchar2WithoutLength", "SELECT CAST(1 AS VARCHAR2) FROM DUAL", "ORA-00906"},
        // A LISTAGG result holds at most 4000 bytes, as a VARCHAR2 does.
        {"ListaggPastAVarchar2",
         "SELECT LISTAGG(RPAD('x', 3000, 'x'), ',') WITHIN GROUP (ORDER BY 1) FROM (SELECT 1 N FROM DUAL UNION ALL SELECT 2 FROM DUAL)",
         "ORA-01489"},
    };
    return cases;
}

}  // namespace translator_test

namespace {

class Execution : public TranslatorFixture, public ::testing::WithParamInterface<RunCase> {};

TEST_P(Execution, ReturnsOracleRows)
{
    const RunCase& c = GetParam();
    EXPECT_EQ(rows(QString::fromUtf8(c.oracle), c.binds), c.expected)
        << translate(QString::fromUtf8(c.oracle)).sql.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Translator, Execution, ::testing::ValuesIn(runCases()),
                         [](const ::testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

class Statements : public TranslatorFixture {};

// Dates count in days: a label printed at any time of the end day is inside a range
// that ends at that day plus 0.99999.
TEST_F(Statements, DateRangePlusFractionIncludesTheWholeEndDay)
{
    const QString sql = QStringLiteral("SELECT NUMERO_CAIXA FROM KORVO_VEN.ITEM_PEDIDO_LOTE\n"
                                       "WHERE DATA_ETIQUETA between :DT_ETQ_INI and :DT_ETQ_FIM + 0.99999");
    const Binds binds{{QStringLiteral("DT_ETQ_INI"), days(2024, 3, 1)},
                      {QStringLiteral("DT_ETQ_FIM"), days(2024, 3, 1)}};
    EXPECT_EQ(rows(sql, binds), QStringList{QStringLiteral("CX001")});
}

// TO_DATE of a date column goes through the session's date text, so it drops the time;
// TRUNC of a date truncates to the day while TRUNC of a number cuts digits.
TEST_F(Statements, DateConversionsFollowTheArgumentType)
{
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT TO_CHAR(TO_DATE(DATA_ETIQUETA, 'DD/MM/YYYY'), 'DD/MM/YYYY HH24:MI'),\n"
                  "TO_CHAR(TRUNC(DATA_ETIQUETA), 'HH24:MI'), TRUNC(PESO), TO_CHAR(DATA_ETIQUETA + 1, 'DD/MM') ,\n"
                  "DATA_ETIQUETA - TRUNC(DATA_ETIQUETA) FROM KORVO_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 'CX001'")),
              QStringList{QStringLiteral("01/03/2024 00:00|00:00|10|02/03|0.75")});
    EXPECT_EQ(rows(QStringLiteral("SELECT TO_CHAR(TO_DATE(:D, 'DD/MM/YYYY'), 'YYYY-MM-DD') FROM DUAL"),
                   {{QStringLiteral("D"), QStringLiteral("31/12/2023")}}),
              QStringList{QStringLiteral("2023-12-31")});
}

// SQLite cannot merge a join on the right of a LEFT JOIN into the outer query: written as
// a derived table it would be built whole on every run, whatever the rows that need it.
// The outer-joined derived join reaches its tables through their keys instead.
TEST_F(Statements, OuterJoinedDerivedJoinIsNotBuiltWhole)
{
    exec("CREATE INDEX IX_IPR ON KORVO_PCP__ITEM_PRATELEIRA (ID_ITEM_PRATELEIRA);"
         "CREATE INDEX IX_PRA ON KORVO_PCP__PRATELEIRA (ID_PRATELEIRA)");
    const auto t = translate(QStringLiteral(
        "SELECT IPL.NUMERO_CAIXA, D.CORREDOR FROM KORVO_VEN.ITEM_PEDIDO_LOTE IPL,\n"
        "(SELECT IPR.ID_ITEM_PRATELEIRA, PRA.CORREDOR FROM KORVO_PCP.ITEM_PRATELEIRA IPR, KORVO_PCP.PRATELEIRA PRA\n"
        "  WHERE IPR.ID_PRATELEIRA = PRA.ID_PRATELEIRA) D\n"
        " WHERE IPL.ID_ITEM_PRATELEIRA = D.ID_ITEM_PRATELEIRA(+) AND IPL.NUMERO_CAIXA = 'CX001'"));
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "EXPLAIN QUERY PLAN " + t.sql.toUtf8();
    ASSERT_EQ(sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    QStringList plan;
    while (sqlite3_step(st) == SQLITE_ROW)
        plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    const QString text = plan.join(QLatin1Char('\n'));
    EXPECT_FALSE(text.contains(QLatin1String("MATERIALIZE"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("USING INDEX IX_IPR"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("USING INDEX IX_PRA"))) << text.toStdString();
}

TEST_F(Statements, DeleteWithoutFromRemovesOnlyMatchingRows)
{
    rows(QStringLiteral("delete korvo.korvo_session where name like '*BDE*%'"));
    EXPECT_EQ(rows(QStringLiteral("SELECT NAME FROM KORVO.KORVO_SESSION")), QStringList{QStringLiteral("X*BDE*")});
}

TEST_F(Statements, ProcedureCallInBlockTakesItsParameter)
{
    rows(QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("EMPRESA"), 5.0}});
    EXPECT_EQ(empresa_, 5.0);
    EXPECT_EQ(rows(QStringLiteral("select KORVO.PKG_KORVO.GET_EMPRESA EMPRESA from dual")),
              QStringList{QStringLiteral("5")});
}

// Statements of a block joined without separators run in order, one target statement each.
TEST_F(Statements, BlockOfSeveralStatementsRunsEach)
{
    const QString block = QStringLiteral("BEGIN")
                          + QStringLiteral("  KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;")
                          + QStringLiteral("  DELETE KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO;")
                          + QStringLiteral("END;");
    const auto tr = translate(block);
    EXPECT_EQ(tr.kind, platform::db::sql::StatementKind::Block);
    EXPECT_EQ(tr.extraStatements.size(), 1);
    rows(block);
    EXPECT_EQ(zeraCalls_, 1);
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO")).isEmpty());
}

TEST_F(Statements, InsertAndUpdateConvertValuesAndKeepEmptyTextNull)
{
    rows(QStringLiteral("INSERT INTO KORVO_VEN.LINHA (CODIGO_LINHA, DESCRICAO) VALUES (7, '')"));
    rows(QStringLiteral(
             "UPDATE KORVO_VEN.LINHA L SET DESCRICAO = 'Ovinos ' || L.CODIGO_LINHA WHERE L.CODIGO_LINHA = :C"),
         {{QStringLiteral("C"), 7.0}});
    EXPECT_EQ(rows(QStringLiteral("SELECT CODIGO_LINHA, DESCRICAO FROM KORVO_VEN.LINHA WHERE CODIGO_LINHA = '7'")),
              QStringList{QStringLiteral("7|Ovinos 7")});
}

TEST_F(Statements, SetRoleRunsAsNothingAndKeepsNoPassword)
{
    const auto tr = translate(QStringLiteral("SET ROLE KORVO_USER IDENTIFIED BY segredo123"));
    EXPECT_FALSE(tr.sql.contains(QStringLiteral("segredo123")));
    EXPECT_EQ(rows(QStringLiteral("SET ROLE KORVO_USER IDENTIFIED BY segredo123")), QStringList{QStringLiteral("1")});
}

// A text that is no number, compared with a number, fails as in Oracle instead of
// silently comparing false.
TEST_F(Statements, InvalidNumberInTextComparisonRaisesOracleError)
{
    exec("INSERT INTO \"KORVO_VEN__LINHA\" VALUES ('x', 'Outros')");
    try {
        rows(QStringLiteral("SELECT DESCRICAO FROM KORVO_VEN.LINHA WHERE CODIGO_LINHA = 1"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("ORA-01722"), std::string::npos) << e.what();
    }
}

// Numbers turned into text without a format follow the session's decimal character,
// so that TO_NUMBER reads back what TO_CHAR wrote.
TEST_F(Statements, NumbersBecomeTextWithTheSessionsDecimalCharacter)
{
    const QString sql = QStringLiteral(
        "SELECT TO_CHAR(1.5), 'x' || 2.25, TO_NUMBER(TO_CHAR(1.5)), SUBSTR(0.5, 1) FROM DUAL");
    EXPECT_EQ(rows(sql), QStringList{QStringLiteral("1.5|x2.25|1.5|.5")});
    state_.nlsNumericCharacters = QStringLiteral(",.");  // what KORVO.SET_NLS_PARAMETERS sets
    EXPECT_EQ(rows(sql), QStringList{QStringLiteral("1,5|x2,25|1.5|,5")});
}

struct OracleErrorCase {
    const char* name;
    const char* oracle;
    const char* code;  // the message starts with it
};

void PrintTo(const OracleErrorCase& c, std::ostream* os) { *os << c.name; }

class OracleErrors : public TranslatorFixture, public ::testing::WithParamInterface<OracleErrorCase> {};

// Edge cases Oracle refuses are refused with its error, whether the translator sees them
// (literals, types, PL/SQL) or only the running statement does (values).
TEST_P(OracleErrors, AreRaisedWithOraclesCode)
{
    try {
        const QStringList got = rows(QString::fromUtf8(GetParam().oracle));
        ADD_FAILURE() << "no error; rows: " << got.join(u',').toStdString();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind(GetParam().code, 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Translator, OracleErrors,
    ::testing::Values(
        OracleErrorCase{"LiteralBeyondTheNumberRange", "SELECT 1e200 FROM DUAL", "ORA-01426"},
        OracleErrorCase{"ToCharOfAnOverflow", "SELECT TO_CHAR(1e125 * 1e125 * 1e125) FROM DUAL", "ORA-01426"},
        OracleErrorCase{"ConcatOfAnOverflow", "SELECT 'x' || (1e125 * 1e125 * 1e125) FROM DUAL", "ORA-01426"},
        OracleErrorCase{"AddManyMonths", "SELECT ADD_MONTHS(SYSDATE, 1e12) FROM DUAL", "ORA-01841"},
        OracleErrorCase{"SubtractManyMonths", "SELECT ADD_MONTHS(SYSDATE, -1e12) FROM DUAL", "ORA-01841"},
        OracleErrorCase{"LastDayBeyondTheYear9999", "SELECT LAST_DAY(SYSDATE + 1e12) FROM DUAL", "ORA-01841"},
        OracleErrorCase{"LastDayOfANumber", "SELECT LAST_DAY(1e12) FROM DUAL", "ORA-00932"},
        OracleErrorCase{"SelectWithoutIntoInABlock", "BEGIN SELECT 1 FROM DUAL; END;", "PLS-00428"}),
    [](const auto& info) { return std::string(info.param.name); });

class BuiltinErrors : public TranslatorFixture, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(BuiltinErrors, AreRaisedWithOraclesCode)
{
    try {
        const QStringList got = rows(QString::fromUtf8(GetParam().oracle));
        ADD_FAILURE() << "no error; rows: " << got.join(u',').toStdString();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind(GetParam().code, 0), 0u) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Translator, BuiltinErrors, ::testing::ValuesIn(builtinErrorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole numbers the embedded target stores as 64-bit integers keep every digit in their
// text; past 2^53 a double would already have lost the last ones.
TEST_F(Statements, WholeNumbersKeepEveryDigitWithin64Bits)
{
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT TO_CHAR(9007199254740993), 9007199254740993 || '', TO_CHAR(9007199254740993 + 2) FROM DUAL")),
              QStringList{QStringLiteral("9007199254740993|9007199254740993|9007199254740995")});
}

}  // namespace
