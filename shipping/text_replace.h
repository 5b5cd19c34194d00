#pragma once
// Text replacement in statement lines. Kept small and free so the shared session helpers
// can take its place once they exist.

#include <QString>
#include <QStringList>

namespace shipping {

// Replaces every occurrence of find (case-sensitive), left to right, never overlapping;
// an inserted replacement is not searched again. An empty find leaves the source as is.
QString SubstituiTexto(const QString& source, const QString& find, const QString& replacement);

// SubstituiTexto on every line of a statement, first to last.
void SubstituiNoSQL(QStringList& lines, const QString& find, const QString& replacement);

}  // namespace shipping
