#pragma once
// Text replacement in statement texts: how markers such as /*DETALHES*/ become columns.
// One implementation for every caller, the session's server helpers and the shipping
// statements alike.

#include <QString>
#include <QStringList>

// Replaces every occurrence of procura (case-sensitive), left to right, never overlapping;
// the inserted text is not searched again. An empty procura leaves the source unchanged.
QString SubstituiTexto(const QString& origem, const QString& procura, const QString& substituto);

// SubstituiTexto on every line of a statement, first to last; the lines stay apart.
void SubstituiNoSQL(QStringList& linhas, const QString& procura, const QString& substituto);
