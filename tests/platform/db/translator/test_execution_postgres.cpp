// The translator's execution cases on a PostgreSQL server: the same Oracle statements,
// translated by the PostgreSQL emitter and run with the server's ora_* runtime, return the
// same rows as on the embedded target.

#include "translator_fixture.h"

#include "platform/db/error.h"
#include "platform/db/postgres/oracle_runtime.h"
#include "platform/db/postgres/postgres_driver.h"
#include "tests/support/postgres_server.h"

#include <QRegularExpression>
#include <QSet>

#include <functional>

using namespace translator_test;
using platform::db::Value;
using platform::db::postgres::PostgresConnection;

namespace {

// The fixture's tables on the server: "SCHEMA__NAME" becomes "SCHEMA"."NAME", columns keep
// their upper-case names, Oracle types map as the plant database maps them.
QString serverSchema(const QString& sqliteScript)
{
    // Each step works on the text the one before it left, so their order matters. For example,
    // temp."KORVO_VEN__LINHA" loses its temp. prefix first and is then split into
    // "KORVO_VEN"."LINHA".
    QString script = sqliteScript;
    // PostgreSQL keeps temporary tables in a schema of their own and refuses a schema-qualified
    // name for them, so the tables become ordinary ones.
    script.replace(QStringLiteral("CREATE TEMP TABLE"), QStringLiteral("CREATE TABLE"));
    script.replace(QStringLiteral("temp.\""), QStringLiteral("\""));
    QSet<QString> schemas;
    // The first group is greedy, so a name splits at its last double underscore. Single
    // underscores stay inside either part, and a name with a digit or a lower-case letter does not
    // match.
    static const QRegularExpression name(QStringLiteral("\"([A-Z_]+)__([A-Z_]+)\""));
    // The schema names must be gathered before the replacement below, which removes the double
    // underscores they are found by. The set keeps one entry for a schema that has several tables.
    for (auto it = name.globalMatch(script); it.hasNext();)
        schemas.insert(it.next().captured(1));
    script.replace(name, QStringLiteral("\"\\1\".\"\\2\""));
    // Column definitions: NAME TYPE inside CREATE TABLE (...).
    static const QRegularExpression column(
        QStringLiteral("([(,]\\s*)([A-Z_]+) (NUMBER(?:\\(\\d+(?:,\\d+)?\\))?|VARCHAR2|CHAR|DATE)"));
    // Quoting keeps the upper case, since PostgreSQL folds bare names to lower case. This has to
    // run while the Oracle type names are still there, because the pattern finds a column by its
    // type: ", PESO NUMBER(10,2)" becomes ", "PESO" NUMBER(10,2)", and only then does the type
    // change.
    script.replace(column, QStringLiteral("\\1\"\\2\" \\3"));
    // Precision and scale are dropped with the type name, so the server does not round stored
    // values to the declared scale.
    script.replace(QRegularExpression(QStringLiteral("NUMBER(\\(\\d+(,\\d+)?\\))?")),
                   QStringLiteral("double precision"));
    script.replace(QStringLiteral("VARCHAR2"), QStringLiteral("varchar"));
    // The word boundaries leave DATE alone inside a longer word such as LAST_DATE. ora_date is not
    // a PostgreSQL type, so it has to exist before this script runs.
    script.replace(QRegularExpression(QStringLiteral("\\bDATE\\b")), QStringLiteral("ora_date"));
    // The schemas must exist before the first CREATE TABLE that names them. The set has no fixed
    // order, which does no harm because the schemas do not depend on each other.
    QString head;
    for (const QString& s : schemas)
        head += QStringLiteral("CREATE SCHEMA \"%1\";\n").arg(s);
    return head + script;
}

// Stand-ins for the server functions the cases call (the plant's real ones are tested
// with the plant): company 2 is the one the connected user may not see.
constexpr const char* kServerFunctions = R"SQL(
CREATE FUNCTION "KORVO.PKG_KORVO.SET_EMPRESA"(e double precision) RETURNS void LANGUAGE sql AS
$$ SELECT set_config('korvo.empresa', e::text, false) $$;
CREATE FUNCTION "KORVO.PKG_KORVO.GET_EMPRESA"() RETURNS double precision LANGUAGE sql AS
$$ SELECT coalesce(nullif(current_setting('korvo.empresa', true), ''), '7')::double precision $$;
CREATE FUNCTION "KORVO.PERMISSAO_EMPRESA"(e double precision) RETURNS double precision LANGUAGE sql AS
$$ SELECT CASE WHEN e = 2 THEN 0 ELSE 1 END::double precision $$;
CREATE FUNCTION "KORVO.PKG_ERRO.MENSAGEM_ERRO"(t text) RETURNS text LANGUAGE sql AS $$ SELECT t $$;
SELECT set_config('korvo.nls_date_format', 'DD/MM/YYYY', false);
)SQL";

