#pragma once
// The plant database's schema on SQLite.
//
// Every Oracle object SCHEMA.NAME lives as "SCHEMA__NAME" in the main database, with Oracle's
// declared column types (the engine's catalog reads them), dates as REAL days since 1899-12-30.
// Tables and the view are created first; keys and indexes separately, so a bulk load can
// create them after the rows are in.

struct sqlite3;

namespace plantdb {

// CREATE TABLE / CREATE VIEW statements (tables, DUAL with its row, PLANTDB_SETTINGS, the
// view KORVO_VEN.V_LOTE_ABATE_ROMANEIO).
const char* schemaTablesSql();
// Unique key indexes and the indexes on every join and filter column the report uses.
const char* schemaIndexesSql();

// Runs both scripts on an empty database. Throws std::runtime_error on failure.
void createSchema(sqlite3* db);
void createTables(sqlite3* db);
void createIndexes(sqlite3* db);

// Runs a script of several statements; throws std::runtime_error with SQLite's message.
void execScript(sqlite3* db, const char* sql);

}  // namespace plantdb
