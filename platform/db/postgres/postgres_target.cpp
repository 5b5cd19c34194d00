#include "platform/db/sql/emitter.h"
#include "platform/db/sql/function_catalogue.h"
#include "platform/db/sql/target.h"

namespace platform::db::sql {

namespace {

std::unique_ptr<Emitter> postgresEmitter()
{
    return std::make_unique<PostgresEmitter>();
}

}  // namespace

// The server: $n markers as emitted, no parser limit met before the server's own, the
// ora_* runtime installed on the database (postgres/oracle_runtime.h).
constinit const Target kPostgresTarget{
    .dialect = Dialect::PostgreSQL,
    .name = "PostgreSQL",
    .emitter = postgresEmitter,
    .functions = &RuntimeFunction::postgres,
};

}  // namespace platform::db::sql
