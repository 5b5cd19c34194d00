#pragma once
// The ora_* runtime on a PostgreSQL database: the functions the translator's PostgreSQL
// emitter calls, under the runtimes' contract (platform/db/oracle/README.md),
// and the date domain ora_date. A database that serves translated statements has them
// installed once (the plant database does it when it is created).

namespace platform::db::postgres {

class PostgresConnection;

// The script (idempotent: CREATE OR REPLACE, the domain only when missing).
const char* oracleRuntimeSql();
// Runs the script on the connection's database. Throws Error(Server) on failure.
void installOracleRuntime(PostgresConnection& connection);

}  // namespace platform::db::postgres
