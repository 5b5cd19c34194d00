// The engine's overhead over raw sqlite3 running the same translated statement.
//
// usage: bench_engine_overhead [--boxes N] [--db FILE] [--plant FILE] [--runs R] [--explain]
// Builds a plant-like box table of N rows (default 1,000,000; 0 skips it) in FILE
// (default: a temporary file), and, with --plant, takes a demo plant made by korvo-plant
// with the report's composed statements; then runs each statement through platform::db::Query (translate once,
// bind, fetch every row, read every field) and through raw sqlite3 (prepare the
// translation's target text, bind, step, read every column). Prints the best of R runs
// (default 5) in CPU time of the running thread. --explain also prints each target
// statement and the plan SQLite chose for it. The "fwd-only" column is the same engine
// run with the query in forward-only mode (no rows kept), compared with raw sqlite3.

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/sqlite/sqlite_driver.h"
#include "platform/db/translation_cache.h"

#ifdef KORVO_BENCH_WITH_SHIPPING
#include "plantdb/server_objects.h"
#include "shipping/shipping_composition.h"
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/mman.h>

#include <bit>
#include <cstring>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <tuple>

using namespace platform::db;

namespace {

void check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void createPlant(const QString& path, long long boxes)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    check(sqlite3_exec(
              db,
              "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
              "CREATE TABLE \"DUAL\"(DUMMY VARCHAR2(1)); INSERT INTO \"DUAL\" VALUES ('X');"
              "CREATE TABLE \"KORVO_VEN__CAIXA_EXPEDIDA\"(NUMERO_CAIXA VARCHAR2(20), SEQUENCIAL_PEDIDO NUMBER(10),"
              " CODIGO_PRODUTO NUMBER(10), PESO NUMBER(12,3), DATA_PRODUCAO DATE, OBSERVACAO VARCHAR2(60));",
              nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO \"KORVO_VEN__CAIXA_EXPEDIDA\" VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &ins,
                             nullptr),
          db);
    std::mt19937_64 rng(42);
    for (long long i = 0; i < boxes; ++i) {
        char box[32];
        std::snprintf(box, sizeof box, "%013lld%03d", 7890000000000LL + i, static_cast<int>(rng() % 3) + 101);
        sqlite3_bind_text(ins, 1, box, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 2, i / 40 + 1);
        sqlite3_bind_int64(ins, 3, static_cast<long long>(rng() % 400) + 1000);
        sqlite3_bind_double(ins, 4, static_cast<double>(rng() % 30000) / 1000.0 + 5);
        sqlite3_bind_double(ins, 5,
                            45000 + static_cast<double>(rng() % 600) + static_cast<double>(rng() % 86400) / 86400.0);
        if (i % 7 == 0)
            sqlite3_bind_text(ins, 6, "CAIXA AVARIADA - REEMBALAR", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(ins, 6);
        check(sqlite3_step(ins), db);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    check(sqlite3_exec(db,
                       "CREATE INDEX CAIXA_PEDIDO ON \"KORVO_VEN__CAIXA_EXPEDIDA\"(SEQUENCIAL_PEDIDO);"
                       "CREATE INDEX CAIXA_NUMERO ON \"KORVO_VEN__CAIXA_EXPEDIDA\"(NUMERO_CAIXA); COMMIT;",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_close(db);
}

// The number of a box half-way through the table.
QString boxInTheMiddle(const QString& path, long long boxes)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT NUMERO_CAIXA FROM \"KORVO_VEN__CAIXA_EXPEDIDA\" WHERE rowid = ?1", -1, &st,
                             nullptr),
          db);
    sqlite3_bind_int64(st, 1, boxes / 2 + 1);
    QString box;
    if (sqlite3_step(st) == SQLITE_ROW)
        box = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return box;
}

struct Case {
    std::string name;
    QStringList sql;
    std::vector<std::tuple<QString, FieldType, Value>> params;
};

// CPU time of this thread: the machine is shared, and wall time would mostly measure
// the neighbours.
double timed(const std::function<void()>& f)
{
    auto now = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
    };
    const double start = now();
    f();
    return now() - start;
}

