// What the translator says about a statement without running it: parameters, result
// columns and their types, refusals with their positions, and the other dialects.

#include "translator_fixture.h"

#include "platform/db/error.h"
#include "platform/db/sql/target.h"
#include "platform/db/value.h"

#include <QRegularExpression>

using namespace translator_test;
using platform::db::ErrorCode;
using platform::db::FieldType;
using platform::db::TranslationError;
using platform::db::sql::Dialect;

namespace {

// Flattens the result columns to one line of NAME:TYPE pairs split by single blanks, so a table
// row can state the whole expectation as a string and a mismatch shows every column at once. An
// unnamed expression such as count( * ) comes out as COUNT(*):FLOAT.
QString describeColumns(const platform::db::sql::Translation& tr)
{
    QStringList out;
    for (const auto& c : tr.columns)
        out << c.name + u':' + QString::fromLatin1(platform::db::fieldTypeName(c.type));
    return out.join(u' ');
}

// Carries the tests written out one by one. The table-driven ones below derive from the same
// fixture separately, because each needs its own parameter type.
class Translation : public TranslatorFixture {};

// The translator's verdicts hold for every target: what one accepts, with the same result
// columns, the other accepts; what one refuses, the other refuses the same way.
constexpr Dialect kTargets[] = {Dialect::SQLite, Dialect::PostgreSQL};

// Takes the label from the target's own descriptor, so the trace of a failing loop pass tells
// which dialect it was in.
const char* targetName(Dialect d) { return platform::db::sql::targetOf(d).name; }

TEST_F(Translation, ParameterNamesInOrderOfFirstAppearanceOutsideTextAndComments)
{
    // Each :nao sits where a colon must not start a parameter: in a literal, in a block comment
    // and in a line comment. The colons of 'HH24:MI:SS' are the same trap without a name that
    // gives it away. Outside them, :empresa and :Empresa fold to one name.
    const QString sql = QStringLiteral(
        "SELECT :empresa, ':nao', /* :nao */ :Empresa, :1, TO_CHAR(SYSDATE, 'HH24:MI:SS'), :x2 FROM DUAL -- :nao");
    // Four markers give three names: EMPRESA is listed once, at its first place, then the numeric
    // name 1, then X2 in upper case.
    EXPECT_EQ(platform::db::sql::parameterNames(sql),
              (QStringList{QStringLiteral("EMPRESA"), QStringLiteral("1"), QStringLiteral("X2")}));
}

// SQLite compiles numbered markers in quadratic time: each place gets an anonymous one,
// named after its parameter.
TEST_F(Translation, EachMarkerPlaceNamesItsParameterAndValuesNeverEnterTheText)
{
    // The first and third markers are the same parameter in different case, with another between
    // them, so a list that merged repeats would have two entries and no longer line up with the
    // markers.
    const auto tr = translate(QStringLiteral(
        "SELECT RAZAO_SOCIAL FROM KORVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA OR SIF = :SIF OR CODIGO_EMPRESA + 1 = :empresa"));
    // Unlike parameterNames(), this list keeps repeats: entry i belongs to marker i + 1. The
    // fixture's rows() binds by that position, so dropping the second EMPRESA would leave the
    // third marker without a value.
    EXPECT_EQ(tr.parameters,
              (std::vector<QString>{QStringLiteral("EMPRESA"), QStringLiteral("SIF"), QStringLiteral("EMPRESA")}));
    // The count must equal the length of the parameter list, or the positions of the two drift
    // apart.
    EXPECT_EQ(tr.sql.count(u'?'), 3) << tr.sql.toStdString();
    // A numbered marker such as ?1 would still pass the count above, so its digit is ruled out
    // here.
    EXPECT_FALSE(tr.sql.contains(QRegularExpression(QStringLiteral("\\?[0-9]")))) << tr.sql.toStdString();
    EXPECT_FALSE(tr.sql.contains(u':'));
}

// One statement and the columns expected of it, written in the form describeColumns() gives.
struct ColumnCase {
    const char* name;
    const char* oracle;
    const char* columns;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name;
// without it, a failure would show the raw bytes of the struct.
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

// Runs every ColumnCase as a test of its own, with the fixture's database and catalogue set up
// afresh for each.
class Columns : public TranslatorFixture, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(Columns, NamesAndTypes)
{
    // Both targets are held to the same expected string, so a type rule that differs between the
    // emitters fails under one trace label only.
    for (const Dialect target : kTargets) {
        SCOPED_TRACE(targetName(target));
        // The statement is read as UTF-8 because some aliases carry accents, and the result goes
        // back to std::string so that the comparison is by content and prints readably.
        EXPECT_EQ(describeColumns(translate(QString::fromUtf8(GetParam().oracle), target)).toStdString(),
                  GetParam().columns);
    }
}

// Rules worth knowing here: DECODE takes the type of its first result, even a NULL, which counts
// as text, so DECODE(1, 1, NULL, 2) is STRING. CASE and UNION look past a NULL instead: NULL ELSE
// SYSDATE is DATETIME, and NULL united with 1 is FLOAT. NVL follows its first argument, so
// NVL(NUMERO_CAIXA, 0) is STRING. A date minus a date is a number, a date plus a number a date. A
// bare parameter stays UNKNOWN. Unnamed expressions are named by their text, without blanks and in
// upper case outside literals.
const ColumnCase columnCases[] = {
    {"Functions",
     "SELECT SUM(PESO) S, COUNT(*) C, MAX(DATA_ETIQUETA) M, TO_CHAR(PESO) T, ROUND(PESO, 1) R, NVL(NUMERO_CAIXA, 0) N,\n"
     "PESO || 'x' K, USER U, SYSDATE D, :P B, DATA_ETIQUETA - DATA_ETIQUETA DD, DATA_ETIQUETA + 1 D1\n"
     "FROM KORVO_VEN.ITEM_PEDIDO_LOTE GROUP BY 1",
     "S:FLOAT C:FLOAT M:DATETIME T:STRING R:FLOAT N:STRING K:STRING U:STRING D:DATETIME B:UNKNOWN DD:FLOAT D1:DATETIME"},
    {"CatalogTypesAndFoldedNames", "select sequencial_pedido, Observacao, data_emissao \"Data\" from korvo_ven.pedido",
     "SEQUENCIAL_PEDIDO:FLOAT OBSERVACAO:STRING Data:DATETIME"},
    {"StarExpandsFromTheCatalog", "SELECT * FROM KORVO_VEN.ROMANEIO",
     "SEQUENCIAL_ROMANEIO:FLOAT CODIGO_MOTORISTA:FLOAT PLACA_VEICULO:STRING"},
    {"QualifiedStarAndExpressionNames",
     "SELECT R.*, 1+1, count( * ), nvl(r.placa_veiculo , 'q') FROM KORVO_VEN.ROMANEIO R",
     "SEQUENCIAL_ROMANEIO:FLOAT CODIGO_MOTORISTA:FLOAT PLACA_VEICULO:STRING 1+1:FLOAT COUNT(*):FLOAT "
     "NVL(R.PLACA_VEICULO,'q'):STRING"},
    {"TypesThroughDerivedTables",
     "SELECT T.*, T.\"Descrição_Agente\" FROM (SELECT DECODE(1, 1, 'a', 2) Q, DECODE(1, 1, NULL, 2) N, DECODE(1, 2, 3) Z,\n"
     "CASE WHEN 1 = 1 THEN NULL ELSE SYSDATE END W, NOME \"Descrição_Agente\" FROM KORVO_RH.FUNCIONARIO) T",
     "Q:STRING N:STRING Z:FLOAT W:DATETIME Descrição_Agente:STRING Descrição_Agente:STRING"},
    {"UnionTakesNamesOfTheFirstBranch", "SELECT NULL A, 'x' B FROM DUAL UNION SELECT 1, 'y' FROM DUAL",
     "A:FLOAT B:STRING"},
    {"ServerFunctionTypesFromTheCatalog",
     "select korvo.pkg_erro.mensagem_erro(:1) mensagem, KORVO.PKG_KORVO.Get_Empresa EMPRESA, SYSDATE \"Data\" from dual",
     "MENSAGEM:STRING EMPRESA:UNKNOWN Data:DATETIME"},
    {"DateFunctions",
     "SELECT TRUNC(DATA_EMISSAO) A, TO_DATE('01/01/2024', 'DD/MM/YYYY') B, ADD_MONTHS(DATA_EMISSAO, 1) C, TO_NUMBER('1') D,\n"
     "LENGTH(OBSERVACAO) E, SUBSTR(SEQUENCIAL_PEDIDO, 1, 2) F FROM KORVO_VEN.PEDIDO",
     "A:DATETIME B:DATETIME C:DATETIME D:FLOAT E:FLOAT F:STRING"},
};

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Translator, Columns, ::testing::ValuesIn(columnCases),
                         [](const ::testing::TestParamInfo<ColumnCase>& i) { return std::string(i.param.name); });

// A statement that must be refused, with the error code, the position counted from 1, and a piece
// of the message that names the construct. In "SELECT 1 FROM DUAL CONNECT BY ..." nineteen
// characters come before CONNECT, hence column 20.
struct RefusalCase {
    const char* name;
    const char* oracle;
    ErrorCode code;
    int line;
    int column;
    const char* mentions;
};

// Keeps failure output to the case name, as for ColumnCase.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

// Runs each RefusalCase separately, so one wrong position does not hide the others.
class Refusals : public TranslatorFixture, public ::testing::WithParamInterface<RefusalCase> {};

// Translates each statement for both targets and expects TranslationError from each, with equal
// code, position and wording. An exception of another type is not caught here and fails the test
// through GoogleTest.
TEST_P(Refusals, NameTheConstructAndItsPosition)
{
    const RefusalCase& c = GetParam();
    for (const Dialect target : kTargets) {
        SCOPED_TRACE(targetName(target));
        try {
            const auto tr = translate(QString::fromUtf8(c.oracle), target);
            // Reached only when no refusal came; the printed text shows what the construct was
            // turned into.
            ADD_FAILURE() << "translated to: " << tr.sql.toStdString();
        } catch (const TranslationError& e) {
            // Each check prints the full message, since a bare number would not tell which
            // construct was blamed instead.
            EXPECT_EQ(e.code(), c.code) << e.message().toStdString();
            EXPECT_EQ(e.line(), c.line) << e.message().toStdString();
            EXPECT_EQ(e.column(), c.column) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mentions))) << e.message().toStdString();
            // The position must also stand in the text itself, for a reader who sees only the
            // message. The Rownum case must contain "(linha 2, coluna 8)".
            EXPECT_TRUE(e.message().contains(QStringLiteral("(linha %1, coluna %2)").arg(c.line).arg(c.column)))
                << e.message().toStdString();
        }
    }
}

