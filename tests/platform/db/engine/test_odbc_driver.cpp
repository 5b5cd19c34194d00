// The ODBC driver: its markers and connection strings on their own, then against the test
// PostgreSQL server through the server's own ODBC driver (a DSN-less connection string that
// names the driver library, so nothing is registered on the machine): typed values in and
// out in both dialects, the statement cache, transactions, and how failures reach the user.

#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/odbc/markers.h"
#include "platform/db/odbc/odbc_driver.h"
#include "platform/db/postgres/oracle_runtime.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "tests/support/driver_rows.h"
#include "tests/support/postgres_server.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

namespace {

using namespace platform::db;
using platform::db::odbc::OdbcConnection;

// The literals hold accented Portuguese text encoded as UTF-8. Decoding them otherwise would
// garble the statements sent and the messages compared.
QString q(const char* s) { return QString::fromUtf8(s); }

// ---- markers ---------------------------------------------------------------------------------

TEST(OdbcMarkers, OracleNamesBecomePositionsOfTheirFirstAppearance)
{
    // index has one entry for each ? in out: the zero-based position, in the caller's value list,
    // of the value that marker takes.
    struct Case {
        const char* in;
        const char* out;
        std::vector<int> index;
    };
    // In the first case :a is value 0 and :b value 1, so three markers draw on two values: {0, 1,
    // 0}. Names ignore case, so :Empresa and :EMPRESA share value 1, and :1 is a name like the
    // others. The := of an assignment is no parameter, nor is a colon inside a literal, a quoted
    // identifier or a comment.
    const Case cases[] = {
        {"select :a, :b, :a from dual", "select ?, ?, ? from dual", {0, 1, 0}},
        {"select * from t where x = :1 and y = :Empresa and z = :EMPRESA",
         "select * from t where x = ? and y = ? and z = ?",
         {0, 1, 1}},
        {"select ':a', \":b\" from t -- :c\n where d = :d /* :e */",
         "select ':a', \":b\" from t -- :c\n where d = ? /* :e */",
         {0}},
        {"BEGIN x := :v; KORVO.PKG_KORVO.SET_EMPRESA(:empresa); END;",
         "BEGIN x := ?; KORVO.PKG_KORVO.SET_EMPRESA(?); END;",
         {0, 1}},
        {"select 'it''s :x' from dual", "select 'it''s :x' from dual", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const auto m = odbc::markOracle(q(c.in));
        EXPECT_EQ(m.sql, q(c.out));
        // The highest index plus one is the number of distinct names: {0, 1, 0} gives 2. The empty
        // list is handled apart because max_element would return the end iterator, which must not
        // be dereferenced.
        EXPECT_EQ(m.valueIndex, c.index);
        // The values come in the order the engine lists the statement's names.
        const int distinct = c.index.empty() ? 0 : *std::max_element(c.index.begin(), c.index.end()) + 1;
        EXPECT_EQ(sql::parameterNames(q(c.in)).size(), distinct);
    }
}

// Unlike Oracle names, the number itself picks the value, whatever the order of appearance: $n
// becomes index n - 1, so a lone $12 gives 11.
TEST(OdbcMarkers, PostgresNumbersBecomePositionsOutsideLiteralsAndComments)
{
    struct Case {
        const char* in;
        const char* out;
        std::vector<int> index;
    };
    const Case cases[] = {
        {"SELECT $1, $2, $1", "SELECT ?, ?, ?", {0, 1, 0}},
        {"SELECT $12::text", "SELECT ?::text", {11}},
        {"SELECT '$1', \"$2\", E'\\'$3', $$ $4 $$, $f$ $5 $f$ -- $6\n, /* /* $7 */ $8 */ $9",
         "SELECT '$1', \"$2\", E'\\'$3', $$ $4 $$, $f$ $5 $f$ -- $6\n, /* /* $7 */ $8 */ ?",
         {8}},
        {"SELECT a$1 FROM t WHERE x = $1", "SELECT a$1 FROM t WHERE x = ?", {0}},
        {"SELECT 'it''s $1', $2", "SELECT 'it''s $1', ?", {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const auto m = odbc::markPostgres(q(c.in));
        EXPECT_EQ(m.sql, q(c.out));
        EXPECT_EQ(m.valueIndex, c.index);
    }
}

// ---- parameters --------------------------------------------------------------------------------

TEST(OdbcParams, ConnectionStringFromTheParameterList)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> params;
        const char* expected;
    };
    // Braces keep the semicolon of a password from ending the value, and a closing brace inside is
    // doubled: s3gr;do} becomes {s3gr;do}}}. A SERVER NAME already written as a connection string
    // passes through as it is. CONNECTION STRING wins over SERVER NAME but still gets the user
    // appended, and a blank server name gives an empty string.
    const Case cases[] = {
        {{{"SERVER NAME", "PLANTA"}, {"USER NAME", "EXPEDICAO"}, {"PASSWORD", "s3gr;do}"}},
         "DSN=PLANTA;UID=EXPEDICAO;PWD={s3gr;do}}};"},
        {{{"SERVER NAME", "DSN=PLANTA;Trace=No"}}, "DSN=PLANTA;Trace=No;"},
        {{{"CONNECTION STRING", "DRIVER=/x/psqlodbcw.so;Database=k;"},
          {"SERVER NAME", "ignorado"},
          {"USER NAME", "KORVO"}},
         "DRIVER=/x/psqlodbcw.so;Database=k;UID=KORVO;"},
        {{{"SERVER NAME", " "}}, ""},
    };
    for (const Case& c : cases) {
        ParamList p;
        for (const auto& [k, v] : c.params)
            p.set(q(k), q(v));
        EXPECT_EQ(odbc::connectionString(p), q(c.expected));
    }
}

TEST(OdbcParams, PasswordsAreMaskedInAnyText)
{
    // Masking works in two ways: by key, for PWD and Password in either case, and by finding the
    // known password in free text. In the second case the value is not the password passed in, so
    // the key alone hides it, and the mask must run past the semicolon and the doubled brace to
    // the closing one.
    const std::pair<const char*, const char*> cases[] = {
        {"DSN=P;UID=K;PWD=abc123;X=1", "DSN=P;UID=K;PWD=***;X=1"},
        {"DSN=P;pwd = {a;b}}c};UID=K", "DSN=P;pwd = ***;UID=K"},
        {"Password=abc123", "Password=***"},
        {"falhou para a senha abc123 do usuário", "falhou para a senha *** do usuário"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(odbc::withoutPassword(q(in), q("abc123")), q(out)) << in;
}

TEST(OdbcParams, DialectByName)
{
    // An empty name means Oracle; case and surrounding blanks do not matter. An unknown name is an
    // error rather than a fall back to that default.
    EXPECT_EQ(odbc::dialectOf(QString()), sql::Dialect::Oracle);
    EXPECT_EQ(odbc::dialectOf(q("ORACLE")), sql::Dialect::Oracle);
    EXPECT_EQ(odbc::dialectOf(q(" PostgreSQL ")), sql::Dialect::PostgreSQL);
    for (const char* bad : {"sqlite", "mysql"}) {
        try {
            odbc::dialectOf(q(bad));
            // Reached just when no exception was thrown; without it an accepted name would pass
            // unnoticed.
            ADD_FAILURE() << bad << " accepted";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Connection);
            EXPECT_TRUE(e.userText().contains(q("dialeto"), Qt::CaseInsensitive)) << e.userText().toStdString();
        }
    }
}

// ---- against the server ------------------------------------------------------------------------

using korvo_test::rowsOf;

// Gives the tests a database on the PostgreSQL server and the password for it. The password is
// kept apart because some tests log in to a further database with it, and others look for it in
// error texts, where it must not appear.
class OdbcServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVO_REQUIRE_POSTGRES_ODBC();
        db_ = std::make_unique<korvo_test::PostgresDatabase>();
        password_ = db_->runPassword();
    }
    // Builds a new list on each call, so a test may alter its copy to change the mode or break a
    // setting without affecting other connections.
    ParamList params(const char* dialect = "postgresql") const
    {
        ParamList p = db_->odbcParamsAs(q("korvo_admin"), password_);
        p.set(q("DIALECT"), q(dialect));
        return p;
    }
    std::unique_ptr<korvo_test::PostgresDatabase> db_;
    QString password_;
};

TEST_F(OdbcServerTest, ValuesTravelWithTheirTypes)
{
    OdbcConnection c(params());
    EXPECT_EQ(c.serverProduct(), q("PostgreSQL"));
    // The login was korvo_admin: the connection reports the user in upper case.
    EXPECT_EQ(c.userName(), q("KORVO_ADMIN"));
    struct Case {
        const char* name;
        Value in;
        const char* serverType;
    };
    // Values chosen to expose a lossy path. 9007199254740993 is 2^53 + 1, which a double cannot
    // hold, and 0.1 + 0.2 needs 17 significant digits. The 5000 accented letters take 10000 bytes
    // in UTF-8. The blob starts with a zero byte, hence its explicit length of 6, and the decimal
    // has 33 digits. A null serverType means that the server's type is not checked.
    const Case cases[] = {
        {"integer", Value::integer(9007199254740993LL), "bigint"},
        {"float", Value::number(0.1 + 0.2), "double precision"},
        {"negative float", Value::number(-1234.5678), "double precision"},
        {"text with accents", Value::text(q("CONFERÊNCIA 'aspas' \\ barra çãõ")), nullptr},
        {"long text", Value::text(QString(5000, QChar(u'é'))), nullptr},
        {"date-time as days", Value::dateTime(45366.75), "double precision"},
        {"blob", Value::blob(QByteArray("\x00\x01\xff BM", 6)), "bytea"},
        {"decimal", Value::exactNumber("-123456789012345678901234567890.125"), "numeric"},
    };
    for (const Case& c0 : cases) {
        SCOPED_TRACE(c0.name);
        // Date-times travel as a count of days in a double precision, so the reply looks like any
        // float; the hint is what turns it back into a date-time.
        const FieldType hint = c0.in.isDateTime() ? FieldType::DateTime : FieldType::Unknown;
        const auto rows = rowsOf(c, q("SELECT $1, pg_typeof($1)::text"), {c0.in},
                                 {{q("V"), hint}, {q("T"), FieldType::String}});
        // One row of two columns comes back as a flat list: first the value, then the name of the
        // type the server saw for the parameter.
        ASSERT_EQ(rows.size(), 2u);
        if (c0.serverType) {
            EXPECT_EQ(rows[1].asString(), q(c0.serverType));
        }
        const Value& out = rows[0];
        // The kind is asserted before the value, so an integer that came back as text or float
        // fails even if it would convert to the same number.
        if (c0.in.isInteger()) {
            ASSERT_TRUE(out.isInteger());
            EXPECT_EQ(out.asInteger(), c0.in.asInteger());
        } else if (c0.in.isDateTime()) {
            ASSERT_TRUE(out.isDateTime());
            EXPECT_EQ(out.asDays(), c0.in.asDays());
        } else if (c0.in.isFloat()) {
            ASSERT_TRUE(out.isFloat());
            EXPECT_EQ(out.asFloat(), c0.in.asFloat());  // exact: doubles round-trip in full
        } else if (c0.in.isDecimal()) {
            ASSERT_TRUE(out.isDecimal());
            EXPECT_EQ(out, c0.in);  // every digit, both ways
        } else if (c0.in.isBlob()) {
            ASSERT_TRUE(out.isBlob());
            EXPECT_EQ(out.asBlob(), c0.in.asBlob());
        } else {
            ASSERT_TRUE(out.isText());
            EXPECT_EQ(out.asString(), c0.in.asString());
        }
    }
    // NULL and Oracle's empty text both arrive as NULL: typed by their place when it tells,
    // else sent again as text.
    const auto nulls = rowsOf(c, q("SELECT $1::text IS NULL, $2 IS NULL"), {Value::text(QString()), Value()},
                              {{q("A"), FieldType::Integer}, {q("B"), FieldType::Integer}});
    ASSERT_EQ(nulls.size(), 2u);
    // IS NULL yields a boolean, which the Integer hint brings back as 1 for true.
    EXPECT_EQ(nulls[0].asInteger(), 1);
    EXPECT_EQ(nulls[1].asInteger(), 1);
    // Here the place tells the type: beside the integer 1 the server takes the untyped parameter
    // as an integer too. The sum is null, yet its type is reported as integer.
    const auto placed = rowsOf(c, q("SELECT $1 + 1, pg_typeof($1 + 1)::text"), {Value()});
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_TRUE(placed[0].isNull());
    EXPECT_EQ(placed[1].asString(), q("integer"));
}

// The module's own statements through the engine's queries: unchanged for a server that
// speaks the statements' SQL ("oracle"), translated for the PostgreSQL plant's tables.
TEST_F(OdbcServerTest, TypedBindsRoundTripThroughQueries)
{
    // One way through the driver: the dialect and the matching table and statements. Both selects
    // return their columns in the same order, so the checks below serve for both.
    struct Road {
        const char* dialect;
        const char* create;  // run on the server beforehand
        const char* insert;
        const char* select;
    };
    // Under "oracle" the text goes unchanged, so plain lower-case names and PostgreSQL's own types
    // are used. Under "postgresql" the statements are translated, and the table must have the
    // quoted upper-case names and the ora_date type that the translated SQL expects.
    const Road roads[] = {
        {"oracle", "CREATE TABLE rt (t varchar(100), n numeric(14,4), d timestamp, z varchar(10), i bigint)",
         "INSERT INTO rt (t, n, d, z, i) VALUES (:t, :n, :d, :z, :i)",
         "SELECT t, n, d, z, i, n * 2 AS dobro FROM rt WHERE t = :t"},
        {"postgresql",
         "CREATE SCHEMA \"KORVO\"; "
         "CREATE TABLE \"KORVO\".\"RT\" (\"T\" varchar(100), \"N\" double precision, \"D\" ora_date, \"Z\" varchar(10), \"I\" bigint)",
         "INSERT INTO KORVO.RT (T, N, D, Z, I) VALUES (:t, :n, :d, :z, :i)",
         "SELECT T, N, D, Z, I, N * 2 AS DOBRO FROM KORVO.RT WHERE T = :t"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.dialect);
        korvo_test::PostgresDatabase fresh;
        {
            // The runtime is installed before the script runs because the second table uses its
            // ora_date type. The block closes this connection before the ODBC one is opened.
            postgres::PostgresConnection admin(fresh.params());
            postgres::installOracleRuntime(admin);
            admin.executeScript(q(road.create));
        }
        ParamList p = fresh.odbcParamsAs(q("korvo_admin"), password_);
        p.set(q("DIALECT"), q(road.dialect));
        // A session of its own holds the alias Data_Base here, apart from the default session; the
        // queries must be given the same session to find it.
        Session session(q("odbc_roundtrip"));
        Database db(q("Data_Base"), session);
        db.setParams(p);

        const QString text = q("Conferência de Expedição: açúcar, pão, ñ");
        const QDateTime when(QDate(2024, 3, 15), QTime(10, 20, 30));
        Query ins(q("Data_Base"), &session);
        ins.setSql(q(road.insert));
        ins.paramByName(q("t")).setString(text);
        ins.paramByName(q("n")).setFloat(1234.5678);
        ins.paramByName(q("d")).setDateTime(when);
        ins.paramByName(q("z")).setNull();
        ins.paramByName(q("i")).setInteger(-42);
        ins.execSql();
        EXPECT_EQ(ins.rowsAffected(), 1);

        Query sel(q("Data_Base"), &session);
        sel.setSql(q(road.select));
        sel.paramByName(q("t")).setString(text);
        sel.open();
        ASSERT_EQ(sel.recordCount(), 1);
        EXPECT_EQ(sel.field(0).asString(), text);
        // 1234.5678 has four decimals, so numeric(14,4) keeps it whole on the first road, while
        // the second stores a double. Twice that is 2469.1356, the computed column at index 5.
        EXPECT_DOUBLE_EQ(sel.field(1).asFloat(), 1234.5678);
        EXPECT_DOUBLE_EQ(sel.field(5).asFloat(), 2469.1356);
        EXPECT_EQ(sel.field(2).dataType(), FieldType::DateTime);
        EXPECT_EQ(sel.field(2).asDateTime(), when);
        EXPECT_TRUE(sel.field(3).isNull());
        EXPECT_EQ(sel.field(4).asInteger(), -42);
        sel.close();
        db.close();
    }
}

// Both roads to the plant answer the translator from the same catalog: the same columns,
// types and blank padding, the same function types, and the same key, so that a
// translation made on one is found again on the other.
TEST_F(OdbcServerTest, BothRoadsReadOneCatalog)
{
    {
        postgres::PostgresConnection admin(db_->params());
        postgres::installOracleRuntime(admin);
        admin.executeScript(
            q("CREATE SCHEMA \"KORVO\"; "
              "CREATE TABLE \"KORVO\".\"CAT\" (\"N\" bigint, \"C\" char(3), \"V\" varchar(9), \"D\" ora_date, "
              "\"F\" double precision, \"B\" bytea, \"X\" int, \"\"\"Q\" text); "
              "CREATE TABLE \"KORVO\".\"EMPTY\" (); "
              "CREATE FUNCTION \"KORVO.PKG.DIA\"() RETURNS ora_date LANGUAGE sql AS 'SELECT 1::ora_date'"));
    }
    // The same database reached twice: once through ODBC, once directly through libpq.
    OdbcConnection odbc(params());
    postgres::PostgresConnection libpq(db_->params());
    const sql::Catalog& a = odbc.catalog();
    const sql::Catalog& b = libpq.catalog();

    const auto columns = a.columns(q("KORVO"), q("CAT"));
    ASSERT_TRUE(columns.has_value());
    std::vector<std::tuple<QString, FieldType, bool>> got;
    for (const sql::CatalogColumn& c : *columns)
        got.emplace_back(c.name, c.type, c.blankPadded);
    // Of the text columns just char(3) is blank-padded, and int counts as Integer as bigint does.
    // The last name begins with a real quote character, written doubled in the script, so it shows
    // whether names are unquoted properly.
    const std::vector<std::tuple<QString, FieldType, bool>> expected = {
        {q("N"), FieldType::Integer, false},  {q("C"), FieldType::String, true},    {q("V"), FieldType::String, false},
        {q("D"), FieldType::DateTime, false}, {q("F"), FieldType::Float, false},    {q("B"), FieldType::Blob, false},
        {q("X"), FieldType::Integer, false},  {q("\"Q"), FieldType::String, false},
    };
    EXPECT_EQ(got, expected);
    const auto other = b.columns(q("KORVO"), q("CAT"));
    ASSERT_TRUE(other.has_value());
    ASSERT_EQ(other->size(), columns->size());
    for (std::size_t i = 0; i < columns->size(); ++i) {
        EXPECT_EQ((*other)[i].name, (*columns)[i].name);
        EXPECT_EQ((*other)[i].type, (*columns)[i].type);
        EXPECT_EQ((*other)[i].blankPadded, (*columns)[i].blankPadded);
    }
    // A table without columns gives an empty list and a missing table gives no list, and the two
    // must stay distinguishable. An unknown function gives Unknown rather than an error. In
    // physicalName() a quote inside a name is doubled, so A"B becomes "A""B".
    for (const sql::Catalog* c : {&a, &b}) {
        const auto empty = c->columns(q("KORVO"), q("EMPTY"));
        ASSERT_TRUE(empty.has_value()) << "a table without columns exists";
        EXPECT_TRUE(empty->empty());
        EXPECT_FALSE(c->columns(q("KORVO"), q("NAO_EXISTE")).has_value());
        EXPECT_EQ(c->functionType(q("KORVO.PKG.DIA")), FieldType::DateTime);
        EXPECT_EQ(c->functionType(q("KORVO.PKG.NAO_EXISTE")), FieldType::Unknown);
        EXPECT_EQ(c->physicalName(q("KORVO"), q("A\"B")), q("\"KORVO\".\"A\"\"B\""));
    }
    // Checked before the comparison because two empty keys would be equal as well.
    ASSERT_FALSE(odbc.catalogKey().isEmpty());
    EXPECT_EQ(odbc.catalogKey(), libpq.catalogKey());

    // An Oracle server is not asked: its statements are not translated.
    OdbcConnection oracle(params("oracle"));
    EXPECT_FALSE(oracle.catalog().columns(q("KORVO"), q("CAT")).has_value());
    EXPECT_TRUE(oracle.catalogKey().isEmpty());
}

TEST_F(OdbcServerTest, StatementsArePreparedOncePerTextAndTypes)
{
    OdbcConnection c(params());
    c.invalidateCatalog();
    // The same text is used throughout so that the parameter types alone decide whether a prepared
    // statement is reused: the integers 1 and 2 share one, and the text 'x' needs another.
    const QString sql = q("SELECT $1");
    rowsOf(c, sql, {Value::integer(1)});
    rowsOf(c, sql, {Value::integer(2)});
    EXPECT_EQ(c.preparedCount(), 1);
    rowsOf(c, sql, {Value::text(q("x"))});  // another type: another statement
    EXPECT_EQ(c.preparedCount(), 2);

    // The same statement twice at once: the second cursor gets a statement of its own.
    auto first = c.query(sql, {Value::integer(7)}, {});
    // The cached statement is still busy with the first cursor. Reading the second one first, and
    // getting 8 and then 7, shows that neither cursor disturbs the other's result.
    auto second = c.query(sql, {Value::integer(8)}, {});
    std::vector<Value> row;
    ASSERT_TRUE(second->fetch(row));
    EXPECT_EQ(row.at(0).asInteger(), 8);
    ASSERT_TRUE(first->fetch(row));
    EXPECT_EQ(row.at(0).asInteger(), 7);
    first.reset();
    second.reset();
    // The extra statement is gone with its cursor: what remains is one for the integer and one for
    // the text.
    EXPECT_EQ(c.preparedCount(), 2);

    // The number is put into the text itself, so each round makes a different statement. A hundred
    // of them overrun the cache, which settles at 64.
    for (int i = 0; i < 100; ++i)
        rowsOf(c, q("SELECT %1 + $1").arg(i), {Value::integer(i)});
    EXPECT_EQ(c.preparedCount(), 64);  // the oldest are freed
}

TEST_F(OdbcServerTest, TransactionsFollowThePassThroughMode)
{
    {
        postgres::PostgresConnection admin(db_->params());
        admin.executeScript(q("CREATE TABLE tx (n int)"));
    }
    // A separate connection, because one that changes the table would see its own uncommitted
    // rows. It runs with automatic commit, so its counts are not held inside one long transaction.
    OdbcConnection observer(params());
    auto count = [&] { return rowsOf(observer, q("SELECT count(*) FROM tx")).at(0).asInteger(); };

    OdbcConnection automatic(params());
    EXPECT_TRUE(automatic.autoCommit());
    automatic.execute(q("INSERT INTO tx VALUES ($1)"), {Value::integer(1)});
    EXPECT_EQ(count(), 1);

    ParamList manual = params();
    manual.set(q("SQLPASSTHRU MODE"), q("SHARED NOAUTOCOMMIT"));
    {
        OdbcConnection c(manual);
        EXPECT_FALSE(c.autoCommit());
        // One value fills both places, which inserts two rows; execute() returns the number of
        // rows affected.
        EXPECT_EQ(c.execute(q("INSERT INTO tx VALUES ($1), ($1)"), {Value::integer(2)}), 2);
        // The observer still counts just the row committed automatically above.
        EXPECT_EQ(count(), 1) << "seen before the commit";
        c.rollback();
        // Asked on the same connection: after the rollback it no longer sees its own two rows, and
        // what is left is the committed one.
        EXPECT_EQ(rowsOf(c, q("SELECT count(*) FROM tx")).at(0).asInteger(), 1);
        c.execute(q("INSERT INTO tx VALUES ($1)"), {Value::integer(3)});
        c.commit();
        EXPECT_EQ(count(), 2);
        // Closed with work not committed, and a cursor still open: the work is dropped.
        c.execute(q("INSERT INTO tx VALUES ($1)"), {Value::integer(4)});
        auto open = c.query(q("SELECT n FROM tx"), {}, {});
    }
    EXPECT_EQ(count(), 2);
    // ... and the connection really went: only the observer and the autocommit one stay.
    long long sessions = 0;
    // The server may list a session for a moment after the client has gone, so the count is
    // polled, at most 100 times with 20 ms between tries, about two seconds in all.
    for (int i = 0; i < 100; ++i) {
        sessions = rowsOf(observer, q("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"))
                       .at(0)
                       .asInteger();
        if (sessions == 2)
            break;
        QThread::msleep(20);
    }
    EXPECT_EQ(sessions, 2);
}

TEST_F(OdbcServerTest, ACursorOutlivingItsConnectionFailsCleanly)
{
    // Declared outside the block so that the connection is destroyed first and the cursor is left
    // without it.
    std::unique_ptr<Cursor> cursor;
    {
        OdbcConnection c(params());
        cursor = c.query(q("SELECT generate_series(1, 3)"), {}, {});
        std::vector<Value> row;
        // A first successful read proves that the cursor worked. Two of the three rows are still
        // due, so the later failure comes from the closed connection and not from the end of the
        // rows.
        ASSERT_TRUE(cursor->fetch(row));
    }
    std::vector<Value> row;
    try {
        cursor->fetch(row);
        ADD_FAILURE() << "read after the connection closed";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::Connection);
    }
    // Releasing the orphaned cursor must also work without its connection.
    cursor.reset();
}

