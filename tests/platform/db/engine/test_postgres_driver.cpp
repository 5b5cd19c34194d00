// The libpq driver against a real server: typed values in and out, the statement cache,
// the catalog the translator reads, and how the server's failures reach the caller.

#include "engine_fixture.h"
#include "platform/db/connection_target.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/postgres/oracle_runtime.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/query.h"
#include "tests/support/driver_rows.h"
#include "tests/support/postgres_server.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

namespace {

using namespace platform::db;
using platform::db::postgres::PostgresConnection;

QString q(const char* s) { return QString::fromUtf8(s); }

using korvo_test::rowsOf;

class PostgresDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVO_REQUIRE_POSTGRES();
        db_ = std::make_unique<korvo_test::PostgresDatabase>();
        conn_ = std::make_unique<PostgresConnection>(db_->params());
    }
    std::unique_ptr<korvo_test::PostgresDatabase> db_;
    std::unique_ptr<PostgresConnection> conn_;
};

TEST_F(PostgresDriverTest, ValuesTravelWithTheirTypes)
{
    struct Case {
        const char* name;
        Value in;
        const char* serverType;  // what the server saw
    };
    const Case cases[] = {
        {"integer", Value::integer(9007199254740993LL), "bigint"},
        {"float", Value::number(0.1 + 0.2), "double precision"},
        {"negative float", Value::number(-1234.5678), "double precision"},
        {"text with accents", Value::text(q("CONFERÊNCIA 'aspas' \\ barra")), "text"},
        {"date-time as days", Value::dateTime(45366.75), "double precision"},
        {"blob", Value::blob(QByteArray("\x00\x01\xff BM", 6)), "bytea"},
        {"decimal", Value::exactNumber("-123456789012345678901234567890.125"), "numeric"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldType hint = c.in.isDateTime() ? FieldType::DateTime : FieldType::Unknown;
        const auto rows = rowsOf(*conn_, q("SELECT $1, pg_typeof($1)::text"), {c.in},
                                 {{q("V"), hint}, {q("T"), FieldType::Unknown}});
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].asString(), QString::fromUtf8(c.serverType));
        const Value& out = rows[0];
        if (c.in.isInteger()) {
            ASSERT_TRUE(out.isInteger());
            EXPECT_EQ(out.asInteger(), c.in.asInteger());
        } else if (c.in.isDateTime()) {
            ASSERT_TRUE(out.isDateTime());
            EXPECT_EQ(out.asDays(), c.in.asDays());
        } else if (c.in.isFloat()) {
            ASSERT_TRUE(out.isFloat());
            EXPECT_EQ(out.asFloat(), c.in.asFloat());  // exact: doubles round-trip in full
        } else if (c.in.isDecimal()) {
            ASSERT_TRUE(out.isDecimal());
            EXPECT_EQ(out, c.in);  // every digit, both ways
        } else if (c.in.isBlob()) {
            ASSERT_TRUE(out.isBlob());
            EXPECT_EQ(out.asBlob(), c.in.asBlob());
        } else {
            ASSERT_TRUE(out.isText());
            EXPECT_EQ(out.asString(), c.in.asString());
        }
    }
}