#define PED_ROM "SELECT 1 FROM KORVO_VEN.PEDIDO PED, KORVO_VEN.ROMANEIO ROM\nWHERE "

// Unsupported marks constructs the translator does not carry over; SqlSyntax marks statements that
// are wrong in themselves, with the ORA number where Oracle has one. The position is that of the
// construct, which varies: an unterminated literal points at its opening quote, a join marked on
// both sides at the equals sign, a circular join at the first table of FROM. TRUNC(:D) is refused
// because a parameter has no type, so number and date cannot be told apart. In "DUAL DUAL2 X" the
// second word is taken as an alias, so only X is unexpected.
const RefusalCase refusalCases[] = {
    {"ConnectBy", "SELECT 1 FROM DUAL CONNECT BY LEVEL < 3", ErrorCode::Unsupported, 1, 20,
     "construção não suportada: CONNECT BY"},
    {"Merge", "MERGE INTO KORVO_VEN.LINHA L USING DUAL ON (1 = 1)", ErrorCode::Unsupported, 1, 1, "MERGE"},
    {"Rownum", "SELECT DUMMY FROM DUAL\n WHERE ROWNUM = 1", ErrorCode::Unsupported, 2, 8, "ROWNUM"},
    {"UnknownFunction", "SELECT\n  SOUNDEX(DUMMY) FROM DUAL", ErrorCode::Unsupported, 2, 3, "função SOUNDEX"},
    {"WithClause", "WITH X AS (SELECT 1 FROM DUAL) SELECT * FROM X", ErrorCode::Unsupported, 1, 1, "WITH"},
    {"OuterJoinUnderOr", PED_ROM "PED.SEQUENCIAL_ROMANEIO = ROM.SEQUENCIAL_ROMANEIO(+) OR PED.SEQUENCIAL_PEDIDO = 1",
     ErrorCode::SqlSyntax, 2, 33, "ORA-01719"},
    {"OuterJoinInIn",
     PED_ROM "PED.SEQUENCIAL_ROMANEIO = ROM.SEQUENCIAL_ROMANEIO(+) AND ROM.CODIGO_MOTORISTA(+) IN (1, 2)",
     ErrorCode::SqlSyntax, 2, 64, "ORA-01719"},
    {"OuterJoinOnBothSides", PED_ROM "PED.SEQUENCIAL_ROMANEIO(+) = ROM.SEQUENCIAL_ROMANEIO(+)", ErrorCode::SqlSyntax, 2,
     34, "ORA-01468"},
    {"CircularOuterJoin",
     PED_ROM
     "PED.SEQUENCIAL_ROMANEIO = ROM.SEQUENCIAL_ROMANEIO(+)\nAND ROM.SEQUENCIAL_ROMANEIO = PED.SEQUENCIAL_ROMANEIO(+)",
     ErrorCode::SqlSyntax, 1, 15, "ORA-01416"},
    {"TableOuterJoinedToItself", PED_ROM "ROM.SEQUENCIAL_ROMANEIO(+) = ROM.CODIGO_MOTORISTA", ErrorCode::SqlSyntax, 2,
     7, "ORA-01416"},
    {"OuterJoinOutsideWhere", "SELECT ROM.PLACA_VEICULO(+) FROM KORVO_VEN.ROMANEIO ROM", ErrorCode::SqlSyntax, 1, 8,
     "ORA-30563"},
    {"UnterminatedText", "SELECT 'abc FROM DUAL", ErrorCode::SqlSyntax, 1, 8, "literal de texto não terminado"},
    {"MissingFrom", "SELECT 1\nWHERE 1 = 1", ErrorCode::SqlSyntax, 2, 1, "FROM esperado"},
    {"UnknownTable", "SELECT * FROM KORVO_VEN.NAO_EXISTE", ErrorCode::SqlSyntax, 1, 15, "ORA-00942"},
    {"UnknownColumn", "SELECT ROM.NAO_EXISTE FROM KORVO_VEN.ROMANEIO ROM", ErrorCode::SqlSyntax, 1, 8, "ORA-00904"},
    {"QuotedNameIsCaseSensitive", "SELECT T.\"DESCRIÇÃO_AGENTE\" FROM (SELECT DUMMY \"Descrição_Agente\" FROM DUAL) T",
     ErrorCode::SqlSyntax, 1, 8, "ORA-00904"},
    {"TableNameWhileAliased", "SELECT 1 FROM KORVO_VEN.ROMANEIO R WHERE ROMANEIO.PLACA_VEICULO IS NULL",
     ErrorCode::SqlSyntax, 1, 42, "ORA-00904"},
    {"AmbiguousColumn", "SELECT SEQUENCIAL_ROMANEIO FROM KORVO_VEN.PEDIDO, KORVO_VEN.ROMANEIO", ErrorCode::SqlSyntax, 1,
     8, "ORA-00918"},
    {"TruncOfUnknownType", "SELECT TRUNC(:D) FROM DUAL", ErrorCode::Unsupported, 1, 8, "TRUNC"},
    {"PlsqlInBlock", "BEGIN\n  IF 1 = 1 THEN NULL; END IF;\nEND;", ErrorCode::Unsupported, 2, 3, "IF"},
    {"TrailingText", "SELECT 1 FROM DUAL DUAL2 X", ErrorCode::SqlSyntax, 1, 26, "texto inesperado"},
    {"ListaggOver", "SELECT LISTAGG(DUMMY) WITHIN GROUP (ORDER BY 1) OVER () FROM DUAL", ErrorCode::Unsupported, 1, 49,
     "LISTAGG ... OVER"},
    {"ListaggOnOverflow", "SELECT LISTAGG(DUMMY, ',' ON OVERFLOW TRUNCATE) WITHIN GROUP (ORDER BY 1) FROM DUAL",
     ErrorCode::Unsupported, 1, 27, "ON OVERFLOW"},
    {"CastToALargeObject", "SELECT CAST(DUMMY AS CLOB) FROM DUAL", ErrorCode::Unsupported, 1, 22, "CAST para CLOB"},
    {"RightJoin", "SELECT 1 FROM DUAL A RIGHT JOIN DUAL B ON 1 = 1", ErrorCode::Unsupported, 1, 22, "junção RIGHT"},
    {"NaturalJoin", "SELECT 1 FROM DUAL A NATURAL JOIN DUAL B", ErrorCode::Unsupported, 1, 22, "junção NATURAL"},
    {"JoinUsing", "SELECT 1 FROM DUAL A LEFT JOIN DUAL B USING (DUMMY)", ErrorCode::Unsupported, 1, 39,
     "JOIN ... USING"},
    {"ComparisonWithAny", "SELECT 1 FROM DUAL WHERE 1 <= ANY (SELECT 1 FROM DUAL)", ErrorCode::Unsupported, 1, 31,
     "comparação com ANY"},
    {"ParenthesisedSetOperand", "SELECT 1 FROM DUAL MINUS (SELECT 2 FROM DUAL)", ErrorCode::Unsupported, 1, 26,
     "subconsulta entre parênteses como operando de conjunto"},
};

