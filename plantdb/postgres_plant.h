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
// Roles belong to the whole server: creating a second plant on the same server reuses them
// (and sets the given password again).
//
// Per-session state lives in the session itself: the current company and the national
// language settings as session settings (korvo.empresa, korvo.nls_*); the hand-off table
// KORVO.KORVO_SESSION and KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO are views over tables
// keyed by a session identifier, so each session sees, writes and empties only its rows.

#include "plantdb/generator.h"

#include <QString>

namespace platform::db::postgres {
class PostgresConnection;
}

namespace plantdb {

struct PostgresPlantOptions {
    Options demo;             // scale and seed, as for the embedded plant
    QString loginPassword;    // password of the plant's logins; empty: logins without password
};

// Creates the demo plant in the database that `connection` (a libpq connection string of
// a login that may create schemas and roles) names, replacing the plant objects there.
// The rows are those createDemoDatabase writes for the same options. Throws
// platform::db::Error or std::runtime_error on failure.
DemoSummary createPostgresDemoPlant(const QString& connection, const PostgresPlantOptions& options);

// Copies a plant database file (schema, rows, indexes, the view) into the server and
// installs the server objects and roles.
void copyPlantToPostgres(const QString& sqlitePath, platform::db::postgres::PostgresConnection& target,
                         const QString& loginPassword);

// The server objects alone (packages, functions, session tables); the engine's runtime is
// installed first.
void installPostgresServerObjects(platform::db::postgres::PostgresConnection& target);

}  // namespace plantdb