// Best of `runs` for each side, the sides alternating so that a busy moment of the
// machine hurts them alike.
std::vector<double> bestOfAlternating(int runs, const std::vector<std::function<void()>>& sides)
{
    std::vector<double> best(sides.size(), 1e100);
    for (int i = 0; i < runs; ++i)
        for (std::size_t s = 0; s < sides.size(); ++s)
            best[s] = std::min(best[s], timed(sides[s]));
    return best;
}

sqlite3_stmt* prepared(sqlite3* db, const QString& target, const std::vector<Value>& values)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = target.toUtf8();
    check(sqlite3_prepare_v3(db, utf8.constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), db);
    for (std::size_t i = 0; i < values.size() && static_cast<int>(i) < sqlite3_bind_parameter_count(st); ++i) {
        const Value& v = values[i];
        const int index = static_cast<int>(i) + 1;
        if (v.isNull())
            sqlite3_bind_null(st, index);
        else if (v.isText()) {
            const QByteArray t = v.asString().toUtf8();
            sqlite3_bind_text(st, index, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
        } else
            sqlite3_bind_double(st, index, v.asFloat());
    }
    return st;
}

// The consumer of a raw statement reads every column in its storage class, as a caller
// of the C API would.
long long rawRun(sqlite3* db, const QString& target, const std::vector<Value>& values, double& checksum)
{
    sqlite3_stmt* st = prepared(db, target, values);
    long long rows = 0;
    const int n = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: checksum += static_cast<double>(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: checksum += sqlite3_column_double(st, c); break;
            case SQLITE_TEXT: checksum += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c)[0] & 1); break;
            default: break;
            }
        }
    }
    check(rc, db);
    sqlite3_finalize(st);
    return rows;
}

// The least a caller that keeps the rows and reads texts as QString must add to the raw
// run: every cell copied into fresh memory as it comes (a tag byte and 8 bytes, texts
// beside them), then read back, texts widened into one reused QString per column. The
// memory is one mapping in 2 MB pages, sized for nothing else: a bound below any real
// row store (no chunks, no row index, no Values).
long long keepingRun(sqlite3* db, const QString& target, const std::vector<Value>& values, double& checksum)
{
    sqlite3_stmt* st = prepared(db, target, values);
    const int n = sqlite3_column_count(st);
    constexpr std::size_t kSpace = std::size_t(4) << 30;  // address space only: untouched pages cost nothing
    void* mapped = mmap(nullptr, kSpace, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
    }
    madvise(mapped, kSpace, MADV_HUGEPAGE);
    auto* out = static_cast<unsigned char*>(mapped);
    std::vector<QString> texts(static_cast<std::size_t>(n));
    long long rows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++rows;
        unsigned char* row = out;
        unsigned char* cells = row + n;
        out = cells + 8 * n;
        for (int c = 0; c < n; ++c) {
            const int type = sqlite3_column_type(st, c);
            std::uint64_t payload = 0;
            if (type == SQLITE_INTEGER) {
                const std::int64_t v = sqlite3_column_int64(st, c);
                std::memcpy(&payload, &v, 8);
            } else if (type == SQLITE_FLOAT) {
                const double v = sqlite3_column_double(st, c);
                std::memcpy(&payload, &v, 8);
            } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
                const auto* p = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, c))
                                                    : sqlite3_column_blob(st, c);
                const auto bytes = static_cast<std::uint32_t>(sqlite3_column_bytes(st, c));
                std::memcpy(out, &bytes, 4);
                if (bytes)
                    std::memcpy(out + 4, p, bytes);
                payload = reinterpret_cast<std::uintptr_t>(out);
                out += 4 + bytes;
            }
            row[c] = static_cast<unsigned char>(type);
            std::memcpy(cells + 8 * c, &payload, 8);
        }
        for (int c = 0; c < n; ++c) {
            std::uint64_t payload;
            std::memcpy(&payload, cells + 8 * c, 8);
            switch (row[c]) {
            case SQLITE_INTEGER: checksum += static_cast<double>(std::bit_cast<std::int64_t>(payload)); break;
            case SQLITE_FLOAT: checksum += std::bit_cast<double>(payload); break;
            case SQLITE_TEXT: {
                const auto* at = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(payload));
                std::uint32_t bytes;
                std::memcpy(&bytes, at, 4);
                QString& t = texts[static_cast<std::size_t>(c)];
                t.resize(bytes);
                auto* w = reinterpret_cast<char16_t*>(t.data());
                std::uint32_t i = 0;
                for (; i < bytes && static_cast<unsigned char>(at[4 + i]) < 0x80; ++i)
                    w[i] = static_cast<unsigned char>(at[4 + i]);
                if (i < bytes)
                    t = QString::fromUtf8(at + 4, bytes);
                checksum += static_cast<double>(t.size());
                break;
            }
            default: break;
            }
        }
    }
    check(rc, db);
    sqlite3_finalize(st);
    munmap(mapped, kSpace);
    return rows;
}