// Names each test after its case, under the same uniqueness rule as the column cases.
INSTANTIATE_TEST_SUITE_P(Translator, Refusals, ::testing::ValuesIn(refusalCases),
                         [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// Found by the fuzz target: a character 0 inside a literal cut SQLite's text short there.
TEST_F(Translation, CharacterZeroInALiteralOrNameIsRefused)
{
    // Joined in at run time as a QChar: QString keeps its length apart, so the character stays
    // inside the statement instead of ending it.
    const QChar nul(u'\0');
    // One statement for each kind of quoting: a text literal and a quoted alias, since both are
    // copied into the emitted text.
    const QString statements[] = {
        QStringLiteral("SELECT 'a") + nul + QStringLiteral("b' || :N FROM DUAL"),
        QStringLiteral("SELECT 1 \"X") + nul + QStringLiteral("\" FROM DUAL"),
    };
    for (const QString& sql : statements) {
        for (const Dialect target : {Dialect::SQLite, Dialect::PostgreSQL}) {
            try {
                // Calls the translator directly with the fixture's catalogue, without the
                // fixture's wrapper.
                const auto tr = platform::db::sql::translate(sql, target, *catalog_);
                ADD_FAILURE() << "translated to: " << tr.sql.toStdString();
            } catch (const TranslationError& e) {
                EXPECT_EQ(e.code(), ErrorCode::SqlSyntax) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QStringLiteral("caractere nulo"))) << e.message().toStdString();
                // Only the line is pinned; the column is left open.
                EXPECT_EQ(e.line(), 1);
            }
        }
    }
}

