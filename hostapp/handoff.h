#pragma once
// What the host does before it hands its connection to the module: open the plant
// database through the engine and write the hand-off rows.

#include "platform/db/driver.h"

#include <QString>

namespace platform::db {
class ConnectionHandle;
class Session;
}  // namespace platform::db

namespace hostapp {

// Connection parameters of the plant: a file, a postgresql:// or an odbc:// target
// (platform/db/connection_target.h).
platform::db::ParamList plantConnectionParams(const QString& databasePath, const QString& userName);

// Writes one hand-off row per parameter ("*BDE*" + name, value, position from 1) and
// "LANGUAGE" last, on the given connection. Passwords never leave the host: no PASSWORD
// parameter, and a connection string loses its password (connection_target.h). A name or value
// holding a line break is refused (std::invalid_argument) before any row is written.
void writeHandOff(platform::db::Session& session, platform::db::ConnectionHandle* handle,
                  const platform::db::ParamList& params, int language);

}  // namespace hostapp