long long engineRun(Query& q, double& checksum)
{
    q.open();
    long long rows = 0;
    const int n = q.fieldCount();
    for (; !q.eof(); q.next()) {
        ++rows;
        for (int c = 0; c < n; ++c) {
            const Value& v = q.field(c).value();
            if (v.isText())
                checksum += static_cast<double>(std::get<QString>(v.storage()).size());
            else if (!v.isNull())
                checksum += v.asFloat();
        }
    }
    q.close();
    return rows;
}

// A parameter's value as the engine binds it and raw sqlite3 receives it.
Value travelling(FieldType type, const Value& value)
{
    if (value.isNull())
        return value;
    if (type == FieldType::String)
        return value.asString().isEmpty() ? Value() : Value::text(value.asString());
    if (type == FieldType::Date)
        return Value::number(std::trunc(value.asDays()));
    return Value::number(value.asFloat());
}

// The values the engine binds, in marker order.
std::vector<Value> markerValues(const sql::Translation& t, const Case& c)
{
    std::vector<Value> values;
    for (const QString& name : t.parameters) {
        Value v;
        for (const auto& [pname, type, value] : c.params)
            if (pname.compare(name, Qt::CaseInsensitive) == 0)
                v = travelling(type, value);
        values.push_back(v);
    }
    return values;
}

// The kinds of those values, for which the engine translates the statement.
sql::BindTypes valueKinds(const Case& c)
{
    sql::BindTypes kinds;
    for (const auto& [name, type, value] : c.params) {
        const Value v = travelling(type, value);
        if (!v.isNull())
            kinds.insert(name.toUpper(), v.isText() ? FieldType::String : FieldType::Float);
    }
    return kinds;
}

// The target text and SQLite's plan for it, to tell a slow plan from a slow engine.
void explain(sqlite3* db, const QString& target)
{
    std::printf("  %s\n", qPrintable(target));
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + target.toUtf8()).constData(), -1, &st, nullptr), db);
    while (sqlite3_step(st) == SQLITE_ROW)
        std::printf("    plan: %s\n", reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
}

bool showPlans = false;