TEST_F(OdbcServerTest, ServerFailuresReachTheUserInPortugueseWithTheDiagnostic)
{
    {
        postgres::PostgresConnection admin(db_->params());
        admin.executeScript(q("CREATE FUNCTION falha() RETURNS int LANGUAGE plpgsql AS "
                              "$$BEGIN RAISE EXCEPTION 'ORA-20001: Pedido já faturado'; END$$"));
    }
    OdbcConnection c(params());
    // An expected failure seen from both sides: userText is compared whole, while sqlState and
    // serverWords just have to occur in the technical message.
    struct Case {
        const char* sql;
        ErrorCode code;
        const char* userText;     // exactly
        const char* sqlState;     // in the technical text
        const char* serverWords;  // in the technical text
    };
    // A message raised by the database's own code, here with an ORA-20001 prefix, reaches the user
    // word for word. The other two give a general Portuguese sentence and leave the server's
    // English words to the technical text. SQLSTATE 42601 becomes SqlSyntax, while 42P01, a
    // missing table, stays Server.
    const Case cases[] = {
        {"SELECT falha()", ErrorCode::Server, "ORA-20001: Pedido já faturado", "P0001",
         "ORA-20001: Pedido já faturado"},
        {"SELECT * FROM nao_existe", ErrorCode::Server,
         "O banco de dados recusou a operação. Os detalhes estão nas informações técnicas.", "42P01",
         "relation \"nao_existe\" does not exist"},
        {"SELEC 1", ErrorCode::SqlSyntax,
         "O banco de dados não entendeu a instrução SQL. Os detalhes estão nas informações técnicas.", "42601",
         "syntax error"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        try {
            rowsOf(c, q(k.sql));
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), k.code);
            EXPECT_EQ(e.userText(), q(k.userText));
            EXPECT_TRUE(e.message().contains(q("SQLSTATE %1, código nativo").arg(q(k.sqlState))))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(q(k.serverWords))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(password_));
        }
    }
    // The connection stays usable after a failure.
    EXPECT_EQ(rowsOf(c, q("SELECT 1")).at(0).asInteger(), 1);
}

