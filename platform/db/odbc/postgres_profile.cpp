// The PostgreSQL plant through the server's ODBC driver, kept as the libpq driver keeps it:
// the same session settings, the same catalog, values typed as libpq binds them.

#include "platform/db/odbc/server_profile.h"

namespace platform::db::odbc {

namespace {

class PostgresProfile final : public ServerProfile {
public:
    explicit PostgresProfile(ProfileConnection& connection) : catalog_(connection) {}

    sql::Dialect dialect() const override { return sql::Dialect::PostgreSQL; }

    MarkedStatement mark(const QString& sql, const QString& signature) const override
    {
        MarkedStatement m = markPostgres(sql);
        typeMarkers(m, signature);
        return m;
    }

    // The plant keeps dates as day counts.
    bool datesAsDays() const override { return true; }

    // A NULL whose type the server cannot tell from its place.
    bool retriesNullsAsText(const QString& state) const override
    {
        return state == QLatin1String("42P18") || state == QLatin1String("42804");
    }

    QString startSession(ProfileConnection& connection, const QString&) override
    {
        for (const char* setting : postgres::kSessionSetup)
            connection.execDirect(QString::fromUtf8(setting));
        const auto r = connection.catalogRows(postgres::kSessionUserQuery, {});
        connection.commitSetup();
        return r.empty() ? QString() : r.front().front();
    }

    const sql::Catalog& catalog() const override { return catalog_; }
    QByteArray catalogKey() const override { return catalog_.key(); }
    void invalidateCatalog() override { catalog_.invalidate(); }

private:
    // The PostgreSQL ODBC driver sends every text as a value of unknown type, and leaves
    // the server to guess; the plant's functions are overloaded, so a guess may fail or
    // pick another. Each marker states the type its value travels with instead, as the
    // libpq driver binds them. A NULL stays untyped ('n'; the server takes it for what its
    // place asks) unless it was sent again as text ('u').
    static void typeMarkers(MarkedStatement& m, const QString& signature)
    {
        for (qsizetype k = static_cast<qsizetype>(m.position.size()) - 1; k >= 0; --k) {
            const int index = m.valueIndex[static_cast<std::size_t>(k)];
            const QChar kind = index >= 0 && index < signature.size() ? signature.at(index) : QLatin1Char('n');
            const char* type = nullptr;
            switch (kind.toLatin1()) {
            case 'i': type = "int8"; break;
            case 'f':
            case 'd': type = "float8"; break;
            case 't':
            case 'e':
            case 'u': type = "text"; break;
            case 'b': type = "bytea"; break;
            case 'x': type = "numeric"; break;
            default: break;
            }
            if (!type)
                continue;
            const int at = m.position[static_cast<std::size_t>(k)];
            m.sql.replace(at, 1, QStringLiteral("(?::%1)").arg(QLatin1String(type)));
        }
    }

    postgres::ServerCatalog catalog_;
};

}  // namespace

std::unique_ptr<ServerProfile> postgresProfile(ProfileConnection& connection)
{
    return std::make_unique<PostgresProfile>(connection);
}

}  // namespace platform::db::odbc
