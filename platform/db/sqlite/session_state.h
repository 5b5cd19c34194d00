#pragma once
// Per-connection state of an SQLite "server session": what the Oracle functions
// emulated on SQLite need to know about the session they run in.

#include <QString>

struct sqlite3;

namespace platform::db::sqlite {

struct SessionState {
    QString user;                          // what USER returns (upper case)
    QString nlsDateFormat = QStringLiteral("DD-MON-RR");  // Oracle's default until SET_NLS_PARAMETERS
    QString nlsNumericCharacters = QStringLiteral(".,");  // decimal, group
    // Language of month and day names (TO_CHAR / TO_DATE): "AMERICAN" until
    // SET_NLS_PARAMETERS, "BRAZILIAN PORTUGUESE" after it.
    QString nlsDateLanguage = QStringLiteral("AMERICAN");
    QString nlsCurrency = QStringLiteral("$");           // what the L number format element prints
};

// Installs the ora_* functions on a connection. The state must outlive the connection
// (the driver owns it). See oracle_functions.md for the contract with the translator.
void installOracleFunctions(sqlite3* db, SessionState* state);

// The state installed on a connection (nullptr when none).
SessionState* sessionState(sqlite3* db);

}  // namespace platform::db::sqlite