TEST_F(Translation, OracleTargetPassesTheTextUnchanged)
{
    // A lower-case parameter inside a block: any rewriting, even mere folding of names, would show
    // up in the comparison of the text.
    const QString text = QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(:empresa); END;");
    // The text goes through whole, yet it is still examined: the kind and the parameter names
    // below have to be found in it.
    const auto tr = platform::db::sql::translate(text, Dialect::Oracle, *catalog_);
    EXPECT_EQ(tr.sql, text);
    EXPECT_EQ(tr.kind, platform::db::sql::StatementKind::Block);
    // The name is folded to upper case here although the text keeps :empresa, so callers can look
    // values up in one spelling for every target.
    EXPECT_EQ(tr.parameters, std::vector<QString>{QStringLiteral("EMPRESA")});
    EXPECT_TRUE(tr.extraStatements.isEmpty());
}

// The PostgreSQL emitter spells what the embedded one spells otherwise: markers, joins
// that the server reads with every item in scope, DECODE's null match, named derived tables.
TEST_F(Translation, PostgreSqlSpelling)
{
    // One statement gathers the four differences: a DECODE that searches for NULL, a derived table
    // without an alias, comma-separated tables, and a (+) join whose condition reaches back to P.
    const auto tr = platform::db::sql::translate(
        QStringLiteral(
            "SELECT DECODE(P.SEQUENCIAL_ROMANEIO, NULL, 'x', 'y') D, R.PLACA_VEICULO FROM (SELECT * FROM KORVO_VEN.PEDIDO),\n"
            "KORVO_VEN.PEDIDO P, KORVO_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO(+) = P.SEQUENCIAL_ROMANEIO AND P.SEQUENCIAL_PEDIDO = :N"),
        Dialect::PostgreSQL, *catalog_);
    // The single parameter :N must become the server's numbered marker.
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("$1"))) << tr.sql.toStdString();
    EXPECT_FALSE(tr.sql.contains(QStringLiteral("?1"))) << tr.sql.toStdString();
    // Commas become CROSS JOIN because in PostgreSQL an explicit join binds tighter than a comma,
    // and its ON clause could not then see the tables listed before the comma.
    EXPECT_TRUE(tr.sql.contains(QStringLiteral(" CROSS JOIN "))) << tr.sql.toStdString();
    // DECODE treats NULL as equal to NULL, so a missing SEQUENCIAL_ROMANEIO yields 'x'. A plain =
    // would give unknown and fall through to 'y'.
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("IS NOT DISTINCT FROM NULL"))) << tr.sql.toStdString();
    // The unnamed subquery gets a generated alias, numbered from 1.
    EXPECT_TRUE(tr.sql.contains(QStringLiteral(") AS \"_derivada_1\" CROSS JOIN "))) << tr.sql.toStdString();
    // The (+) stands on R's column, so R is the side that may be missing.
    EXPECT_TRUE(tr.sql.contains(QStringLiteral("LEFT JOIN"))) << tr.sql.toStdString();
}