// The server's texts of numbers at the edges of a double and of a whole number, read back
// to the last bit; its words for what is not a number stay the texts it wrote.
TEST_F(PostgresDriverTest, NumberTextsReadBackExactly)
{
    struct Case {
        const char* literal;
        FieldType hint;
        std::optional<double> number;       // a double
        std::optional<std::int64_t> whole;  // a whole number
        const char* text = nullptr;         // left as the server's text
    };
    const Case cases[] = {
        {"0.1::float8 + 0.2::float8", FieldType::Unknown, 0.1 + 0.2, {}},
        {"'-0'::float8", FieldType::Unknown, -0.0, {}},
        {"'4.9e-324'::float8", FieldType::Unknown, 4.9406564584124654e-324, {}},
        {"'2.2250738585072014e-308'::float8", FieldType::Unknown, 2.2250738585072014e-308, {}},
        {"'1.7976931348623157e308'::float8", FieldType::Unknown, 1.7976931348623157e308, {}},
        {"'1e22'::float8", FieldType::Unknown, 1e22, {}},
        {"'-1234.5678'::float8", FieldType::Unknown, -1234.5678, {}},
        {"'123456789012.125'::numeric", FieldType::Unknown, 123456789012.125, {}},
        {"'-0.000123'::numeric", FieldType::Float, -0.000123, {}},
        {"'9223372036854775807'::int8", FieldType::Unknown, {}, 9223372036854775807LL},
        {"'-9223372036854775808'::int8", FieldType::Unknown, {}, -9223372036854775807LL - 1},
        {"'-42'::int4", FieldType::Integer, {}, -42},
        {"'12.0'::numeric", FieldType::Integer, {}, 12},
        {"'NaN'::float8", FieldType::Unknown, {}, {}, "NaN"},
        {"'-Infinity'::float8", FieldType::Unknown, {}, {}, "-Infinity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        const auto rows = rowsOf(*conn_, q("SELECT ") + q(c.literal), {}, {{q("V"), c.hint}});
        ASSERT_EQ(rows.size(), 1u);
        const Value& v = rows[0];
        if (c.number) {
            ASSERT_TRUE(v.isFloat());
            EXPECT_EQ(std::signbit(v.asFloat()), std::signbit(*c.number));
            EXPECT_EQ(v.asFloat(), *c.number);
        } else if (c.whole) {
            ASSERT_TRUE(v.isInteger());
            EXPECT_EQ(v.asInteger(), *c.whole);
        } else {
            ASSERT_TRUE(v.isText());
            EXPECT_EQ(v.asString(), q(c.text));
        }
    }
}
TEST_F(PostgresDriverTest, EmptyTextAndNullAreNull)
{
    const auto rows = rowsOf(*conn_, q("SELECT $1::text IS NULL, $2 IS NULL"), {Value::text(QString()), Value()});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].asInteger(), 1);
    EXPECT_EQ(rows[1].asInteger(), 1);  // an untyped null is sent again as text when the server cannot place it
}

TEST_F(PostgresDriverTest, StatementsArePreparedOncePerTextAndTypes)
{
    const QString sql = q("SELECT $1");
    rowsOf(*conn_, sql, {Value::integer(1)});
    rowsOf(*conn_, sql, {Value::integer(2)});
    EXPECT_EQ(conn_->preparedCount(), 1);
    rowsOf(*conn_, sql, {Value::text(q("x"))});  // another type: another plan
    EXPECT_EQ(conn_->preparedCount(), 2);
    for (int i = 0; i < 100; ++i)
        rowsOf(*conn_, q("SELECT %1 + $1").arg(i), {Value::integer(i)});
    EXPECT_EQ(conn_->preparedCount(), 64);  // the oldest are deallocated
    const auto rows = rowsOf(*conn_, q("SELECT count(*) FROM pg_prepared_statements"));
    EXPECT_EQ(rows.at(0).asInteger(), 64);
}

TEST_F(PostgresDriverTest, CatalogSeesSchemasTablesAndTheDateDomain)
{
    conn_->executeScript(q("CREATE DOMAIN ora_date AS double precision;"
                           "CREATE SCHEMA \"KORVO_VEN\";"
                           "CREATE TABLE \"KORVO_VEN\".\"PEDIDO\" (\"SEQUENCIAL_PEDIDO\" double precision, "
                           "\"OBSERVACAO\" varchar(200), \"DATA_EMISSAO\" ora_date, \"FOTO\" bytea, \"N\" bigint);"
                           "CREATE TABLE \"DUAL\" (\"DUMMY\" varchar(1))"));
    const auto cols = conn_->columns(q("KORVO_VEN"), q("PEDIDO"));
    ASSERT_TRUE(cols.has_value());
    ASSERT_EQ(cols->size(), 5u);
    const FieldType expected[] = {FieldType::Float, FieldType::String, FieldType::DateTime, FieldType::Blob,
                                  FieldType::Integer};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ((*cols)[i].type, expected[i]) << (*cols)[i].name.toStdString();
    EXPECT_EQ((*cols)[2].name, q("DATA_EMISSAO"));
    EXPECT_TRUE(conn_->columns(QString(), q("DUAL")).has_value());
    EXPECT_FALSE(conn_->columns(q("KORVO_VEN"), q("NAO_EXISTE")).has_value());
    EXPECT_EQ(conn_->physicalName(q("KORVO_VEN"), q("PEDIDO")), q("\"KORVO_VEN\".\"PEDIDO\""));

    // A schema change reaches the catalog and its key once it runs through the driver.
    const QByteArray before = conn_->catalogKey();
    conn_->execute(q("ALTER TABLE \"KORVO_VEN\".\"PEDIDO\" ADD COLUMN \"EXTRA\" varchar(3)"), {});
    EXPECT_EQ(conn_->columns(q("KORVO_VEN"), q("PEDIDO"))->size(), 6u);
    EXPECT_NE(conn_->catalogKey(), before);
}

