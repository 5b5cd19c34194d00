// The engine's overhead over raw sqlite3 running the same translated statement.
//
// usage: bench_engine_overhead [--boxes N] [--db FILE]
// Builds a plant-like box table of N rows (default 1,000,000) in FILE (default: a
// temporary file), then runs each statement through platform::db::Query (translate once,
// bind, fetch every row, read every field) and through raw sqlite3 (prepare the
// translation's target text, bind, step, read every column). Prints the best of five runs.

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/sqlite/sqlite_driver.h"
#include "platform/db/translation_cache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <random>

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
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN;"
                       "CREATE TABLE \"DUAL\"(DUMMY VARCHAR2(1)); INSERT INTO \"DUAL\" VALUES ('X');"
                       "CREATE TABLE \"KORVO_VEN__CAIXA_EXPEDIDA\"(NUMERO_CAIXA VARCHAR2(20), SEQUENCIAL_PEDIDO NUMBER(10),"
                       " CODIGO_PRODUTO NUMBER(10), PESO NUMBER(12,3), DATA_PRODUCAO DATE, OBSERVACAO VARCHAR2(60));",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO \"KORVO_VEN__CAIXA_EXPEDIDA\" VALUES (?1, ?2, ?3, ?4, ?5, ?6)", -1, &ins, nullptr), db);
    std::mt19937_64 rng(42);
    for (long long i = 0; i < boxes; ++i) {
        char box[32];
        std::snprintf(box, sizeof box, "%013lld%03d", 7890000000000LL + i, static_cast<int>(rng() % 3) + 101);
        sqlite3_bind_text(ins, 1, box, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(ins, 2, i / 40 + 1);
        sqlite3_bind_int64(ins, 3, static_cast<long long>(rng() % 400) + 1000);
        sqlite3_bind_double(ins, 4, static_cast<double>(rng() % 30000) / 1000.0 + 5);
        sqlite3_bind_double(ins, 5, 45000 + static_cast<double>(rng() % 600) + static_cast<double>(rng() % 86400) / 86400.0);
        if (i % 7 == 0)
            sqlite3_bind_text(ins, 6, "CAIXA AVARIADA - REEMBALAR", -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(ins, 6);
        check(sqlite3_step(ins), db);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    check(sqlite3_exec(db, "CREATE INDEX CAIXA_PEDIDO ON \"KORVO_VEN__CAIXA_EXPEDIDA\"(SEQUENCIAL_PEDIDO); COMMIT;", nullptr,
                       nullptr, nullptr),
          db);
    sqlite3_close(db);
}

struct Case {
    const char* name;
    QString sql;
    std::vector<std::pair<QString, double>> params;
};

double bestOf(int runs, const std::function<void()>& f)
{
    double best = 1e100;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The consumer of a raw statement reads every column in its storage class, as a caller
// of the C API would.
long long rawRun(sqlite3* db, const QString& target, const std::vector<double>& values, double& checksum)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = target.toUtf8();
    check(sqlite3_prepare_v3(db, utf8.constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr), db);
    for (std::size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_double(st, static_cast<int>(i) + 1, values[i]);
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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    long long boxes = 1000000;
    QString path;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--boxes"))
            boxes = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--db"))
            path = args[i + 1];
    }
    QTemporaryDir dir;
    if (path.isEmpty())
        path = dir.filePath(QStringLiteral("plant.db"));

    QElapsedTimer build;
    build.start();
    createPlant(path, boxes);
    std::printf("plant: %lld boxes in %.0f ms (%s)\n", boxes, static_cast<double>(build.elapsed()), qPrintable(path));

    const Case cases[] = {
        {"every box, 6 columns",
         QStringLiteral("SELECT NUMERO_CAIXA, SEQUENCIAL_PEDIDO, CODIGO_PRODUTO, PESO, DATA_PRODUCAO, OBSERVACAO "
                        "FROM KORVO_VEN.CAIXA_EXPEDIDA"),
         {}},
        {"boxes of 2,500 orders, sorted",
         QStringLiteral("SELECT C.SEQUENCIAL_PEDIDO, C.NUMERO_CAIXA, C.CODIGO_PRODUTO, C.PESO, C.DATA_PRODUCAO "
                        "FROM KORVO_VEN.CAIXA_EXPEDIDA C WHERE C.SEQUENCIAL_PEDIDO BETWEEN :INI AND :FIM "
                        "ORDER BY C.SEQUENCIAL_PEDIDO, C.CODIGO_PRODUTO, C.DATA_PRODUCAO"),
         {{QStringLiteral("INI"), 1000}, {QStringLiteral("FIM"), 3499}}},
        {"totals per product",
         QStringLiteral("SELECT CODIGO_PRODUTO, COUNT(*) QTDE, SUM(PESO) PESO, MIN(DATA_PRODUCAO) PRIMEIRA, "
                        "MAX(DATA_PRODUCAO) ULTIMA FROM KORVO_VEN.CAIXA_EXPEDIDA GROUP BY CODIGO_PRODUTO ORDER BY 1"),
         {}},
    };

    Database database(QStringLiteral("Data_Base"));
    ParamList params;
    params.set(QStringLiteral("DATABASE NAME"), path);
    database.setParams(params);
    auto& conn = dynamic_cast<sqlite::SqliteConnection&>(database.connection());

    std::printf("%-32s %10s %12s %12s %9s\n", "statement", "rows", "raw ms", "engine ms", "overhead");
    int failures = 0;
    for (const Case& c : cases) {
        Query q;
        q.setSql(c.sql);
        for (const auto& [name, value] : c.params)
            q.paramByName(name).setFloat(value);
        const auto t = cachedTranslation(c.sql, conn.dialect(), conn.catalogKey(), conn.catalog());
        std::vector<double> values;
        for (const QString& name : t->parameters)
            values.push_back(q.paramByName(name).value().asFloat());

        double rawSum = 0, engineSum = 0;
        long long rawRows = 0, engineRows = 0;
        // Warm both (page cache, statement caches), then alternate-free best-of runs.
        rawRun(conn.raw(), t->sql, values, rawSum);
        engineRun(q, engineSum);
        const double raw = bestOf(5, [&] { rawRows = rawRun(conn.raw(), t->sql, values, rawSum); });
        const double engine = bestOf(5, [&] { engineRows = engineRun(q, engineSum); });
        const double overhead = (engine / raw - 1.0) * 100.0;
        std::printf("%-32s %10lld %12.1f %12.1f %8.1f%%\n", c.name, engineRows, raw, engine, overhead);
        if (rawRows != engineRows) {
            std::printf("  row counts differ: raw %lld, engine %lld\n", rawRows, engineRows);
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