int runCases(Database& database, const std::vector<Case>& cases, int runs)
{
    auto& conn = dynamic_cast<sqlite::SqliteConnection&>(database.connection());
    std::printf("%-40s %8s %10s %10s %10s %9s %9s %10s %9s\n", "statement (thread cpu ms)", "rows", "raw", "raw+keep",
                "engine", "vs raw", "vs keep", "fwd-only", "vs raw");
    int failures = 0;
    for (const Case& c : cases) {
        Query q(database.alias(), &database.session());
        Query forward(database.alias(), &database.session());
        forward.setUniDirectional(true);
        for (Query* each : {&q, &forward}) {
            each->setSql(c.sql);
            for (const auto& [name, type, value] : c.params) {
                Param& p = each->paramByName(name);
                p.setValue(value);
                p.setDataType(type);
            }
        }
        // The statement as the engine translates it for these values.
        const auto t = cachedTranslation(q.sqlText(), conn.dialect(), conn.catalogKey(), conn.catalog(), valueKinds(c));
        const std::vector<Value> values = markerValues(*t, c);
        if (showPlans)
            explain(conn.raw(), t->sql);

        double rawSum = 0, keepSum = 0, engineSum = 0, forwardSum = 0;
        long long rawRows = 0, keepRows = 0, engineRows = 0, forwardRows = 0;
        rawRun(conn.raw(), t->sql, values, rawSum);  // warm the page cache and both statement caches
        engineRun(q, engineSum);
        engineRun(forward, forwardSum);
        const std::vector<double> best =
            bestOfAlternating(runs, {[&] { rawRows = rawRun(conn.raw(), t->sql, values, rawSum); },
                                     [&] { keepRows = keepingRun(conn.raw(), t->sql, values, keepSum); },
                                     [&] { engineRows = engineRun(q, engineSum); },
                                     [&] { forwardRows = engineRun(forward, forwardSum); }});
        const double raw = best[0], keep = best[1], engine = best[2], fwd = best[3];
        std::printf("%-40s %8lld %10.2f %10.2f %10.2f %8.1f%% %8.1f%% %10.2f %8.1f%%\n", c.name.c_str(), engineRows,
                    raw, keep, engine, (engine / raw - 1.0) * 100.0, (engine / keep - 1.0) * 100.0, fwd,
                    (fwd / raw - 1.0) * 100.0);
        // What the same statement costs in the form translated without the values' kinds
        // (comparisons of texts with parameters decided at run time), as before they were known.
        const auto untyped = cachedTranslation(q.sqlText(), conn.dialect(), conn.catalogKey(), conn.catalog());
        if (untyped->sql != t->sql) {
            double slow = 1e100;
            for (int i = 0; i < runs; ++i)
                slow = std::min(slow, timed([&] { rawRun(conn.raw(), untyped->sql, values, rawSum); }));
            std::printf("  %-38s %8s %10.2f   (raw, the form typed at run time)\n", "", "", slow);
        }
        if (rawRows != engineRows || keepRows != engineRows || forwardRows != engineRows) {
            std::printf("  row counts differ: raw %lld, raw+keep %lld, engine %lld, forward-only %lld\n", rawRows,
                        keepRows, engineRows, forwardRows);
            ++failures;
        }
        // Both engine modes read the same values: their checksums over all runs agree.
        if (forwardSum != engineSum) {
            std::printf("  checksums differ: engine %.17g, forward-only %.17g\n", engineSum, forwardSum);
            ++failures;
        }
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long long boxes = 1000000;
    int runs = 5;
    QString path;
    QString plant;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--explain"))
            showPlans = true;
        if (i + 1 >= args.size())
            break;
        if (args[i] == QLatin1String("--boxes"))
            boxes = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--db"))
            path = args[i + 1];
        else if (args[i] == QLatin1String("--plant"))
            plant = args[i + 1];
        else if (args[i] == QLatin1String("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }
    int failures = 0;
    QTemporaryDir dir;

    if (boxes > 0) {
        if (path.isEmpty())
            path = dir.filePath(QStringLiteral("boxes.db"));
        QElapsedTimer build;
        build.start();
        createPlant(path, boxes);
        std::printf("box table: %lld boxes in %.0f ms\n", boxes, static_cast<double>(build.elapsed()));
        const std::vector<Case> cases = {
            {"every box, 6 columns",
             {QStringLiteral("SELECT NUMERO_CAIXA, SEQUENCIAL_PEDIDO, CODIGO_PRODUTO, PESO, DATA_PRODUCAO, OBSERVACAO "
                             "FROM KORVO_VEN.CAIXA_EXPEDIDA")},
             {}},
            {"boxes of 2,500 orders, sorted",
             {QStringLiteral("SELECT C.SEQUENCIAL_PEDIDO, C.NUMERO_CAIXA, C.CODIGO_PRODUTO, C.PESO, C.DATA_PRODUCAO "
                             "FROM KORVO_VEN.CAIXA_EXPEDIDA C WHERE C.SEQUENCIAL_PEDIDO BETWEEN :INI AND :FIM "
                             "ORDER BY C.SEQUENCIAL_PEDIDO, C.CODIGO_PRODUTO, C.DATA_PRODUCAO")},
             {{QStringLiteral("INI"), FieldType::Float, Value::number(1000)},
              {QStringLiteral("FIM"), FieldType::Float, Value::number(3499)}}},
            {"one box by its number (text parameter)",
             {QStringLiteral("SELECT C.NUMERO_CAIXA, C.SEQUENCIAL_PEDIDO, C.PESO FROM KORVO_VEN.CAIXA_EXPEDIDA C "
                             "WHERE C.NUMERO_CAIXA = :CAIXA")},
             {{QStringLiteral("CAIXA"), FieldType::String, Value::text(boxInTheMiddle(path, boxes))}}},
            {"totals per product",
             {QStringLiteral(
                 "SELECT CODIGO_PRODUTO, COUNT(*) QTDE, SUM(PESO) PESO, MIN(DATA_PRODUCAO) PRIMEIRA, "
                 "MAX(DATA_PRODUCAO) ULTIMA FROM KORVO_VEN.CAIXA_EXPEDIDA GROUP BY CODIGO_PRODUTO ORDER BY 1")},
             {}},
        };
        Database database(QStringLiteral("Caixas"));
        ParamList params;
        params.set(QStringLiteral("DATABASE NAME"), path);
        database.setParams(params);
        failures += runCases(database, cases, runs);
    }

#ifdef KORVO_BENCH_WITH_SHIPPING
    if (!plant.isEmpty()) {
        // The report's own statements on a demo plant (korvo-plant create --scale 250 makes
        // one of about a million boxes).
        plantdb::registerServerObjects();
        std::printf("\nplant: %s\n", qPrintable(plant));
        auto caseOf = [](const char* name, const shipping::ShippingFilter& f) {
            const auto composed = shipping::composeExpedicao(f);
            Case c{name, composed.statement.sql, {}};
            for (const auto& p : composed.statement.params)
                c.params.emplace_back(p.name, p.type, p.value);
            return c;
        };
        shipping::ShippingFilter oneList;
        oneList.empresa = 1;
        oneList.romaneio = {true, 1};
        shipping::ShippingFilter everything = oneList;
        everything.romaneio = {false, 0};
        shipping::ShippingFilter summary = everything;
        summary.printType = shipping::PrintType::Sintetico;
        shipping::ShippingFilter summaryByOrder = summary;
        summaryByOrder.quebra = shipping::Quebra::Pedido;
        const std::vector<Case> cases = {caseOf("analytic, one load list", oneList),
                                         caseOf("analytic, every load list", everything),
                                         caseOf("summary by line, every load list", summary),
                                         caseOf("summary by order, every load list", summaryByOrder)};
        Database database(QStringLiteral("Planta"));
        ParamList params;
        params.set(QStringLiteral("DATABASE NAME"), plant);
        database.setParams(params);
        failures += runCases(database, cases, runs);
    }
#else
    if (!plant.isEmpty())
        std::printf("built without the shipping statements; --plant ignored\n");
#endif
    return failures ? 1 : 0;
}
