#pragma once
// Small questions to the server on the shared connection "Data_Base", and two text
// helpers for query texts. Each server call builds its own query, runs its statement and
// releases the query before returning; none keeps state between calls. Failures of the
// statements reach the caller (LogotipoEmpresa excepted: it turns them into no logo).

#include "session/text/text_replace.h"

#include <QImage>
#include <QString>
#include <QVariant>

#include <optional>

namespace platform::db {
class Database;
class Query;
}  // namespace platform::db

// Reads the host's hand-off rows (names beginning with "*BDE*", by position) as
// "name=value" lines, each followed by CR LF, and deletes those rows. A CR or LF inside a
// name or a value is read as a space, so one row always gives one line.
QString LeParametrosSessao();

// Legal name of a company, upper-cased in the ASCII letters only; "<Todas>" for codes of
// 0 or less (without asking the server); empty when the company does not exist.
QString NomeDaEmpresa(double empresa);

// Logo of the session's current company: only a valid Windows bitmap; none otherwise,
// and on any failure, without a message.
std::optional<QImage> LogotipoEmpresa();

// The session's database user.
QString UsuarioAtual();

// First column of the first row of "SELECT column FROM table WHERE key = :1 [AND (extra)]",
// the key value bound as text; null when no row. table, column, key and extra are the
// caller's fixed texts, never user input.
QVariant BuscaValor(const QString& tabela, const QString& campo, const QString& chave, const QString& condicaoExtra,
                    const QVariant& valor);

// The session's current company (0 when the server returns no row).
QVariant EmpresaAtual();

// The server clock in days since 1899-12-30.
double DataHoraServidor();

// SubstituiTexto (session/text/text_replace.h) on every line of the query's statement;
// the statement's parameters keep their values.
void SubstituiNoSQL(platform::db::Query& query, const QString& procura, const QString& substituto);

namespace session {
// Prepares a new session of the plant as the module does once connected (after the role):
// the national settings, then `empresa` as the current company. The connection keeps both
// statements, so that a fresh session after a lost server is prepared alike.
void prepareSession(platform::db::Database& db, double empresa);
}  // namespace session
