// The function catalogue against what is really there: the functions each runtime registers
// on a live connection are the ones the catalogue says it registers, with the same arities;
// every runtime function the lowering names exists on both targets; every Oracle function
// the catalogue knows is run on both engines by the execution cases; and the runtimes'
// contract page says for every function what the catalogue says.

#include "translator_fixture.h"

#include "platform/db/postgres/oracle_runtime.h"
#include "platform/db/postgres/postgres_driver.h"
#include "platform/db/sql/function_catalogue.h"
#include "platform/db/sqlite/session_state.h"
#include "tests/support/postgres_server.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace platform::db::sql;

namespace {

QString describe(const QSet<QString>& s)
{
    QStringList l(s.begin(), s.end());
    l.sort();
    return l.join(QStringLiteral(", "));
}

// Arities as the SQLite registration shows them: "name/n" per accepted count, "name/*"
// for any count.
QSet<QString> sqliteArities(const RuntimeFunction& f, const QString& name)
{
    QSet<QString> out;
    if (f.maxArgs == kVariadic) {
        out.insert(name + QStringLiteral("/*"));
        return out;
    }
    for (int n = f.minArgs; n <= f.maxArgs; ++n)
        out.insert(name + u'/' + QString::number(n));
    return out;
}

// Arities as the server's catalog shows them: "name/n" per overload, "name/n+" for a
// VARIADIC one taking n or more.
QSet<QString> postgresArities(const RuntimeFunction& f)
{
    QSet<QString> out;
    const QString name = QString::fromLatin1(f.name);
    if (f.maxArgs == kVariadic) {
        out.insert(name + u'/' + QString::number(f.minArgs) + u'+');
        return out;
    }
    for (int n = f.minArgs; n <= f.maxArgs; ++n)
        out.insert(name + u'/' + QString::number(n));
    return out;
}

// The ora_* functions defined on an SQLite connection, as "name/narg".
QSet<QString> registeredOnSqlite(sqlite3* db, const char* pattern)
{
    QSet<QString> out;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QByteArrayLiteral("SELECT name, narg FROM pragma_function_list WHERE name LIKE '") + pattern
                           + QByteArrayLiteral("' ESCAPE '\\'");
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        const int narg = sqlite3_column_int(stmt, 1);
        out.insert(name + u'/' + (narg < 0 ? QStringLiteral("*") : QString::number(narg)));
    }
    sqlite3_finalize(stmt);
    return out;
}

class SqliteRuntime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        platform::db::sqlite::installOracleFunctions(db_, &state_);
    }
    void TearDown() override { sqlite3_close(db_); }

    sqlite3* db_ = nullptr;
    platform::db::sqlite::SessionState state_;
};

TEST_F(SqliteRuntime, RegistersExactlyTheCataloguesFunctions)
{
    QSet<QString> expected;
    for (const RuntimeFunction& f : runtimeFunctions())
        if (f.sqlite.how == Provision::Registered)
            expected.unite(sqliteArities(f, QString::fromLatin1(f.name)));
    const QSet<QString> registered = registeredOnSqlite(db_, "ora\\_%");
    EXPECT_EQ(describe(registered - expected), QString()) << "registered but not in the catalogue";
    EXPECT_EQ(describe(expected - registered), QString()) << "in the catalogue but not registered";
}

// The target's own functions the lowering calls exist in the SQLite library we link (math
// functions are a compile-time option there), under the spelling the catalogue gives.
TEST_F(SqliteRuntime, HasTheBuiltinsTheCatalogueCounts)
{
    const QSet<QString> all = registeredOnSqlite(db_, "%");
    for (const RuntimeFunction& f : runtimeFunctions()) {
        if (f.sqlite.how != Provision::Builtin)
            continue;
        const QString spelling = QString::fromLatin1(f.sqlite.builtin ? f.sqlite.builtin : f.name);
        const QSet<QString> wanted = sqliteArities(f, spelling);
        // A variadic builtin of the library accepts the catalogue's fixed counts as well.
        QSet<QString> missing;
        for (const QString& w : wanted)
            if (!all.contains(w) && !all.contains(spelling + QStringLiteral("/*")))
                missing.insert(w);
        EXPECT_TRUE(missing.isEmpty()) << f.name << " lacks " << describe(missing).toStdString();
    }
}

