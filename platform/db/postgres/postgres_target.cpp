#include "platform/db/driver.h"
#include "platform/db/sql/emitter.h"
#include "platform/db/sql/function_catalogue.h"
#include "platform/db/sql/target.h"

namespace platform::db::sql {

namespace {

std::unique_ptr<Emitter> postgresEmitter() { return std::make_unique<PostgresEmitter>(); }

// EXPLAIN's text, one row per line, already indented by the server.
QString postgresPlan(DriverConnection& conn, const QString& sql, const std::vector<Value>& values, bool analyze)
{
    const QString prefix = analyze ? QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") : QStringLiteral("EXPLAIN ");
    auto cursor = conn.query(prefix + sql, values, {});
    QString out;
    std::vector<Value> row;
    while (cursor->fetch(row))
        out += row.at(0).asString() + QLatin1Char('\n');
    return out;
}

}  // namespace

// The server: $n markers as emitted, no parser limit met before the server's own, the
// ora_* runtime installed on the database (postgres/oracle_runtime.h).
constinit const Target kPostgresTarget{
    .dialect = Dialect::PostgreSQL,
    .name = "PostgreSQL",
    .emitter = postgresEmitter,
    .functions = &RuntimeFunction::postgres,
    .explain = postgresPlan,
};

}  // namespace platform::db::sql
