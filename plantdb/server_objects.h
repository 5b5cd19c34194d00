#pragma once
// The plant database's server objects: the packages, procedures and functions the module
// calls, as SQLite functions named by their upper-case dotted Oracle name, plus the
// per-connection hand-off table and a controllable server clock.
//
// On every connection:
//   temp."KORVO__KORVO_SESSION" (NAME, C_VALUE, N_VALUE, D_VALUE): private to the connection.
//   temp."KORVO_FIS__INCONSISTENCIA_CONTABILIZACAO" (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE,
//       DOCUMENTO, DESCRICAO_ERRO): private to the connection too.
//   "KORVO.PKG_KORVO.SET_EMPRESA"(n) / "KORVO.PKG_KORVO.GET_EMPRESA"(): the session's
//       company (NULL until set).
//   "KORVO.SET_NLS_PARAMETERS"(): Brazilian session: NLS date format DD/MM/YYYY, numeric
//       characters ",.".
//   "KORVO.PERMISSAO_EMPRESA"(n): 1 when KORVO.USUARIO_EMPRESA links the session's user to
//       company n, else 0 (NULL company: 0).
//   "KORVO.PKG_ERRO.MENSAGEM_ERRO"(text): the Portuguese text shown for a raw error message.
//   "KORVO_PCP.PKG_PARAMETROS.REFORMATA_COD_RASTREABILIDADE"(empresa, code): see
//       reformatTraceabilityCode().
//   "KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"(): copies the pending
//       postings (KORVO_FIS.CONTABILIZACAO_PENDENTE) of the session's company (all companies
//       when none is set) whose USUARIO is NULL or the session's user into
//       the connection's KORVO_FIS.INCONSISTENCIA_CONTABILIZACAO; returns the number of rows
//       recorded.
//   "KORVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"(): deletes the rows this
//       connection recorded (the only ones it sees); returns how many were deleted.
//   ora_sysdate(): server clock in days since 1899-12-30, whole seconds. PLANTDB_SETTINGS
//       row SERVER_CLOCK_FIXED_DAYS (a day count) fixes it; otherwise the local clock plus
//       SERVER_CLOCK_OFFSET_DAYS (days, may be fractional or negative; 0 when absent).

#include <QString>

#include <optional>

struct sqlite3;

namespace platform::db::sqlite {
struct SessionState;
}

namespace plantdb {

// Registers the installer with the engine's SQLite driver (once per process; calling it
// again replaces the same registration).
void registerServerObjects();

// Installs the objects on one connection directly (used by the registered installer, the
// generator and tests that work on a raw sqlite3 handle). The state must outlive the
// connection; nullptr is allowed (USER is then unknown and the NLS switch does nothing).
void installServerObjects(sqlite3* db, platform::db::sqlite::SessionState* state);

// Error text rule of KORVO.PKG_ERRO.MENSAGEM_ERRO.
QString errorMessageText(const QString& raw);

// Traceability reformatting rule: when the code has exactly as many characters as the mask
// has '#', each '#' takes the next character of the code and every other mask character is
// written as it is; any other code (another shape, e.g. a production order's own text, or
// "-") and any code of a company without a mask are returned unchanged.
// Example: mask "####.######.####", code "1234150324ØØØØ" -> "1234.150324.ØØØØ".
QString reformatTraceabilityCode(const QString& code, const QString& mask);

// Days since 1899-12-30 of a local date-time (the module's date representation).
double daysOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace plantdb