TEST(PostgresRuntime, InstallsExactlyTheCataloguesFunctions)
{
    KORVO_REQUIRE_POSTGRES();
    korvo_test::PostgresDatabase database;
    platform::db::postgres::PostgresConnection conn(database.params());
    platform::db::postgres::installOracleRuntime(conn);

    QSet<QString> expected;
    QHash<QString, QString> expectedResult;
    for (const RuntimeFunction& f : runtimeFunctions()) {
        const Provision how = f.postgres.how;
        if (how != Provision::Registered && how != Provision::Helper)
            continue;
        expected.unite(postgresArities(f));
        switch (f.result) {
        case ResultRule::Text: expectedResult.insert(QString::fromLatin1(f.name), QStringLiteral("text")); break;
        case ResultRule::Number:
        case ResultRule::Date:
            expectedResult.insert(QString::fromLatin1(f.name), QStringLiteral("double precision"));
            break;
        case ResultRule::LikeArguments:
            expectedResult.insert(QString::fromLatin1(f.name), QStringLiteral("anycompatible"));
            break;
        case ResultRule::Any: break;
        }
    }

    QSet<QString> installed;
    QStringList wrongResults;
    auto cur = conn.query(
        QStringLiteral("SELECT p.proname::text, p.pronargs::int, (p.provariadic <> 0)::int,\n"
                       "       format_type(p.prorettype, NULL),\n"
                       "       'numeric'::regtype = ANY(p.proargtypes) OR 'bigint'::regtype = ANY(p.proargtypes)\n"
                       "FROM pg_proc p\n"
                       "WHERE p.pronamespace = current_schema()::regnamespace AND p.proname LIKE 'ora\\_%'"),
        {}, {});
    std::vector<platform::db::Value> row;
    while (cur->fetch(row)) {
        const QString name = row[0].asString();
        const QString arity = QString::number(static_cast<int>(row[1].asInteger()))
                              + (row[2].asInteger() != 0 ? QStringLiteral("+") : QString());
        installed.insert(name + u'/' + arity);
        const QString result = row[3].asString();
        // An exact number stays one: an overload over numeric or bigint gives its kind, and
        // reading a text as a number gives numeric.
        const bool exact = row[4].asInteger() != 0 || name == QLatin1String("ora_to_number")
                           || name == QLatin1String("ora_to_number_model")
                           || name == QLatin1String("ora_invalid_number");
        if (exact && (result == QLatin1String("numeric") || result == QLatin1String("bigint"))
            && expectedResult.value(name) == QLatin1String("double precision"))
            continue;
        if (expectedResult.contains(name) && expectedResult.value(name) != result)
            wrongResults << name + QStringLiteral(" returns ") + result;
    }
    EXPECT_EQ(describe(installed - expected), QString()) << "installed but not in the catalogue";
    EXPECT_EQ(describe(expected - installed), QString()) << "in the catalogue but not installed";
    EXPECT_TRUE(wrongResults.isEmpty()) << wrongResults.join(u'\n').toStdString();
}

