#pragma once
// Server objects of an SQLite database (packages, functions, procedures): C++ code that
// is installed on every connection the SQLite driver opens, the way a server would have
// them. The plant database registers its objects here once per process.

#include "platform/db/value.h"

#include <QString>

#include <functional>
#include <string>

struct sqlite3;

namespace platform::db::sqlite {

struct SessionState;

using ServerObjectInstaller = std::function<void(sqlite3* db, SessionState* state)>;

// Registers an installer under a name (a second registration under the same name
// replaces the first). Installers run in registration order after the ora_* functions.
void registerServerObjects(const std::string& name, ServerObjectInstaller installer);

// Runs every registered installer on a new connection (called by the driver).
void installServerObjects(sqlite3* db, SessionState* state);

// Result type of a server function (upper-case dotted name, e.g.
// "KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE"), so that a column computed by
// it reaches the caller typed. SQLite functions have no declared result type of their own.
void registerServerFunctionType(const QString& dottedName, FieldType type);
FieldType serverFunctionType(const QString& dottedName);  // Unknown when never registered

}  // namespace platform::db::sqlite