// The suites derived from this class with TEST_F reuse its setup and helpers but carry no
// parameter, so GetParam() may be called only in the TEST_P body, not in anything they share.
class PostgresExecution : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override
    {
        KORVO_REQUIRE_POSTGRES();
        db_ = std::make_unique<korvo_test::PostgresDatabase>();
        conn_ = std::make_unique<PostgresConnection>(db_->params());
        // The runtime comes before the tables, whose date columns are declared with ora_date.
        platform::db::postgres::installOracleRuntime(*conn_);
        conn_->executeScript(serverSchema(QString::fromUtf8(fixtureSchemaSql())));
        // Each quoted name, dots included, is one identifier and not a path through schemas. The
        // date format is set for the session, so it has to be set on the same connection that
        // later runs the cases.
        conn_->executeScript(QString::fromUtf8(kServerFunctions));
        // USER is the session's login: the cases expect KORVO. Plants made on the same server at
        // the same time keep a login they find, so KORVO is made as a plant makes it: a login of
        // KORVO_USER with the run's password.
        QString password = db_->runPassword();
        // DO takes no parameters, so the password is written into the block as a literal and its
        // quotes are doubled: a'b becomes a''b.
        password.replace(QLatin1Char('\''), QStringLiteral("''"));
        // Roles belong to the whole server, not to this database, so both may already exist;
        // duplicate_object covers that and unique_violation covers a creation running at the same
        // moment. The grants reach only tables that exist by now, and they precede SET SESSION
        // AUTHORIZATION because KORVO could not give them to itself. Everything run on the
        // connection after this runs as KORVO.
        conn_->executeScript(
            QStringLiteral(
                "DO $$ BEGIN CREATE ROLE \"KORVO_USER\" NOLOGIN; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$;"
                "DO $$ BEGIN CREATE ROLE \"KORVO\" LOGIN PASSWORD '%1' IN ROLE \"KORVO_USER\"; "
                "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$;")
                .arg(password)
            + QStringLiteral(
                "GRANT USAGE ON SCHEMA \"KORVO\", \"KORVO_FIS\", \"KORVO_VEN\", \"KORVO_RH\", \"KORVO_PCP\" TO \"KORVO\";"
                "GRANT ALL ON ALL TABLES IN SCHEMA public, \"KORVO\", \"KORVO_FIS\", \"KORVO_VEN\", \"KORVO_RH\", \"KORVO_PCP\" TO \"KORVO\";"
                "SET SESSION AUTHORIZATION \"KORVO\""));
    }

    platform::db::sql::Translation translate(const QString& oracle, const Binds& binds = {}) const
    {
        platform::db::sql::BindTypes types;
        // These types must agree with the values rows() builds from the same binds: an invalid
        // variant is a null of unknown type, a QString is text, and anything else, integers
        // included, goes as a floating-point number.
        for (const auto& [k, v] : binds)
            types.insert(k, !v.isValid()                       ? platform::db::FieldType::Unknown
                            : v.typeId() == QMetaType::QString ? platform::db::FieldType::String
                                                               : platform::db::FieldType::Float);
        return platform::db::sql::translate(oracle, platform::db::sql::Dialect::PostgreSQL, conn_->catalog(), types);
    }

    // Gives each value one spelling, so that expected rows can be written as plain text. A null
    // prints as NULL, while an empty string prints as nothing.
    static QString text(const Value& v)
    {
        if (v.isNull())
            return QStringLiteral("NULL");
        if (v.isInteger())
            return QString::number(v.asInteger());
        // Dates are compared as their day count. Fifteen significant digits hide binary rounding
        // and drop trailing zeros: 5.0 prints as 5 and 0.1 + 0.2 as 0.3.
        if (v.isFloat() || v.isDateTime())
            return QString::number(v.asDays(), 'g', 15);
        return v.asString();
    }

    // Translates, binds and runs one Oracle statement, then returns each row as its cells joined
    // with "|". Errors from the translator or the server pass through to the caller, which either
    // reports them or expects them.
    QStringList rows(const QString& oracle, const Binds& binds = {})
    {
        const auto tr = translate(oracle, binds);
        std::vector<Value> values;
        // Values are passed by position, in the order the translation lists its parameters, not in
        // the order of the binds.
        for (const QString& p : tr.parameters) {
            const auto it = binds.find(p);
            if (it == binds.end()) {
                // FAIL() would need a function returning void, so the failure is only recorded. A
                // null takes the place of the missing value to keep the later ones in position.
                ADD_FAILURE() << "no value for parameter " << p.toStdString();
                values.emplace_back();
                continue;
            }
            const QVariant& v = it->second;
            values.push_back(!v.isValid()                       ? Value()
                             : v.typeId() == QMetaType::QString ? Value::text(v.toString())
                                                                : Value::number(v.toDouble()));
        }
        // One Oracle statement may become several. They run in order, each with the full list of
        // values.
        QStringList statements{tr.sql};
        statements += tr.extraStatements;
        QStringList out;
        for (const QString& sql : statements) {
            // Only the last statement's rows are returned; those of the earlier ones are read and
            // dropped.
            out.clear();
            std::vector<platform::db::ColumnDesc> hints;
            // The addresses are compared, not the texts, so an earlier statement with the same
            // text is not taken for the last. This works because the loop variable is a reference
            // into the list.
            if (&sql == &statements.last())
                for (const auto& c : tr.columns)
                    hints.push_back({c.name, c.type});
            auto cur = conn_->query(sql, values, hints);
            std::vector<Value> row;
            while (cur->fetch(row)) {
                QStringList cells;
                for (const Value& v : row)
                    cells << text(v);
                out << cells.join(u'|');
            }
        }
        return out;
    }

    // Members are destroyed in reverse order, so the connection goes before the database it is
    // open on. Keep db_ declared first.
    std::unique_ptr<korvo_test::PostgresDatabase> db_;
    std::unique_ptr<PostgresConnection> conn_;
};