// A statement and the exact text expected from both targets. Only constructs the two print alike
// belong here; the rest go into a test for one target.
struct SpellingCase {
    const char* name;
    const char* oracle;
    const char* printed;  // by every target
};

void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }

// Runs each SpellingCase on its own.
class Spellings : public TranslatorFixture, public ::testing::WithParamInterface<SpellingCase> {};

// Each operator, join and set operation as the parser reads it and the targets print it.
TEST_P(Spellings, OfOperatorsJoinsAndSetOperations)
{
    for (const Dialect target : kTargets) {
        SCOPED_TRACE(targetName(target));
        // Compares the whole text, blanks and quotes included, so a change in the emitter's layout
        // fails here even when the meaning stays the same.
        EXPECT_EQ(translate(QString::fromUtf8(GetParam().oracle), target).sql.toStdString(), GetParam().printed);
    }
}

// These pieces are glued to their neighbours as adjacent string literals. They also show the
// naming rule: KORVO_FIS.EMPRESA is printed as the single quoted name KORVO_FIS__EMPRESA, with two
// underscores for the dot, just as the fixture's schema creates it. DUAL_AS needs a literal as its
// argument for the same reason.
#define EMP " FROM KORVO_FIS.EMPRESA E"
#define EMP_PRINTED " FROM \"KORVO_FIS__EMPRESA\" AS \"E\""
#define CE "\"E\".\"CODIGO_EMPRESA\""
#define SIF "\"E\".\"SIF\""
#define DUAL_AS(a) "\"DUAL\" AS \"" a "\""

