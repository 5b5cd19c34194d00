#pragma once
// The PostgreSQL driver over libpq (registered as "POSTGRES").
//
// Connection parameters:
//   SERVER NAME or CONNECTION STRING   a libpq connection string, either a URI
//       ("postgresql://user:password@/plant?host=/run/korvo") or "key=value" pairs
//   DATABASE NAME                      database, when the connection string names none
//   USER NAME, PASSWORD                override the connection string's login
//
// Storage the translator relies on (the plant database creates it, see plantdb/postgres):
//   - Oracle's SCHEMA.NAME is the table or view "SCHEMA"."NAME" (upper-case quoted
//     identifiers, so the statement's folded names match); unqualified names go through
//     the search path (DUAL).
//   - Dates are day counts since 1899-12-30 in the domain ora_date (double precision), the
//     engine's own representation, so day arithmetic and comparisons stay native and the
//     catalog can tell a date column from a number column.
//   - The ora_* runtime and the server objects are SQL and PL/pgSQL functions named as on
//     the embedded target ("ora_concat", "KORVO.PKG_KORVO.GET_EMPRESA").
//
// Values are bound with their types (text, bigint, double precision; a date as its day
// count; a null as untyped); statements are prepared once per connection and kept in a
// small cache by their text and the types of their values. A query's rows come off the
// connection one at a time as its cursor is read; when another statement needs the
// connection first, the rest of them is read into the cursor. A statement sent behind a
// query (sendBehindNext) goes with it in one pipeline, so the server runs it while that
// query's rows are read; its result waits for the query of the same statement. The
// connection runs in autocommit, as the module expects.
//
// A server that goes away: the statement that meets the lost connection fails with
// Error(Connection) whose user's text says, in Portuguese, that the server cannot be
// reached (the technical text keeps libpq's words). The next statement opens a fresh
// session with the same parameters (PQreset) and replays on it the driver's own settings
// and the kept session statements (keepSessionStatement), so the same object, and the
// handle the host handed over, goes on working once the server is back; while it is not,
// each statement fails alike. A transaction that was open when the connection was lost is
// never replaced silently: every statement fails until rollback(), which opens the fresh
// session. No message of the driver repeats the login's password.

#include "platform/db/driver.h"
#include "platform/db/sql/translator.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct pg_conn;

namespace platform::db::postgres {

class PostgresDriver : public Driver {
public:
    QString name() const override { return QStringLiteral("POSTGRES"); }
    std::unique_ptr<DriverConnection> open(const ParamList& params) override;
};

class PostgresConnection : public DriverConnection, public sql::Catalog {
public:
    explicit PostgresConnection(const ParamList& params);  // throws Error(Connection)
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // DriverConnection
    sql::Dialect dialect() const override { return sql::Dialect::PostgreSQL; }
    const sql::Catalog& catalog() const override { return *this; }
    std::unique_ptr<Cursor> query(const QString& targetSql, const std::vector<Value>& values,
                                  const std::vector<ColumnDesc>& columnHints) override;
    std::unique_ptr<Cursor> queryWatched(const QString& targetSql, const std::vector<Value>& values,
                                         const std::vector<ColumnDesc>& columnHints,
                                         const std::function<bool()>& progress) override;
    long long execute(const QString& targetSql, const std::vector<Value>& values) override;
    void commit() override;
    void rollback() override;
    void sendBehindNext(const QString& targetSql, const std::vector<Value>& values) override;
    void keepSessionStatement(const QString& targetSql, const std::vector<Value>& values) override;
    QString userName() const override;
    QByteArray catalogKey() const override;

    // Catalog
    std::optional<std::vector<sql::CatalogColumn>> columns(const QString& schema, const QString& table) const override;
    QString physicalName(const QString& schema, const QString& table) const override;
    FieldType functionType(const QString& dottedName) const override;

    // Runs a script of several statements in the server's own dialect, without
    // parameters (schema creation, tools). Throws Error(Server) with the server's text.
    void executeScript(const QString& script);
    // The raw connection, for the plant tools and benchmarks.
    pg_conn* raw() const;
    // Forgets prepared statements and catalog answers (after DDL run on raw()).
    void invalidateCatalog();
    // Statements prepared and kept at the moment (for tests of the cache).
    int preparedCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// True when a DATABASE NAME / SERVER NAME value names a PostgreSQL server rather than a
// file: a postgresql:// or postgres:// URI.
bool isConnectionUri(const QString& text);

// Engine parameters for a postgresql:// URI: DRIVER=POSTGRES, SERVER NAME = the URI without
// its password (so that a parameter list passed on, written or shown never carries it):
// neither the login's, read where libpq reads it, nor a "password=" option; PASSWORD = the
// URI's password when it has one, USER NAME = the URI's login, else `fallbackUser` when
// given (else libpq's default).
ParamList connectionParams(const QString& uri, const QString& fallbackUser = {});

}  // namespace platform::db::postgres