TEST_P(PostgresExecution, ReturnsOracleRows)
{
    const RunCase& c = GetParam();
    QString sql;
    try {
        // The SQL is kept outside the try block so that both failure messages can show it; it is
        // still empty if the translation itself threw. rows() translates again on its own.
        sql = translate(QString::fromUtf8(c.oracle), c.binds).sql;
        EXPECT_EQ(rows(QString::fromUtf8(c.oracle), c.binds), c.expected) << sql.toStdString();
    } catch (const platform::db::Error& e) {
        FAIL() << e.message().toStdString() << "\n" << sql.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Translator, PostgresExecution, ::testing::ValuesIn(runCases()),
                         [](const ::testing::TestParamInfo<RunCase>& i) { return std::string(i.param.name); });

// The server's own limits (its stack depth) are far from the translator's: every nest
// runs there, flattened or not.
class PostgresNesting : public PostgresExecution {};

TEST_F(PostgresNesting, RunsAsOracleDoes)
{
    // All nests share one database and one connection. An error is recorded with ADD_FAILURE,
    // which does not leave the test, so the remaining nests still run.
    for (const NestingCase& c : nestingCases()) {
        SCOPED_TRACE(c.name);
        try {
            EXPECT_EQ(rows(c.oracle), c.expected) << translate(c.oracle).sql.toStdString();
        } catch (const platform::db::Error& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
    }
}

class PostgresStatements : public PostgresExecution {};

TEST_F(PostgresStatements, DateRangeBlocksDeletesAndOracleErrors)
{
    // Both ends of the range are the same day, and the row is stamped at 18:00, day + 0.75. It is
    // found only because the upper end is day + 0.99999, less than a second before midnight.
    const double day = platform::db::toDays(QDate(2024, 3, 1));
    EXPECT_EQ(rows(QStringLiteral("SELECT NUMERO_CAIXA FROM KORVO_VEN.ITEM_PEDIDO_LOTE\n"
                                  "WHERE DATA_ETIQUETA between :DT_ETQ_INI and :DT_ETQ_FIM + 0.99999"),
                   {{QStringLiteral("DT_ETQ_INI"), day}, {QStringLiteral("DT_ETQ_FIM"), day}}),
              QStringList{QStringLiteral("CX001")});
    // TO_DATE receives a date here, which first becomes text in the session's DD/MM/YYYY format
    // and so loses its time: 00:00. The last column shows that the stored value does have one,
    // 0.75 of a day.
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT TO_CHAR(TO_DATE(DATA_ETIQUETA, 'DD/MM/YYYY'), 'DD/MM/YYYY HH24:MI'),\n"
                  "TO_CHAR(TRUNC(DATA_ETIQUETA), 'HH24:MI'), TRUNC(PESO), TO_CHAR(DATA_ETIQUETA + 1, 'DD/MM') ,\n"
                  "DATA_ETIQUETA - TRUNC(DATA_ETIQUETA) FROM KORVO_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 'CX001'")),
              QStringList{QStringLiteral("01/03/2024 00:00|00:00|10|02/03|0.75")});

    // The bind is written :empresa but supplied as EMPRESA, the spelling under which the
    // translation lists it.
    rows(QStringLiteral(
             "BEGIN KORVO.PKG_KORVO.SET_EMPRESA(:empresa); DELETE korvo.korvo_session where name like '*BDE*%'; END;"),
         {{QStringLiteral("EMPRESA"), 5.0}});
    EXPECT_EQ(rows(QStringLiteral("select KORVO.PKG_KORVO.GET_EMPRESA EMPRESA from dual")),
              QStringList{QStringLiteral("5")});
    // An asterisk is an ordinary character to LIKE, so the DELETE took only names that begin with
    // *BDE*. X*BDE* has a letter before it and stays.
    EXPECT_EQ(rows(QStringLiteral("SELECT NAME FROM KORVO.KORVO_SESSION")), QStringList{QStringLiteral("X*BDE*")});

    rows(QStringLiteral("INSERT INTO KORVO_VEN.LINHA (CODIGO_LINHA, DESCRICAO) VALUES (7, '')"));
    rows(QStringLiteral(
             "UPDATE KORVO_VEN.LINHA L SET DESCRICAO = 'Ovinos ' || L.CODIGO_LINHA WHERE L.CODIGO_LINHA = :C"),
         {{QStringLiteral("C"), 7.0}});
    // The code was written as a number, matched through a numeric bind and is now compared with
    // text. It has to read 7 everywhere, also inside the concatenation, and not 7.0.
    EXPECT_EQ(rows(QStringLiteral("SELECT CODIGO_LINHA, DESCRICAO FROM KORVO_VEN.LINHA WHERE CODIGO_LINHA = '7'")),
              QStringList{QStringLiteral("7|Ovinos 7")});
    EXPECT_EQ(rows(QStringLiteral("SET ROLE KORVO_USER IDENTIFIED BY segredo123")), QStringList{QStringLiteral("1")});

    // This goes straight to the server in PostgreSQL's own syntax, past the translator. The code
    // 'x' makes the numeric comparison below fail, so the row is added after the checks that need
    // readable codes.
    conn_->execute(QStringLiteral("INSERT INTO \"KORVO_VEN\".\"LINHA\" VALUES ('x', 'Outros')"), {});
    try {
        rows(QStringLiteral("SELECT DESCRICAO FROM KORVO_VEN.LINHA WHERE CODIGO_LINHA = 1"));
        FAIL() << "no error";
    } catch (const platform::db::Error& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01722"))) << e.message().toStdString();
    }
}

