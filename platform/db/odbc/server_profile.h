#pragma once
// What the ODBC driver does differently for each kind of server behind it (the DIALECT
// parameter): how a statement's markers are written, how a date-time travels, which
// refusal is worth a second try, what a session runs first, and the catalog the
// translator reads. The driver's body asks its profile and knows no server of its own.
//
// Value kinds are the letters of a statement's signature, one per value: i (whole
// number), f (other number), x (exact decimal), d (date-time), t (text), e (empty text),
// b (blob), n (NULL), u (a NULL sent again as text).

#include "platform/db/odbc/markers.h"
#include "platform/db/postgres/server_catalog.h"
#include "platform/db/sql/translator.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform::db::odbc {

// The connection as a profile uses it; failures are the driver's Error.
class ProfileConnection : public postgres::CatalogRows {
public:
    // Runs a statement that takes no values and gives no rows.
    virtual void execDirect(const QString& sql) = 0;
    // The login as the ODBC driver reports it (may be empty).
    virtual QString reportedUser() const = 0;
    // Ends the transaction the session's set-up opened, when statements do not commit on
    // their own.
    virtual void commitSetup() = 0;

protected:
    ~ProfileConnection() = default;
};

class ServerProfile {
public:
    virtual ~ServerProfile() = default;

    // The dialect the engine hands the statements over in.
    virtual sql::Dialect dialect() const = 0;
    // The statement with '?' markers, for values of the kinds `signature` lists.
    virtual MarkedStatement mark(const QString& sql, const QString& signature) const = 0;
    // Whether a date-time is bound as its day count (a DOUBLE) rather than a TIMESTAMP.
    virtual bool datesAsDays() const = 0;
    // Whether a statement with NULLs that the server refused with SQLSTATE `state` is run
    // again with them sent as text.
    virtual bool retriesNullsAsText(const QString& state) const = 0;
    // Runs what every session starts with and returns the login's name in upper case, as
    // USER gives it (`loginUser`, the USER NAME parameter, when the server tells none).
    virtual QString startSession(ProfileConnection& connection, const QString& loginUser) = 0;

    // The catalog the translator reads; its key, empty when no translation is shared; and
    // forgetting its answers (after DDL).
    virtual const sql::Catalog& catalog() const = 0;
    virtual QByteArray catalogKey() const = 0;
    virtual void invalidateCatalog() = 0;
};

// "oracle": the module's statements pass unchanged, dates travel as TIMESTAMP, nothing is
// asked of the server's catalog.
std::unique_ptr<ServerProfile> oracleProfile();
// "postgresql": the PostgreSQL plant (plantdb/postgres_plant.h), reached as the libpq driver
// reaches it: the same session settings, typed markers and catalog, dates as day counts.
std::unique_ptr<ServerProfile> postgresProfile(ProfileConnection& connection);

// The profile a DIALECT value names (see dialectOf); throws Error(Connection) otherwise.
std::unique_ptr<ServerProfile> profileOf(const QString& dialect, ProfileConnection& connection);

}  // namespace platform::db::odbc