TEST_F(PostgresDriverTest, ExecuteCountsRowsAndDatesComeBackTyped)
{
    conn_->executeScript(q("CREATE DOMAIN ora_date AS double precision; CREATE TABLE t (d ora_date, s text)"));
    EXPECT_EQ(conn_->execute(q("INSERT INTO t VALUES ($1, $2), ($1 + 1, $2)"),
                             {Value::dateTime(45000.5), Value::text(q("a"))}),
              2);
    EXPECT_EQ(conn_->execute(q("UPDATE t SET s = 'b' WHERE d > $1"), {Value::number(45000.9)}), 1);
    const auto rows = rowsOf(*conn_, q("SELECT d FROM t ORDER BY d"), {}, {{q("D"), FieldType::DateTime}});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].isDateTime());
    EXPECT_EQ(rows[1].asDays(), 45001.5);
    conn_->commit();  // autocommit: nothing pending, nothing fails
    conn_->rollback();
}

TEST_F(PostgresDriverTest, ServerFailuresKeepTheirTextAndKind)
{
    try {
        conn_->query(q("SELEC 1"), {}, {});
        FAIL() << "syntax error not raised";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::SqlSyntax);
    }
    conn_->executeScript(q("CREATE FUNCTION falha() RETURNS int LANGUAGE plpgsql AS "
                           "$$BEGIN RAISE EXCEPTION 'ORA-20001: Pedido já faturado'; END$$"));
    try {
        rowsOf(*conn_, q("SELECT falha()"));
        FAIL() << "server error not raised";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Server);
        EXPECT_EQ(e.message(), q("ORA-20001: Pedido já faturado"));
    }
    // The connection stays usable after a failure.
    EXPECT_EQ(rowsOf(*conn_, q("SELECT 1")).at(0).asInteger(), 1);
}

// Rows come off the connection as the cursor is read. Another statement on the same
// connection in the middle (a query, a change, a catalog question) first moves the rest of
// the rows into the cursor, which then reads on as if nothing had happened; a failure the
// statement meets after its first rows reaches the reader where the rows stop.
TEST_F(PostgresDriverTest, CursorsReadOnWhileOtherStatementsUseTheConnection)
{
    conn_->executeScript(q("CREATE TABLE \"NUMERO\"(\"N\" double precision, \"T\" text);"
                           "INSERT INTO \"NUMERO\" SELECT g, CASE WHEN g % 7 = 0 THEN NULL ELSE 'nº ' || g END "
                           "FROM generate_series(1, 5000) g"));
    const QString all = q("SELECT \"N\", \"T\" FROM \"NUMERO\" ORDER BY \"N\"");
    auto expectRow = [](const std::vector<Value>& row, int n) {
        ASSERT_EQ(row.size(), 2u);
        EXPECT_EQ(row[0].asInteger(), n);
        if (n % 7 == 0)
            EXPECT_TRUE(row[1].isNull()) << n;
        else
            EXPECT_EQ(row[1].asString(), q("nº %1").arg(n));
    };
    struct Interruption {
        const char* what;
        std::function<void()> run;
    };
    const Interruption interruptions[] = {
        {"query", [&] { EXPECT_EQ(rowsOf(*conn_, q("SELECT count(*) FROM \"NUMERO\"")).at(0).asInteger(), 5000); }},
        {"change",
         [&] {
             EXPECT_EQ(conn_->execute(q("UPDATE \"NUMERO\" SET \"T\" = \"T\" WHERE \"N\" = $1"), {Value::number(1)}),
                       1);
         }},
        {"catalog",
         [&] {
             EXPECT_TRUE(conn_->columns(q("public"), q("NUMERO")).has_value());
             conn_->invalidateCatalog();
         }},
        {"commit", [&] { conn_->commit(); }},
    };
    for (const Interruption& i : interruptions) {
        SCOPED_TRACE(i.what);
        auto cursor = conn_->query(all, {}, {});
        std::vector<Value> row;
        for (int n = 1; n <= 10; ++n) {
            ASSERT_TRUE(cursor->fetch(row));
            expectRow(row, n);
        }
        i.run();
        for (int n = 11; n <= 5000; ++n) {
            ASSERT_TRUE(cursor->fetch(row));
            expectRow(row, n);
        }
        EXPECT_FALSE(cursor->fetch(row));
    }

    // A cursor outlives its connection with all of its rows.
    auto cursor = conn_->query(all, {}, {});
    std::vector<Value> row;
    ASSERT_TRUE(cursor->fetch(row));
    conn_.reset();
    int rows = 1;
    while (cursor->fetch(row))
        expectRow(row, ++rows);
    EXPECT_EQ(rows, 5000);
}