// Reports call the runtime per row: each SQL function of it is inlined by the planner, which
// it only is when declared no less volatile than its body and written as one SELECT without
// FROM. Left out: the two whose bodies need a sub-select, and the short forms of a PL/pgSQL
// function (what remains in the plan is the PL/pgSQL one).
TEST(PostgresRuntime, SqlFunctionsAreInlined)
{
    KORVO_REQUIRE_POSTGRES();
    korvo_test::PostgresDatabase database;
    platform::db::postgres::PostgresConnection conn(database.params());
    platform::db::postgres::installOracleRuntime(conn);
    conn.executeScript(QStringLiteral("CREATE TABLE probe(d double precision, t text, u text, e double precision)"));

    std::vector<platform::db::Value> row;
    QSet<QString> plpgsql;
    auto names = conn.query(
        QStringLiteral("SELECT DISTINCT p.proname::text FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang "
                       "WHERE l.lanname = 'plpgsql' AND p.proname LIKE 'ora\\_%'"),
        {}, {});
    while (names->fetch(row))
        plpgsql.insert(row[0].asString());

    // A call on the probe's columns (constants would be folded away before inlining shows).
    auto functions = conn.query(
        QStringLiteral(
            "SELECT p.proname::text, array_to_string(ARRAY(SELECT format_type(t, NULL) FROM unnest(p.proargtypes) t), ',') "
            "FROM pg_proc p JOIN pg_language l ON l.oid = p.prolang "
            "WHERE l.lanname = 'sql' AND p.proname LIKE 'ora\\_%' ORDER BY 1, 2"),
        {}, {});
    std::vector<std::pair<QString, QString>> calls;
    while (functions->fetch(row)) {
        const QString name = row[0].asString();
        if (plpgsql.contains(name) || name == QLatin1String("ora_greatest") || name == QLatin1String("ora_least"))
            continue;
        QStringList args;
        const QStringList types = row[1].asString().split(u',', Qt::SkipEmptyParts);
        for (int i = 0; i < types.size(); ++i) {
            const QString& type = types[i];
            if (type == QLatin1String("double precision"))
                args << QStringLiteral("d + %1").arg(i);
            else if (type == QLatin1String("text"))
                args << QStringLiteral("t || '%1'").arg(i);
            else if (type == QLatin1String("text[]"))
                args << QStringLiteral("t, u");
            else if (type.startsWith(QLatin1String("timestamp")))
                args << QStringLiteral("localtimestamp + d * interval '1 second'");
            else
                args << QStringLiteral("e");
        }
        calls.emplace_back(name, name + u'(' + args.join(QStringLiteral(", ")) + u')');
    }
    ASSERT_GT(calls.size(), 30u);
    QStringList notInlined;
    for (const auto& [name, call] : calls) {
        auto plan = conn.query(QStringLiteral("EXPLAIN (VERBOSE, COSTS OFF) SELECT %1 FROM probe").arg(call), {}, {});
        QString text;
        while (plan->fetch(row))
            text += row[0].asString() + u'\n';
        if (text.contains(name + u'('))
            notInlined << call;
    }
    EXPECT_TRUE(notInlined.isEmpty()) << notInlined.join(u'\n').toStdString();
}

// What the lowering may call is there on both targets, and takes the arguments each Oracle
// function hands it.
TEST(FunctionCatalogue, EveryLoweringTargetExistsOnBothTargets)
{
    const auto available = [](const RuntimeFunction& f, Dialect d) {
        const Provision how = f.in(d).how;
        return how == Provision::Registered || how == Provision::Builtin;
    };
    for (const OracleFunction& o : oracleFunctions()) {
        // TO_CHAR of a text has no format: its target takes the one-argument form only.
        const struct {
            const char* name;
            int minArgs, maxArgs;
        } targets[] = {{o.target, o.minArgs, o.maxArgs}, {o.onDate, o.minArgs, o.maxArgs}, {o.onText, 1, 1}};
        for (const auto& t : targets) {
            if (!t.name)
                continue;
            const RuntimeFunction* f = findRuntimeFunction(QString::fromLatin1(t.name));
            ASSERT_NE(f, nullptr) << o.name << " lowers to " << t.name << ", which is no runtime function";
            EXPECT_TRUE(available(*f, Dialect::SQLite) && available(*f, Dialect::PostgreSQL)) << t.name;
            EXPECT_TRUE(f->acceptsArgs(t.minArgs)) << o.name << " -> " << t.name;
            if (t.maxArgs != kVariadic) {
                EXPECT_TRUE(f->acceptsArgs(t.maxArgs)) << o.name << " -> " << t.name;
            }
        }
        EXPECT_EQ(findOracleFunction(QString::fromLatin1(o.name)), &o);
        EXPECT_EQ(QString::fromLatin1(o.name), QString::fromLatin1(o.name).toUpper());
    }
    // Conversions the lowering writes of its own.
    for (const char* name : {"ora_num_text", "ora_date_text", "ora_to_number", "ora_to_date", "ora_div", "ora_concat",
                             "ora_user", "ora_sysdate", "ora_cast_number", "ora_cast_char"}) {
        const RuntimeFunction* f = findRuntimeFunction(QString::fromLatin1(name));
        ASSERT_NE(f, nullptr) << name;
        EXPECT_TRUE(available(*f, Dialect::SQLite) && available(*f, Dialect::PostgreSQL)) << name;
    }
}

