#pragma once
// The plant database on a PostgreSQL server: the same demo plant as the embedded one, in
// the Oracle schemas (KORVO, KORVO_FIS, ... as upper-case schemas, tables and columns), with
// the server objects in PL/pgSQL and real database roles:
//
//   KORVO_USER    role (no login) holding the module's privileges: reads every plant table,
//                 writes the hand-off and inconsistency tables.
//   KORVO, SUPERVISOR, VENDEDOR, VISITANTE, EQUIPE_SP, EQUIPE_SUL
//                 logins (the generator's users), members of KORVO_USER, so USER-based
//                 company, region and team permissions are those of the user connected.
//
// Roles belong to the whole server: creating a plant makes the roles that are missing, with
// the given password (sent as a SCRAM verifier, so no server log ever holds the password),
// and leaves those already there as they are (another plant's, or the administrators'), so
// a second plant never locks out the users of the first; only when asked does it set their
// password again. A login is never made without a password.
//
// The server keeps the report's permission on orders too (row-level security on
// KORVO_VEN.PEDIDO, the rule of the report's statements: by region or by team, per the
// company's order-entry mode, every region for a user who sees all), and the plant's views
// read with the rights of the login that reads them, so no login reads other orders by any
// road. The plant's owner is not held by it.
//
// Per-session state lives in the session itself: the current company and the national
// language settings as session settings (korvo.empresa, korvo.nls_*); the hand-off table
// KORVO.KORVO_SESSION and KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO are views over tables
// keyed by the session's server process and its start, which no client can choose, so
// each session sees, writes and empties only its rows (policies refuse a row written with
// another key); the rows of sessions that ended are removed when another session writes
// its first row.

#include "plantdb/generator.h"

#include <QString>

#include <vector>

namespace platform::db::postgres {
class PostgresConnection;
}

namespace plantdb {

struct PostgresPlantOptions {
    Options demo;                      // scale and seed, as for the embedded plant
    QString loginPassword;             // password of the logins the plant makes; never empty
    bool resetExistingLogins = false;  // also set it (and KORVO_USER) on logins already there
};

// What the plant did with one of its logins.
struct PlantLogin {
    enum class State { Created, Kept, Reset };
    QString name;
    State state = State::Kept;
    bool memberOfUserRole = true;  // a login kept as it was may not be a member of KORVO_USER
};

struct PostgresPlantSummary : DemoSummary {
    std::vector<PlantLogin> logins;
};

// Creates the demo plant in the database that `connection` (a libpq connection string of
// a login that may create schemas and roles) names, replacing the plant objects there.
// The rows are those createDemoDatabase writes for the same options. Throws
// std::invalid_argument, before anything is written, when the password is empty;
// platform::db::Error or std::runtime_error on failure.
PostgresPlantSummary createPostgresDemoPlant(const QString& connection, const PostgresPlantOptions& options);

// Copies a plant database file (schema, rows, indexes, the view) into the server and
// installs the server objects, the permission and the roles (see above).
std::vector<PlantLogin> copyPlantToPostgres(const QString& sqlitePath,
                                            platform::db::postgres::PostgresConnection& target,
                                            const QString& loginPassword, bool resetExistingLogins = false);

// The server objects alone (packages, functions, session tables); the engine's runtime is
// installed first.
void installPostgresServerObjects(platform::db::postgres::PostgresConnection& target);

}  // namespace plantdb