TEST_F(OdbcServerTest, BadConnectionsFailClearlyWithoutThePassword)
{
    const QString driver = korvo_test::postgresOdbcDriver();
    struct Case {
        const char* name;
        // Alters a working parameter list, so each case fails for the one setting it changes.
        std::function<void(ParamList&)> change;
        const char* userText;  // the start of it
    };
    // The first three replace the connection string itself; the last two leave it intact and spoil
    // the password or the dialect. All are reported as Connection, so the start of the user text
    // is what tells them apart.
    const Case cases[] = {
        {"no data source", [](ParamList& p) { p.set(q("CONNECTION STRING"), QString()); },
         "Informe a fonte de dados ODBC"},
        {"unknown DSN", [](ParamList& p) { p.set(q("CONNECTION STRING"), q("DSN=KORVO_NAO_EXISTE")); },
         "Não foi possível conectar ao banco de dados pelo ODBC: a fonte de dados (DSN) não foi encontrada"},
        {"driver library missing",
         [](ParamList& p) { p.set(q("CONNECTION STRING"), q("DRIVER=/nao/existe/libodbc_korvo.so;Database=x")); },
         "Não foi possível conectar ao banco de dados pelo ODBC: o driver ODBC indicado não pôde ser carregado"},
        {"wrong password", [](ParamList& p) { p.set(q("PASSWORD"), q("senha-errada-123")); },
         "Não foi possível conectar ao banco de dados pelo ODBC"},
        {"unknown dialect", [](ParamList& p) { p.set(q("DIALECT"), q("db2")); }, "Dialeto SQL desconhecido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParamList p = params();
        c.change(p);
        try {
            OdbcConnection conn(p);
            ADD_FAILURE() << "connected";
        } catch (const Error& e) {
            EXPECT_EQ(e.code(), ErrorCode::Connection);
            // Just the beginning is compared, which leaves room for further detail after it.
            EXPECT_TRUE(e.userText().startsWith(q(c.userText))) << e.userText().toStdString() << "\n"
                                                                << e.message().toStdString();
            // Read from the altered list, so in the wrong-password case the text searched for is
            // the password really sent, not the valid one.
            const QString pw = p.value(q("PASSWORD"));
            EXPECT_FALSE(e.message().contains(pw)) << "the password leaked: " << e.message().toStdString();
            EXPECT_FALSE(e.userText().contains(pw));
        }
    }
    // Through the engine, as the module opens its own connection.
    Session session(q("odbc_bad"));
    ParamList p = params();
    p.set(q("CONNECTION STRING"), q("DSN=KORVO_NAO_EXISTE"));
    // The session lets the driver's error through to its caller instead of returning a null
    // handle.
    EXPECT_THROW(session.openHandle(p), Error);
    // The driver can be found by its name in lower case, which shows that it is registered with
    // the engine.
    EXPECT_NE(findDriver(q("odbc")), nullptr);
}

}  // namespace
