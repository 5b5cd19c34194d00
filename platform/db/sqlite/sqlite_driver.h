#pragma once
// The embedded SQLite driver (registered as "SQLITE").
//
// Connection parameters:
//   DATABASE NAME or PATH   database file (":memory:" and "file:" URIs allowed)
//   USER NAME               what USER returns (upper-cased; default KORVO)
//   OPEN MODE               "READ ONLY" opens the file read-only (default READ/WRITE)
//   BUSY TIMEOUT            milliseconds to wait for a lock held by another connection (5000)
//
// Each connection installs the ora_* runtime and the registered server objects, and
// serves its own catalog: Oracle's SCHEMA.NAME is the table or view "SCHEMA__NAME".

#include "platform/db/driver.h"
#include "platform/db/sql/translator.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;

namespace platform::db::sqlite {

struct SessionState;

class SqliteDriver : public Driver {
public:
    QString name() const override { return QStringLiteral("SQLITE"); }
    std::unique_ptr<DriverConnection> open(const ParamList& params) override;
};

class SqliteConnection : public DriverConnection, public sql::Catalog {
public:
    explicit SqliteConnection(const ParamList& params);  // throws Error(Connection)
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // DriverConnection
    sql::Dialect dialect() const override { return sql::Dialect::SQLite; }
    const sql::Catalog& catalog() const override { return *this; }
    std::unique_ptr<Cursor> query(const QString& targetSql, const std::vector<Value>& values,
                                  const std::vector<ColumnDesc>& columnHints) override;
    long long execute(const QString& targetSql, const std::vector<Value>& values) override;
    void commit() override;
    void rollback() override;
    QString userName() const override;
    QByteArray catalogKey() const override;

    // Catalog
    std::optional<std::vector<sql::CatalogColumn>> columns(const QString& schema, const QString& table) const override;
    QString physicalName(const QString& schema, const QString& table) const override;
    FieldType functionType(const QString& dottedName) const override;

    // The raw connection, for the plant database tools and benchmarks. Statements run on
    // it directly bypass the catalog cache: call invalidateCatalog() after DDL there.
    sqlite3* raw() const;
    SessionState& sessionState();
    const QString& path() const;
    void invalidateCatalog();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Maps an Oracle declared type ("NUMBER(12,3)", "VARCHAR2(60)", "DATE"...) to a field type.
FieldType fieldTypeOfDeclared(const QString& declaredType);

}  // namespace platform::db::sqlite