// Parentheses survive where grouping matters: with 5 and 3, 5 - (3 - 1) is 3, but 5 - 3 - 1 is 1.
// The blank in "- -" must stay, because "--" would start a comment. Both != and ^= print as <>,
// and MINUS as EXCEPT. Every output column gets an alias, so an unnamed 2 in a later branch of a
// UNION is printed as 2 AS "2".
const SpellingCase spellingCases[] = {
    {"Comparisons",
     "SELECT 1 X" EMP
     " WHERE E.CODIGO_EMPRESA = 1 AND E.SIF <> 2 AND E.SIF < 3 AND E.SIF > 4 AND E.SIF <= 5 AND E.SIF >= 6",
     "SELECT 1 AS \"X\"" EMP_PRINTED " WHERE " CE " = 1 AND " SIF " <> 2 AND " SIF " < 3 AND " SIF " > 4 AND " SIF
     " <= 5 AND " SIF " >= 6"},
    {"OtherSpellingsOfNotEqual", "SELECT 1 X" EMP " WHERE E.SIF != 1 OR E.SIF ^= 2",
     "SELECT 1 AS \"X\"" EMP_PRINTED " WHERE " SIF " <> 1 OR " SIF " <> 2"},
    {"LogicalOperators", "SELECT 1 X" EMP " WHERE NOT (E.SIF = 1 OR E.SIF = 2) AND NOT E.SIF = 3",
     "SELECT 1 AS \"X\"" EMP_PRINTED " WHERE NOT (" SIF " = 1 OR " SIF " = 2) AND NOT " SIF " = 3"},
    {"Arithmetic", "SELECT E.SIF * 2 + E.CODIGO_EMPRESA - 1 A, E.SIF - (E.CODIGO_EMPRESA - 1) B" EMP,
     "SELECT " SIF " * 2 + " CE " - 1 AS \"A\", " SIF " - (" CE " - 1) AS \"B\"" EMP_PRINTED},
    {"Signs", "SELECT -E.SIF A, - -E.SIF B, +E.SIF C, -(E.SIF + 1) D" EMP,
     "SELECT -" SIF " AS \"A\", - -" SIF " AS \"B\", +" SIF " AS \"C\", -(" SIF " + 1) AS \"D\"" EMP_PRINTED},
    {"Joins",
     "SELECT 1 X FROM DUAL A JOIN DUAL B ON A.DUMMY = B.DUMMY INNER JOIN DUAL C ON 1 = 1"
     " LEFT OUTER JOIN DUAL D ON D.DUMMY = A.DUMMY LEFT JOIN DUAL F ON 1 = 1 CROSS JOIN DUAL G",
     "SELECT 1 AS \"X\" FROM " DUAL_AS("A") " INNER JOIN " DUAL_AS(
         "B") " ON \"A\".\"DUMMY\" = \"B\".\"DUMMY\""
              " INNER JOIN " DUAL_AS("C") " ON 1 = 1 LEFT JOIN " DUAL_AS(
                  "D") " ON \"D\".\"DUMMY\" = \"A\".\"DUMMY\""
                       " LEFT JOIN " DUAL_AS("F") " ON 1 = 1 CROSS JOIN " DUAL_AS("G")},
    {"SetOperations",
     "SELECT 1 X FROM DUAL UNION SELECT 2 FROM DUAL UNION ALL SELECT 3 FROM DUAL INTERSECT SELECT 4 FROM DUAL"
     " MINUS SELECT 5 FROM DUAL",
     "SELECT 1 AS \"X\" FROM " DUAL_AS("DUAL") " UNION SELECT 2 AS \"2\" FROM " DUAL_AS("DUAL") " UNION ALL SELECT 3 AS \"3\" FROM " DUAL_AS(
         "DUAL") " INTERSECT SELECT 4 AS \"4\" FROM " DUAL_AS("DUAL") " EXCEPT SELECT 5 AS \"5\" FROM " DUAL_AS("DUAL")},
};