TEST_F(PostgresDriverTest, FailureAfterTheFirstRowsReachesTheReaderThere)
{
    const QString failing = q("SELECT 10 / (1000 - g) FROM generate_series(1, 1000) g");
    for (const bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "rows kept before the failure" : "rows read as they come");
        auto cursor = conn_->query(failing, {}, {});
        std::vector<Value> row;
        ASSERT_TRUE(cursor->fetch(row));
        if (interrupted) {
            EXPECT_EQ(rowsOf(*conn_, q("SELECT 2")).at(0).asInteger(), 2);
        }
        int rows = 1;
        try {
            while (cursor->fetch(row))
                ++rows;
            FAIL() << "the failure was lost";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Server);
            EXPECT_EQ(e.message(), q("division by zero"));
        }
        EXPECT_LT(rows, 1000);
        EXPECT_FALSE(cursor->fetch(row));
        EXPECT_EQ(rowsOf(*conn_, q("SELECT 3")).at(0).asInteger(), 3);
    }
}

// A query sent behind another goes to the server with it: the server runs it while the
// first one's rows are read, and the query of the same statement and values takes those
// rows instead of running it again. Other values, another statement in between or a
// failing first query leave it to run afresh when asked for.
TEST_F(PostgresDriverTest, AQuerySentBehindAnotherRunsWhileItsRowsAreRead)
{
    conn_->executeScript(q("CREATE SEQUENCE \"S\""));
    PostgresConnection watcher(db_->params());
    auto runs = [&] {
        return rowsOf(watcher, q("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM \"S\"")).at(0).asInteger();
    };
    const QString behind = q("SELECT nextval('\"S\"'), $1::bigint");
    const QString rows = q("SELECT generate_series(1, 3000)");
    struct Case {
        const char* what;
        QString first;
        bool interrupted;  // another statement reads the first one's rows in before their end
        qint64 asked;      // the value asked with (7 was sent)
        bool ranAhead;     // the server runs it before it is asked for
        int runsWhenAsked;
    };
    const Case cases[] = {
        {"same values", rows, false, 7, true, 0},
        {"empty first query", q("SELECT 1 WHERE false"), false, 7, true, 0},
        {"other values", rows, false, 8, true, 1},
        {"another statement in between", rows, true, 7, true, 1},
        {"failing first query", q("SELECT g + 0 / (1000 - g) FROM generate_series(1, 1000) g"), false, 7, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 before = runs();
        conn_->sendBehindNext(behind, {Value::integer(7)});
        int read = 0;
        try {
            auto cursor = conn_->query(c.first, {}, {});
            std::vector<Value> row;
            while (cursor->fetch(row)) {
                ASSERT_EQ(row.at(0).asInteger(), ++read);
                if (c.interrupted && read == 10) {
                    EXPECT_EQ(rowsOf(*conn_, q("SELECT 5")).at(0).asInteger(), 5);
                }
            }
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), q("division by zero"));
        }
        if (c.ranAhead) {
            QElapsedTimer waited;
            waited.start();
            while (runs() == before && waited.elapsed() < 10000)
                QThread::msleep(5);
            EXPECT_EQ(runs(), before + 1) << "not run while the first query's rows were read";
        }
        const qint64 ahead = runs();
        const auto got = rowsOf(*conn_, behind, {Value::integer(c.asked)});
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[1].asInteger(), c.asked);
        EXPECT_EQ(runs(), ahead + c.runsWhenAsked);
        EXPECT_EQ(got[0].asInteger(), runs());
        // Taken once: asked again, it runs again.
        const qint64 again = rowsOf(*conn_, behind, {Value::integer(c.asked)}).at(0).asInteger();
        EXPECT_EQ(again, ahead + c.runsWhenAsked + 1);
        EXPECT_EQ(runs(), again);
    }

    // The first query stopped while the server works on it: the one behind it is dropped
    // with it, and asked for, it runs.
    const qint64 before = runs();
    conn_->sendBehindNext(behind, {Value::integer(7)});
    int calls = 0;
    EXPECT_THROW(conn_->queryWatched(q("SELECT count(*) FROM generate_series(1, 100000000000)"), {}, {},
                                     [&calls] { return ++calls < 3; }),
                 Error);
    const auto got = rowsOf(*conn_, behind, {Value::integer(7)});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].asInteger(), before + 1);
    EXPECT_EQ(runs(), before + 1);
}

