// Per-row cost of the Oracle functions on SQLite: each expression the report statements
// use, evaluated over every row of an in-memory table, in nanoseconds per call.
//
// usage: bench_oracle_functions [--rows N] [--runs R]
// The table (N rows, default 200000) holds what the shipping statements feed these
// functions: dates with a time of day, product codes, weights, box numbers, numbers kept as
// text and order remarks (about half with accented letters). Each expression is timed as
// SELECT count(expr) FROM t, best of R runs (default 5) in CPU time of the running thread;
// the same over the bare column is taken off, so a figure is the function's own cost. The
// session carries the plant's settings (DD/MM/YYYY, decimal comma, Portuguese names), as
// after KORVO.SET_NLS_PARAMETERS.

#include "platform/db/sqlite/session_state.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

using platform::db::sqlite::SessionState;

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "bench_oracle_functions: %s\n%s\n", err ? err : "?", sql);
        std::exit(1);
    }
}

// Best CPU time of `runs` evaluations of count(expression) over the table.
double best(sqlite3* db, const std::string& expression, int runs)
{
    const std::string sql = "SELECT count(" + expression + ") FROM t";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "bench_oracle_functions: %s\n%s\n", sqlite3_errmsg(db), sql.c_str());
        std::exit(1);
    }
    double b = std::numeric_limits<double>::max();
    for (int r = 0; r < runs; ++r) {
        const double t0 = cpuSeconds();
        if (sqlite3_step(stmt) != SQLITE_ROW) {
            std::fprintf(stderr, "bench_oracle_functions: %s\n%s\n", sqlite3_errmsg(db), sql.c_str());
            std::exit(1);
        }
        b = std::min(b, cpuSeconds() - t0);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    long long rows = 200000;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--rows")
            rows = std::max(1LL, std::atoll(argv[i + 1]));
        else if (a == "--runs")
            runs = std::max(1, std::atoi(argv[i + 1]));
    }

    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK)
        return 1;
    SessionState state;
    state.user = QStringLiteral("KORVO");
    state.nlsDateFormat = QStringLiteral("DD/MM/YYYY");
    state.nlsNumericCharacters = QStringLiteral(",.");
    state.nlsDateLanguage = QStringLiteral("BRAZILIAN PORTUGUESE");
    state.nlsCurrency = QStringLiteral("R$");
    platform::db::sqlite::installOracleFunctions(db, &state);

    exec(db, "CREATE TABLE t(d REAL, n INTEGER, x REAL, c TEXT, s TEXT, o TEXT)");
    const std::string fill =
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(rows)
        + ") INSERT INTO t SELECT 45000 + i % 900 + (i % 86400) / 86400.0, 100000 + i % 5000, (i % 300000) / 1000.0,"
          " printf('%016d', 7000000 + i), printf('  %d ', i % 400),"
          " CASE i % 2 WHEN 0 THEN '  Entregar até às 14h — câmara fria nº 2; não aceitar devolução.'"
          " ELSE 'Entregar na doca 3. Conferir temperatura na descarga.' END FROM k";
    exec(db, fill.c_str());

    const char* const expressions[] = {
        "ora_to_char_date(d, 'DD/MM/YYYY')",
        "ora_to_char_date(d, 'HH24:MI:SS')",
        "ora_to_char_date(d, 'DDMMYY')",
        "ora_to_char_date(d, 'DD-MON-YYYY')",
        "ora_date_text(d)",
        "ora_to_char_num(n, '999999')",
        "ora_to_char_num(n % 10000, '0000')",
        "ora_to_char_num(x, 'FM999G990D000')",
        "ora_num_text(n)",
        "ora_num_text(x)",
        "ora_round_num(x * 1.5, 2)",
        "ora_to_number(s)",
        "ora_substr(c, 1, 15)",
        "ora_substr(ora_ltrim(o), 1, 100)",
        "ora_concat(c, '/', n, '/', 3)",
        "ora_trim(ora_concat(ora_to_char_num(n % 10000, '0000'), ora_to_char_date(d, 'DDMMYY'), 'ØØØØ'))",
    };

    const double bare = best(db, "coalesce(d, n, x, c, s, o)", runs);
    std::printf("%lld rows, best of %d runs, the bare columns %.1f ns per row\n", rows, runs,
                bare / double(rows) * 1e9);
    for (const char* e : expressions) {
        const double t = best(db, e, runs) - bare;
        std::printf("%-100s %8.1f ns per call\n", e, t / double(rows) * 1e9);
    }
    sqlite3_close(db);
    return 0;
}