// The built-ins' refusals are Oracle's errors on the server too.
TEST_F(PostgresStatements, BuiltinErrorsAreOraclesCodes)
{
    for (const ErrorCase& c : builtinErrorCases()) {
        SCOPED_TRACE(c.name);
        try {
            // The rows are kept so that a built-in which wrongly succeeds shows what it returned.
            const QStringList got = rows(QString::fromUtf8(c.oracle));
            ADD_FAILURE() << "no error; rows: " << got.join(u',').toStdString();
        } catch (const platform::db::Error& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.code))) << e.message().toStdString();
        }
    }
}

// A text that is no number is Oracle's error, on the server as on the embedded runtime.
TEST_F(PostgresStatements, TextThatIsNoNumberRaisesInvalidNumber)
{
    // PostgreSQL's own cast to double precision accepts NaN and Infinity, so a plain cast would
    // not pass this list. The texts are bound as strings, which leaves the conversion to the
    // server at run time.
    for (const char* text : {"abc", "1,5", "1e", "NaN", "Infinity", "--1", "1 2"}) {
        SCOPED_TRACE(text);
        try {
            rows(QStringLiteral("SELECT TO_NUMBER(:T) FROM DUAL"), {{QStringLiteral("T"), QString::fromLatin1(text)}});
            ADD_FAILURE() << "no error";
        } catch (const platform::db::Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("ORA-01722"))) << e.message().toStdString();
        }
    }
}