// A cursor dropped before its end does not make the next statement wait for the rows it
// left: a short result is read off, a long one is cancelled on the server.
TEST_F(PostgresDriverTest, CursorDroppedEarlyLeavesTheConnectionReady)
{
    for (const char* sql : {"SELECT generate_series(1, 50)", "SELECT generate_series(1, 2000000000)"}) {
        SCOPED_TRACE(sql);
        QElapsedTimer took;
        took.start();
        {
            auto cursor = conn_->query(q(sql), {}, {});
            std::vector<Value> row;
            ASSERT_TRUE(cursor->fetch(row));
            EXPECT_EQ(row.at(0).asInteger(), 1);
        }
        EXPECT_EQ(rowsOf(*conn_, q("SELECT 4")).at(0).asInteger(), 4);
        EXPECT_LT(took.elapsed(), 30000) << "the rows left were read to their end";
    }
}

// A query's progress handler is heard while the server works, before the first row: a stop
// there cancels the statement on the server, and the connection takes the next statement.
TEST_F(PostgresDriverTest, StopWhileTheServerWorksCancelsTheStatement)
{
    conn_->executeScript(
        q("CREATE TABLE \"NUMERO\"(\"N\" double precision); INSERT INTO \"NUMERO\" SELECT generate_series(1, 3000)"));
    Database db(q("Cancelamento"));
    db.setParams(db_->params());
    db.open();
    const QString endless = q("SELECT COUNT(*) FROM NUMERO A, NUMERO B, NUMERO C");  // 27 billion rows
    const QString quick = q("SELECT COUNT(*) FROM NUMERO");
    Query query(q("Cancelamento"));

    int calls = 0;
    query.setSql(endless);
    query.setProgressHandler([&calls] { return ++calls < 3; });
    QElapsedTimer took;
    took.start();
    try {
        query.open();
        FAIL() << "not stopped";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Cancelled);
        EXPECT_EQ(e.message(), q("Operação cancelada pelo usuário."));
    }
    EXPECT_EQ(calls, 3);
    EXPECT_LT(took.elapsed(), 30000) << "the server went on with the statement";
    EXPECT_FALSE(query.active());

    query.setProgressHandler({});
    query.setSql(quick);
    query.open();
    EXPECT_EQ(query.field(0).asInteger(), 3000);

    // A handler that throws stops the statement alike; its exception travels out.
    struct Stop {};
    query.setSql(endless);
    query.setProgressHandler([]() -> bool { throw Stop{}; });
    EXPECT_THROW(query.open(), Stop);
    query.setProgressHandler({});
    query.setSql(quick);
    query.open();
    EXPECT_EQ(query.field(0).asInteger(), 3000);
}

TEST_F(PostgresDriverTest, LoginIsTheUserAndBadLoginsAreRefused)
{
    EXPECT_EQ(conn_->userName(), q("KORVO_ADMIN"));
    ParamList bad = db_->paramsAs(q("KORVO_ADMIN_NAO_EXISTE"), q("x"));
    try {
        PostgresConnection c(bad);
        FAIL() << "login accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Connection);
        EXPECT_TRUE(e.message().startsWith(q("Não foi possível conectar ao servidor PostgreSQL")))
            << e.message().toStdString();
    }
    EXPECT_NE(findDriver(q("postgres")), nullptr);
}

// The password leaves the connection string for a parameter of its own, so a parameter
// list passed on (the host's hand-off writes SERVER NAME) never carries it.
// NUMBER keeps 38 digits on the server: Oracle statements through a database and its
// queries read, compute, write and compare such numbers exactly, while the numbers a double
// holds arrive as doubles and integers as before.
class PostgresExactNumbers : public PostgresDriverTest {
protected:
    void SetUp() override
    {
        PostgresDriverTest::SetUp();
        if (IsSkipped())
            return;
        platform::db::postgres::installOracleRuntime(*conn_);
        conn_->executeScript(q("CREATE TABLE \"DUAL\"(\"DUMMY\" varchar(1)); INSERT INTO \"DUAL\" VALUES ('X');"
                               "CREATE TABLE \"NUMEROS\"(\"ID\" double precision, \"N\" numeric)"));
        exact_.emplace(q("Exatos"));
        exact_->setParams(db_->params());
        exact_->open();
    }

