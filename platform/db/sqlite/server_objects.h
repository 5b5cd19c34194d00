#pragma once
// Server objects of an SQLite database (packages, functions, procedures): C++ code that
// is installed on every connection the SQLite driver opens, the way a server would have
// them. The plant database registers its objects here once per process.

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

}  // namespace platform::db::sqlite