// The emitter prints the same flat chains, minimal parentheses and split argument lists
// for the server: long chains of the module's shapes run there too.
TEST_F(PostgresStatements, LongChainsAndArgumentListsRun)
{
    const auto joined = [](int n, const std::function<QString(int)>& term, const QString& separator) {
        QStringList terms;
        for (int i = 0; i < n; ++i)
            terms << term(i);
        return terms.join(separator);
    };
    // The first term is 2, followed by 10000 ones and 9999 twos: 2 - 10000 - 19998 = -29996.
    // Grouping from the right would give 10000 instead, so the sum also checks associativity.
    const int n = 20000;
    EXPECT_EQ(rows(QStringLiteral("SELECT ")
                   + joined(
                       n, [](int i) { return QString::number(i % 2 ? 1 : 2); }, QStringLiteral(" - "))
                   + QStringLiteral(" X FROM DUAL")),
              QStringList{QString::number(2 - (n / 2) * 1 - (n / 2 - 1) * 2)});  // left to right: 2 - 1 - 2 - 1 ...
    const int terms = 2000;
    EXPECT_EQ(rows(QStringLiteral("SELECT 1 FROM DUAL WHERE ")
                   + joined(
                       terms, [](int i) { return QStringLiteral("%1 = %1").arg(i); }, QStringLiteral(" AND "))
                   + QStringLiteral(" AND (1 = 0 OR 2 = 2)")),
              QStringList{QStringLiteral("1")});
    // The terms start at 0, so none equals -1 and the whole chain is false. The expected result is
    // no row at all, not a row with a null.
    EXPECT_EQ(rows(QStringLiteral("SELECT 1 FROM DUAL WHERE ")
                   + joined(
                       terms, [](int i) { return QStringLiteral("%1 = -1").arg(i); }, QStringLiteral(" OR "))),
              QStringList{});
    QString expected;
    QString concat = QStringLiteral("SELECT ");
    // Even terms are bare numbers and odd ones quoted text, as in 0 || '1' || 2 || '3', so every
    // number must turn into text without a decimal part for the result to read 0123...
    for (int i = 0; i < 1000; ++i) {
        concat += (i ? QStringLiteral(" || ") : QString())
                  + (i % 2 ? QStringLiteral("'%1'").arg(i) : QString::number(i));
        expected += QString::number(i);
    }
    EXPECT_EQ(rows(concat + QStringLiteral(" X FROM DUAL")), QStringList{expected});
    // A PostgreSQL function takes at most 100 arguments by default, so 300 would not fit in one
    // function call. Splitting is sound because the greatest of the groups' greatest values is the
    // greatest of all. The answer is the last argument, so losing the final group would show.
    EXPECT_EQ(rows(QStringLiteral("SELECT GREATEST(")
                   + joined(
                       300, [](int i) { return QString::number(i); }, QStringLiteral(", "))
                   + QStringLiteral(") X FROM DUAL")),
              QStringList{QStringLiteral("299")});
}

}  // namespace