    Value valueOf(const QString& sql, const std::vector<std::pair<const char*, Value>>& params = {})
    {
        Query query(q("Exatos"));
        query.setSql(sql);
        for (const auto& [name, v] : params)
            query.paramByName(q(name)).setValue(v);
        query.open();
        return query.field(0).value();
    }

    // Every digit, with the point the server writes whatever the module's separator.
    static QString digitsOf(const Value& v)
    {
        if (v.isDecimal())
            return QString::fromLatin1(std::get<Value::Decimal>(v.storage()).digits);
        if (v.isInteger())
            return QString::number(v.asInteger());
        if (v.isFloat())
            return QString::number(v.asFloat(), 'g', 17);
        return v.asString();
    }

    std::optional<Database> exact_;
};

TEST_F(PostgresExactNumbers, StatementsComputeWithEveryDigit)
{
    struct Case {
        const char* expression;
        const char* expected;  // the value's text
    };
    const Case cases[] = {
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        {"TO_CHAR(12345678901234567890)", "12345678901234567890"},
        {"123456789012345678901234567890 + 1", "123456789012345678901234567891"},
        {"123456789012345678901234567890 * 1000", "123456789012345678901234567890000"},
        {"-123456789012345678901234567890.25 - 0.5", "-123456789012345678901234567890.75"},
        {"10000000000000000000000000000000000000 / 3", "3333333333333333333333333333333333333.333"},
        {"ROUND(123456789012345678901234567890.456, 2)", "123456789012345678901234567890.46"},
        {"ROUND(123456789012345678901234567890.5)", "123456789012345678901234567891"},
        {"TRUNC(123456789012345678901234567890.456, 1)", "123456789012345678901234567890.4"},
        {"TRUNC(123456789012345678901234567899, -1)", "123456789012345678901234567890"},
        {"MOD(123456789012345678901234567890, 1000000007)", "197434842"},
        {"TO_NUMBER('12345678901234567890123456789012345678')", "12345678901234567890123456789012345678"},
        {"TO_NUMBER('1234567890123456789012345.5', '9999999999999999999999999D9')", "1234567890123456789012345.5"},
        {"TO_CHAR(123456789012345678901234567890, '999999999999999999999999999999')",
         " 123456789012345678901234567890"},
        {"'N=' || 123456789012345678901234567890.5", "N=123456789012345678901234567890.5"},
        {"BITAND(1267650600228229401496703205381, 7)", "5"},           // 2^100 + 5
        {"BITAND(-1, 18446744073709551616)", "18446744073709551616"},  // 2^64
        {"BITAND(-18446744073709551617, -2)", "-18446744073709551618"},
        {"BITAND(9223372036854775807, 9223372036854775807)", "9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(digitsOf(valueOf(q("SELECT %1 FROM DUAL").arg(q(c.expression)))), q(c.expected));
    }

    // What a double or an integer holds keeps its kind.
    const Value sum = valueOf(q("SELECT 0.1 + 0.2 FROM DUAL"));
    ASSERT_TRUE(sum.isFloat());
    EXPECT_EQ(sum.asFloat(), 0.3);
    EXPECT_TRUE(valueOf(q("SELECT 1.5 FROM DUAL")).isFloat());
    EXPECT_TRUE(valueOf(q("SELECT 9007199254740993 FROM DUAL")).isInteger());
    EXPECT_TRUE(valueOf(q("SELECT 12345678901234567890 FROM DUAL")).isDecimal());

    // Past 128 bits BITAND has no answer.
    QString message;
    engine_test::errorOf([&] { valueOf(q("SELECT BITAND(POWER(2, 127), 1) FROM DUAL")); }, &message);
    EXPECT_TRUE(message.contains(q("ORA-01428"))) << message.toStdString();
}

TEST_F(PostgresExactNumbers, BoundDecimalsKeepTheirDigitsBothWays)
{
    const Value n = Value::exactNumber("123456789012345678901234567890.1");
    const Value nextOne = Value::exactNumber("123456789012345678901234567890.2");
    EXPECT_EQ(digitsOf(valueOf(q("SELECT :N + 1 FROM DUAL"), {{"N", n}})), q("123456789012345678901234567891.1"));
    EXPECT_EQ(valueOf(q("SELECT 'N=' || :N FROM DUAL"), {{"N", n}}).asString(),
              q("N=123456789012345678901234567890.1"));
    // Compared as decimals: as doubles all three would be one number.
    EXPECT_EQ(valueOf(q("SELECT COUNT(*) FROM DUAL WHERE :N > 123456789012345678901234567890"), {{"N", n}}).asInteger(),
              1);
    EXPECT_EQ(
        valueOf(q("SELECT COUNT(*) FROM DUAL WHERE :N = 123456789012345678901234567890.1"), {{"N", n}}).asInteger(), 1);
    EXPECT_EQ(valueOf(q("SELECT COUNT(*) FROM DUAL WHERE :N < :M"), {{"N", n}, {"M", nextOne}}).asInteger(), 1);

    // Written to a numeric column and read back the same; the row is found by its exact value.
    Query insert(q("Exatos"));
    insert.setSql(q("INSERT INTO NUMEROS (ID, N) VALUES (1, :N)"));
    insert.paramByName(q("N")).setValue(n);
    insert.execSql();
    const Value back = valueOf(q("SELECT N FROM NUMEROS WHERE ID = 1"));
    ASSERT_TRUE(back.isDecimal());
    EXPECT_EQ(back, n);
    EXPECT_EQ(valueOf(q("SELECT COUNT(*) FROM NUMEROS WHERE N = :N"), {{"N", n}}).asInteger(), 1);
    EXPECT_EQ(valueOf(q("SELECT COUNT(*) FROM NUMEROS WHERE N = :N"), {{"N", nextOne}}).asInteger(), 0);
    EXPECT_EQ(digitsOf(valueOf(q("SELECT N * 10 FROM NUMEROS WHERE ID = 1"))), q("1234567890123456789012345678901"));
}

TEST(PostgresConnectionParams, PasswordIsKeptApartFromTheServerName)
{
    struct Case {
        const char* uri;
        const char* fallback;
        const char* server;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"postgresql://VENDEDOR:s%40gr3do@db.planta/korvo", "", "postgresql://VENDEDOR@db.planta/korvo", "VENDEDOR",
         "s@gr3do"},
        {"postgresql://KORVO@/korvo?host=/run/pg", "OUTRO", "postgresql://KORVO@/korvo?host=/run/pg", "KORVO", ""},
        {"postgres:///korvo?host=/run/pg", "SUPERVISOR", "postgres:///korvo?host=/run/pg", "SUPERVISOR", ""},
        // A password given as an option leaves as well, wherever it stands among them.
        {"postgresql://KORVO@/korvo?host=/run/pg&password=s3gr3do", "", "postgresql://KORVO@/korvo?host=/run/pg",
         "KORVO", "s3gr3do"},
        {"postgresql://?password=s%26gr3do&host=/run/pg", "KORVO", "postgresql://?host=/run/pg", "KORVO", "s&gr3do"},
        {"postgresql:///korvo?password=s3gr3do", "", "postgresql:///korvo", "", "s3gr3do"},
        // libpq reads the login up to the first '@' before any '/': a '?' belongs to the password.
        {"postgresql://KORVO:s3?gr3do@db.planta/korvo", "", "postgresql://KORVO@db.planta/korvo", "KORVO", "s3?gr3do"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        const ParamList p = platform::db::postgres::connectionParams(q(c.uri), q(c.fallback));
        EXPECT_EQ(p.value(q("DRIVER")), q("POSTGRES"));
        EXPECT_EQ(p.value(q("SERVER NAME")), q(c.server));
        EXPECT_EQ(p.value(q("USER NAME")), q(c.user));
        EXPECT_EQ(p.value(q("PASSWORD")), q(c.password));
    }
}

// libpq quotes parts of a connection string it cannot read, or takes a password with a raw
// '/' for a port: whatever the road, the text of a failed connection never holds the password.
TEST(PostgresConnectionErrors, NoMessageRepeatsThePassword)
{
    struct Case {
        const char* target;
        bool throughTarget;  // read as a tool's --db (else given as SERVER NAME as it stands)
        const char* password;
    };
    const Case cases[] = {
        {"postgresql://?password=Sekr3tA&host=/nowhere", true, "Sekr3tA"},
        {"postgresql://?password=Sekr3tA&host=/nowhere", false, "Sekr3tA"},
        {"postgresql://KORVO@/plant?host=/nowhere&password=Sek%zzR3tB", false, "Sek%zzR3tB"},
        {"postgresql://KORVO:Sek%zzR3tC@/plant?host=/nowhere&bogus=1", false, "Sek%zzR3tC"},
        {"postgresql://KORVO:Sekr3tD/parte@/plant?host=/nowhere", true, "Sekr3tD"},
        {"postgresql://KORVO:Sekr3tD/parte@/plant?host=/nowhere", false, "Sekr3tD"},
        {"host=/nowhere password=Sekr3tE bogus=1", false, "Sekr3tE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ParamList params;
        if (c.throughTarget) {
            params = platform::db::targetParams(q(c.target));
        } else {
            params.set(q("DRIVER"), q("POSTGRES"));
            params.set(q("SERVER NAME"), q(c.target));
        }
        try {
            PostgresConnection conn(params);
            ADD_FAILURE() << "connected";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Connection);
            EXPECT_TRUE(e.message().startsWith(q("Não foi possível conectar ao servidor PostgreSQL: ")))
                << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(q(c.password))) << e.message().toStdString();
            EXPECT_FALSE(e.userText().contains(q(c.password))) << e.userText().toStdString();
        }
    }
}

