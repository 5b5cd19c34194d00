#pragma once
// Per-connection state of an SQLite "server session": what the Oracle functions
// emulated on SQLite need to know about the session they run in.

#include "platform/db/oracle/nls.h"

#include <QString>

struct sqlite3;

namespace platform::db::sqlite {

// The national settings start as Oracle's defaults and change with SET_NLS_PARAMETERS.
struct SessionState : oracle::NlsSettings {
    QString user;  // what USER returns (upper case)
};

// Installs the ora_* functions on a connection. The state must outlive the connection
// (the driver owns it). platform/db/oracle/README.md is the contract with the translator.
void installOracleFunctions(sqlite3* db, SessionState* state);

// The state installed on a connection (nullptr when none).
SessionState* sessionState(sqlite3* db);

}  // namespace platform::db::sqlite
