#pragma once
// What the engine asks a PostgreSQL plant server about itself, whichever road reaches it
// (libpq, or ODBC with the "postgresql" dialect): the session settings every connection
// runs first, the catalog statements the translator's Catalog is answered from, and how a
// server type name reads as an engine field type. Statements take $n markers.
// ServerCatalog answers the translator from those statements for either driver, which only
// runs them (CatalogRows).

#include "platform/db/sql/translator.h"
#include "platform/db/value.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace platform::db::postgres {

// Run once per connection, in order: day counts printed in full; the module's FROM lists
// (a dozen tables and more) planned as a whole rather than in the order written, by the
// server's genetic search at its lightest effort: the report statements (17 tables) are
// planned in a quarter of the time, into plans that run as fast (bench_shipping_scale's
// "first" column; the server plans each of a statement's first five runs afresh).
extern const char* const kSessionSetup[5];

// One row, one column: the login user in upper case (what USER returns).
extern const char kSessionUserQuery[];

// $1 = a quoted, qualified name. Rows: column name, type name, base type name of a domain
// ('' otherwise), whether the relation exists (1 or 0; one row with null columns when it
// has none). Ordered by column position.
extern const char kColumnsQuery[];

// $1 = upper-case dotted Oracle name of a server function. At most one row: its result
// type name and the base type name of a domain ('' otherwise).
extern const char kFunctionTypeQuery[];

// Schema, table, column and type name of every column of every user relation: the
// catalog's shape, digested into the key under which translations are shared.
extern const char kCatalogShapeQuery[];

// The engine's type of a catalog column from its type name and, for a domain, its base
// type's name. The domain ora_date holds day counts and reads as a date-time.
FieldType typeOfName(const QString& name, const QString& baseName);

// "SCHEMA"."TABLE" (or "TABLE" without schema), with embedded quotes doubled.
QString quotedName(const QString& schema, const QString& table);

// What a driver does for the catalog: runs one catalog statement with text values for its
// $n markers, on its own connection, and gives back the rows as texts (a null cell as an
// empty one). Failures are the driver's own Error.
class CatalogRows {
public:
    virtual std::vector<std::vector<QString>> catalogRows(const char* sql, const std::vector<QString>& values) = 0;

protected:
    ~CatalogRows() = default;
};

// The translator's Catalog of a PostgreSQL plant server: each table and function is asked
// once and its answer kept until invalidate() (after DDL), as is the catalog's key.
class ServerCatalog final : public sql::Catalog {
public:
    explicit ServerCatalog(CatalogRows& server) : server_(server) {}

    std::optional<std::vector<sql::CatalogColumn>> columns(const QString& schema, const QString& table) const override;
    QString physicalName(const QString& schema, const QString& table) const override;
    FieldType functionType(const QString& dottedName) const override;

    // The shape of every user schema (tables, columns and their types) as a digest: plant
    // databases built from one schema share translations, whichever driver reached them.
    QByteArray key() const;
    void invalidate();

private:
    CatalogRows& server_;
    mutable QHash<QString, std::optional<std::vector<sql::CatalogColumn>>> columnCache_;
    mutable QHash<QString, FieldType> functionCache_;
    mutable QByteArray key_;
};

}  // namespace platform::db::postgres