// A server that stops under an open connection and starts again (a cluster of this test's
// own, since the run's shared one serves the tests beside it).
class PostgresServerGone : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVO_REQUIRE_OWN_CLUSTER(cluster_);
        ParamList p;
        p.set(q("DRIVER"), q("POSTGRES"));
        p.set(q("SERVER NAME"), cluster_.uri());
        conn_ = std::make_unique<PostgresConnection>(p);
    }

    // The failure of `sql` on the connection (ADD_FAILURE when it ran).
    Error failureOf(const QString& sql)
    {
        try {
            (void)rowsOf(*conn_, sql);
        } catch (const Error& e) {
            return e;
        }
        ADD_FAILURE() << "ran: " << sql.toStdString();
        return Error(ErrorCode::General, {});
    }

    korvo_test::OwnCluster cluster_;
    std::unique_ptr<PostgresConnection> conn_;
};

TEST_F(PostgresServerGone, ThePortugueseTextThenAFreshSessionPreparedAsKept)
{
    const QString company = q("SELECT set_config('korvo.empresa', $1, false)");
    conn_->execute(company, {Value::text(q("3"))});
    conn_->keepSessionStatement(company, {Value::text(q("3"))});
    conn_->execute(company, {Value::text(q("7"))});
    conn_->keepSessionStatement(company, {Value::text(q("7"))});  // kept again: its last values
    conn_->execute(q("SELECT set_config('korvo.avulso', 'x', false)"), {});
    const Value before = rowsOf(*conn_, q("SELECT pg_backend_pid()")).at(0);

    cluster_.halt();
    // The statement that meets the lost connection, then one while the server is still away.
    for (const char* when : {"lost", "still away"}) {
        SCOPED_TRACE(when);
        const Error e = failureOf(q("SELECT 1"));
        EXPECT_EQ(e.code(), ErrorCode::Connection);
        EXPECT_EQ(e.userText(), unreachableServerText());
        EXPECT_NE(e.message(), e.userText()) << "libpq's words stay as the detail";
        EXPECT_FALSE(e.message().contains(cluster_.password())) << e.message().toStdString();
    }

    cluster_.resume();
    const auto row = rowsOf(
        *conn_, q("SELECT current_setting('korvo.empresa'), current_setting('korvo.avulso', true), pg_backend_pid()"));
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0].asString(), q("7")) << "the kept statement ran again with its last values";
    EXPECT_TRUE(row[1].isNull() || row[1].asString().isEmpty()) << "a fresh session, not the old one";
    EXPECT_NE(row[2].asInteger(), before.asInteger());
    EXPECT_EQ(conn_->userName(), q("KORVO_ADMIN"));
}

TEST_F(PostgresServerGone, AnOpenTransactionIsNeverReplacedSilently)
{
    conn_->executeScript(q("BEGIN; CREATE TEMPORARY TABLE pendente (x int); INSERT INTO pendente VALUES (1)"));
    cluster_.halt();
    cluster_.resume();

    // Lost with its changes: said so, and said again until the caller ends the transaction.
    for (const char* when : {"lost", "before rollback"}) {
        SCOPED_TRACE(when);
        const Error e = failureOf(q("SELECT 1"));
        EXPECT_EQ(e.code(), ErrorCode::Connection);
        EXPECT_EQ(e.userText(), lostTransactionText());
    }
    EXPECT_THROW(conn_->commit(), Error);
    conn_->rollback();
    EXPECT_EQ(rowsOf(*conn_, q("SELECT to_regclass('pendente') IS NULL")).at(0).asInteger(), 1);
}

}  // namespace
