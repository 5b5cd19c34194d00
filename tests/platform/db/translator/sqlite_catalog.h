#pragma once
// A catalog read from a live SQLite connection, the way the SQLite target lays out
// Oracle objects: SCHEMA.NAME is the table or view "SCHEMA__NAME" (main or temp), and
// declared Oracle types give the field types.

#include "platform/db/sql/translator.h"

#include <sqlite3.h>

#include <map>

namespace translator_test {

class SqliteCatalog : public platform::db::sql::Catalog {
public:
    explicit SqliteCatalog(sqlite3* db) : db_(db) {}

    std::optional<std::vector<platform::db::sql::CatalogColumn>> columns(const QString& schema,
                                                                         const QString& table) const override;
    QString physicalName(const QString& schema, const QString& table) const override;
    platform::db::FieldType functionType(const QString& dottedName) const override
    {
        const auto it = functionTypes.find(dottedName);
        return it == functionTypes.end() ? platform::db::FieldType::Unknown : it->second;
    }

    std::map<QString, platform::db::FieldType> functionTypes;  // result types of server functions

    static platform::db::FieldType typeOfDeclared(const QString& declared);

private:
    QString storedName(const QString& schema, const QString& table) const;
    bool isTemp(const QString& stored) const;

    sqlite3* db_;
};

}  // namespace translator_test