#undef EMP
#undef EMP_PRINTED
#undef CE
#undef SIF
#undef DUAL_AS

// Names each test after its case.
INSTANTIATE_TEST_SUITE_P(Translator, Spellings, ::testing::ValuesIn(spellingCases),
                         [](const ::testing::TestParamInfo<SpellingCase>& i) { return std::string(i.param.name); });

// Checks the kind reported for each sort of statement, and what a block turns into.
TEST_F(Translation, KindsOfStatements)
{
    using platform::db::sql::StatementKind;
    EXPECT_EQ(translate(QStringLiteral("SELECT 1 FROM DUAL")).kind, StatementKind::Select);
    // Oracle lets DELETE go without FROM; this short form must be recognised too, in lower case.
    EXPECT_EQ(translate(QStringLiteral("delete korvo.korvo_session")).kind, StatementKind::Delete);
    EXPECT_EQ(translate(QStringLiteral("INSERT INTO KORVO_VEN.LINHA VALUES ('9', 'x')")).kind, StatementKind::Insert);
    EXPECT_EQ(translate(QStringLiteral("UPDATE KORVO_VEN.LINHA SET DESCRICAO = NULL")).kind, StatementKind::Update);
    EXPECT_EQ(translate(QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;")).kind, StatementKind::Block);
    // A block with one procedure call becomes a SELECT of a function whose quoted name holds the
    // dots. The fixture registers its own routines under dotted names of this form.
    EXPECT_EQ(translate(QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;")).sql,
              QStringLiteral("SELECT \"KORVO.SET_NLS_PARAMETERS\"()"));
}

}  // namespace
