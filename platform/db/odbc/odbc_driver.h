#pragma once
// The ODBC driver over unixODBC (registered as "ODBC"): the road to a plant whose server
// the engine has no driver of its own for, an Oracle server above all.
//
// Connection parameters:
//   CONNECTION STRING    a whole ODBC connection string: "DSN=PLANTA" or a DSN-less one,
//                        "DRIVER=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so;Servername=...";
//   SERVER NAME          otherwise: a data source name (the Oracle service's DSN), or a
//                        connection string when it holds '='
//   USER NAME, PASSWORD  the login, added as UID and PWD (they win over the string's own)
//   DIALECT              the SQL the server speaks (case-insensitive):
//                          "oracle" (default)  the module's statements pass unchanged, with
//                                              their ":name" markers bound by position;
//                          "postgresql"        a plant on a PostgreSQL server (see
//                                              plantdb/postgres_plant.h): the statements go
//                                              through the translator's PostgreSQL emitter,
//                                              and the catalog is read from the server.
//                        What differs between them is the server's profile
//                        (server_profile.h).
//   SQLPASSTHRU MODE     "SHARED AUTOCOMMIT" (default) commits every statement; "SHARED
//                        NOAUTOCOMMIT" or "NOT SHARED" leaves commit() and rollback() to
//                        the caller.
//   LOGIN TIMEOUT        seconds to wait for the server when connecting (default 30).
//
// Values are bound with their types: whole numbers as BIGINT, other numbers as DOUBLE,
// texts as VARCHAR from UTF-16 (an empty text is Oracle's NULL), blobs as VARBINARY, and a
// NULL as the type the driver describes for its place. A date-time is a TIMESTAMP for an
// Oracle server and its day count for the PostgreSQL plant, which keeps dates as day counts.
// Columns come back typed: the translator's types when it gave some, else the types the
// driver describes (NUMERIC, DECIMAL and floating types read as numbers, DATE and TIMESTAMP
// as day counts).
//
// Statements are prepared once per connection and kept in a small cache by their text and
// the types of their values; a statement whose cursor is still open is not handed out
// twice. Failures are Error: Connection for SQLSTATE class 08, SqlSyntax for a statement
// the server could not parse, Server otherwise; the user's text is Portuguese (or the
// server's own "ORA-nnnnn" text) and the technical text keeps every ODBC diagnostic record
// (SQLSTATE, native code, message). The password never appears in any text.

#include "platform/db/driver.h"
#include "platform/db/sql/translator.h"

#include <QString>

#include <memory>

namespace platform::db::odbc {

class OdbcDriver : public Driver {
public:
    QString name() const override { return QStringLiteral("ODBC"); }
    std::unique_ptr<DriverConnection> open(const ParamList& params) override;
};

class OdbcConnection : public DriverConnection, public sql::Catalog {
public:
    explicit OdbcConnection(const ParamList& params);  // throws Error(Connection)
    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // DriverConnection
    sql::Dialect dialect() const override;
    const sql::Catalog& catalog() const override { return *this; }
    std::unique_ptr<Cursor> query(const QString& targetSql, const std::vector<Value>& values,
                                  const std::vector<ColumnDesc>& columnHints) override;
    long long execute(const QString& targetSql, const std::vector<Value>& values) override;
    void commit() override;
    void rollback() override;
    QString userName() const override;
    QByteArray catalogKey() const override;

    // Catalog: the PostgreSQL plant's, read through the connection; an Oracle server's
    // statements are not translated, so nothing is asked of it there.
    std::optional<std::vector<sql::CatalogColumn>> columns(const QString& schema, const QString& table) const override;
    QString physicalName(const QString& schema, const QString& table) const override;
    FieldType functionType(const QString& dottedName) const override;

    // Whether statements commit on their own (SQLPASSTHRU MODE).
    bool autoCommit() const;
    // The DBMS name the ODBC driver reports ("PostgreSQL", "Oracle").
    QString serverProduct() const;
    // Statements prepared and idle in the cache at the moment (for tests of the cache).
    int preparedCount() const;
    // Forgets prepared statements and catalog answers (after DDL run elsewhere).
    void invalidateCatalog();

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

// The dialect a DIALECT value names; throws Error(Connection) for any other value.
sql::Dialect dialectOf(const QString& value);

// The ODBC connection string the parameters make (see above), with the password in it.
// Values holding ';', '{', '}' or blanks at either end are written in braces.
QString connectionString(const ParamList& params);

// The same text with every password in it replaced by "***" (PWD=... and PASSWORD=...
// attributes, and the given password wherever it appears): what may be shown or logged.
QString withoutPassword(const QString& text, const QString& password);

}  // namespace platform::db::odbc