// The execution cases run on both engines: together they call every Oracle function the
// catalogue knows, so each lowering is proven against Oracle's rows on both.
TEST(FunctionCatalogue, EveryOracleFunctionHasAnExecutionCase)
{
    QSet<QString> called;
    static const QRegularExpression call(QStringLiteral("\\b([A-Za-z_][A-Za-z_0-9]*)\\s*\\("));
    // Constructs the parser writes as a call of a name of their own.
    static const QRegularExpression trimFrom(QStringLiteral(
                                                 "\\bTRIM\\s*\\((?:\\s*(?:LEADING|TRAILING|BOTH)\\b|[^()]*\\bFROM\\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (const translator_test::RunCase& c : translator_test::runCases()) {
        const QString oracle = QString::fromUtf8(c.oracle);
        for (auto it = call.globalMatch(oracle); it.hasNext();)
            called.insert(it.next().captured(1).toUpper());
        if (trimFrom.match(oracle).hasMatch())
            called.insert(QStringLiteral("TRIM FROM"));
    }
    QSet<QString> missing;
    for (const OracleFunction& o : oracleFunctions())
        if (!called.contains(QString::fromLatin1(o.name)))
            missing.insert(QString::fromLatin1(o.name));
    EXPECT_EQ(describe(missing), QString());
}

// The cells of a row of one of the page's tables ("| a | b \| c |": "a", "b | c").
QStringList cellsOf(const QString& line)
{
    static const QRegularExpression bar(QStringLiteral("(?<!\\\\)\\|"));
    QStringList cells = line.split(bar);
    cells = cells.mid(1, cells.size() - 2);
    for (QString& c : cells)
        c = c.trimmed().replace(QStringLiteral("\\|"), QStringLiteral("|"));
    return cells;
}

// What the page writes for a target's provision: "ours", "helper", "—", or the target's
// own spelling in backticks.
QString provisionCell(const RuntimeFunction& f, Dialect d)
{
    const DialectProvision& p = f.in(d);
    switch (p.how) {
    case Provision::Registered: return QStringLiteral("ours");
    case Provision::Helper: return QStringLiteral("helper");
    case Provision::Absent: return QStringLiteral("—");
    case Provision::Builtin: break;
    }
    return u'`' + QString::fromLatin1(p.builtin ? p.builtin : f.name) + u'`';
}

// The contract page (platform/db/oracle/README.md) cannot drift from the catalogue: every
// Oracle function has its row naming what it is lowered to, every runtime function its row
// with each target's provision as the catalogue has it, and no runtime function is named
// there that the catalogue does not know.
TEST(FunctionCatalogue, ContractPageSaysWhatTheCatalogueSays)
{
    QFile file(qEnvironmentVariable("KORVO_SOURCE_DIR") + QStringLiteral("/platform/db/oracle/README.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString page = QString::fromUtf8(file.readAll());

    static const QRegularExpression oracleName(QStringLiteral("^`([A-Z0-9_ ]+)`$"));
    static const QRegularExpression calledName(QStringLiteral("`(\\w+)\\("));
    QHash<QString, QString> loweredTo;     // Oracle function -> its row's second cell
    QHash<QString, QStringList> provided;  // runtime function -> its row's cells
    QStringList problems;
    for (const QString& line : page.split(u'\n')) {
        if (!line.startsWith(QStringLiteral("| `")))
            continue;
        const QStringList cells = cellsOf(line);
        if (const auto m = oracleName.match(cells.value(0)); m.hasMatch() && cells.size() == 2) {
            if (loweredTo.contains(m.captured(1)))
                problems << m.captured(1) + QStringLiteral(": two rows");
            loweredTo.insert(m.captured(1), cells[1]);
        } else if (cells.size() == 4) {
            for (auto it = calledName.globalMatch(cells[0]); it.hasNext();) {
                const QString name = it.next().captured(1);
                if (provided.contains(name))
                    problems << name + QStringLiteral(": two rows");
                provided.insert(name, cells);
            }
        } else {
            problems << QStringLiteral("a row of neither table: ") + line;
        }
    }

    for (const OracleFunction& o : oracleFunctions()) {
        const QString name = QString::fromLatin1(o.name);
        if (!loweredTo.contains(name)) {
            problems << name + QStringLiteral(": no row");
            continue;
        }
        const QString cell = loweredTo.take(name);
        bool any = false;
        for (const char* target : {o.target, o.onDate, o.onText}) {
            if (!target)
                continue;
            any = true;
            if (!cell.contains(u'`' + QString::fromLatin1(target) + u'`'))
                problems << name + QStringLiteral(" is lowered to ") + QString::fromLatin1(target)
                                + QStringLiteral(", not named in: ") + cell;
        }
        if (!any && !cell.startsWith(QStringLiteral("inline")))
            problems << name + QStringLiteral(" is written inline, its row says: ") + cell;
    }
    for (auto it = loweredTo.cbegin(); it != loweredTo.cend(); ++it)
        problems << it.key() + QStringLiteral(": a row for no Oracle function of the catalogue");

    for (const RuntimeFunction& f : runtimeFunctions()) {
        const QString name = QString::fromLatin1(f.name);
        if (!provided.contains(name)) {
            problems << name + QStringLiteral(": no row");
            continue;
        }
        const QStringList cells = provided.take(name);
        const struct {
            Dialect dialect;
            QString cell;
        } targets[] = {{Dialect::SQLite, cells[1]}, {Dialect::PostgreSQL, cells[2]}};
        for (const auto& t : targets) {
            const QString expected = provisionCell(f, t.dialect);
            // A row of several of the targets' own functions lists each spelling.
            const bool ok = expected.startsWith(u'`') ? t.cell.split(QStringLiteral(", ")).contains(expected)
                                                      : t.cell == expected;
            if (!ok)
                problems << name + QStringLiteral(" on ")
                                + (t.dialect == Dialect::SQLite ? QStringLiteral("SQLite")
                                                                : QStringLiteral("PostgreSQL"))
                                + QStringLiteral(": the catalogue says ") + expected + QStringLiteral(", the page ")
                                + t.cell;
        }
    }
    for (auto it = provided.cbegin(); it != provided.cend(); ++it)
        problems << it.key() + QStringLiteral(": a row for no runtime function of the catalogue");

    static const QRegularExpression oraWord(QStringLiteral("\\bora_\\w+"));
    for (auto it = oraWord.globalMatch(page); it.hasNext();) {
        const QString name = it.next().captured(0);
        if (!findRuntimeFunction(name))
            problems << name + QStringLiteral(": named on the page, unknown to the catalogue");
    }
    problems.removeDuplicates();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

}  // namespace
