/*
 * Turns a DIALECT value into its server's profile; an unknown value throws in dialectOf, and the
 * PostgreSQL profile alone is handed the connection.
 */
#include "platform/db/odbc/server_profile.h"

#include "platform/db/odbc/odbc_driver.h"

namespace platform::db::odbc {

std::unique_ptr<ServerProfile> profileOf(const QString& dialect, ProfileConnection& connection)
{
    switch (dialectOf(dialect)) {
    case sql::Dialect::Oracle: return oracleProfile();
    case sql::Dialect::PostgreSQL: return postgresProfile(connection);
    case sql::Dialect::SQLite: break;  // dialectOf refuses it
    }
    return oracleProfile();
}

}  // namespace platform::db::odbc
