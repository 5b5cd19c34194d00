// An Oracle server through its ODBC driver: the module's statements are its own SQL.

#include "platform/db/odbc/server_profile.h"

namespace platform::db::odbc {

namespace {

// Statements reach an Oracle server untranslated, so the translator asks nothing of it.
class UntranslatedCatalog final : public sql::Catalog {
public:
    std::optional<std::vector<sql::CatalogColumn>> columns(const QString&, const QString&) const override
    {
        return std::nullopt;
    }
    // Oracle quotes names as PostgreSQL does.
    QString physicalName(const QString& schema, const QString& table) const override
    {
        return postgres::quotedName(schema, table);
    }
};

class OracleProfile final : public ServerProfile {
public:
    sql::Dialect dialect() const override { return sql::Dialect::Oracle; }
    MarkedStatement mark(const QString& sql, const QString&) const override { return markOracle(sql); }
    bool datesAsDays() const override { return false; }
    bool retriesNullsAsText(const QString&) const override { return false; }

    QString startSession(ProfileConnection& connection, const QString& loginUser) override
    {
        const QString user = connection.reportedUser().toUpper();
        return user.isEmpty() ? loginUser.trimmed().toUpper() : user;
    }

    const sql::Catalog& catalog() const override { return catalog_; }
    QByteArray catalogKey() const override { return {}; }
    void invalidateCatalog() override {}

private:
    UntranslatedCatalog catalog_;
};

}  // namespace

std::unique_ptr<ServerProfile> oracleProfile() { return std::make_unique<OracleProfile>(); }

}  // namespace platform::db::odbc
