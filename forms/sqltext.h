#pragma once
// Rewriting of statement texts by the marker lines. Query texts that code rewrites carry
// the lines "/* Clausula WHERE */" and "/* Clausula ORDER BY */": conditions go in at the
// first, sorting replaces everything from the second on. Only identifiers chosen from the
// result's own column names are written into a statement; typed words travel as bound
// parameters.

#include <QString>
#include <QStringList>

namespace forms::sqltext {

QString whereMarker();    // "/* Clausula WHERE */"
QString orderByMarker();  // "/* Clausula ORDER BY */"

// "name" with embedded double quotes doubled.
QString quoteIdentifier(const QString& name);

// Index of the last line containing `marker`, -1 when none.
int lastLineWith(const QStringList& lines, const QString& marker);

// Sorting of a consultation window's grid: the lines from the last ORDER BY marker on are
// dropped (a marker on the first line counts as none, and then a WHERE marker is added),
// then the ORDER BY marker and "ORDER BY <quoted field>" are appended.
QStringList consultSortedBy(const QStringList& sql, const QString& field);

// The lines of a lookup dialog's search: the lines from the last WHERE marker up to the
// last ORDER BY marker are replaced by the WHERE marker and `conditionLine`.
QStringList withSearchCondition(const QStringList& sql, const QString& conditionLine);

// Title sorting of the lookup dialogs 2 and 5: everything from the last ORDER BY marker
// to the end is replaced by the marker and "ORDER BY <quoted field>".
QStringList sortedFromOrderMarker(const QStringList& sql, const QString& field);

// Title sorting of the first lookup dialog, which works on any statement text: split at
// the first "where" and the first "order by" (case-insensitive), rebuild the text and
// alternate between ascending and descending order on repeated clicks of one column.
QString toggledSortText(const QString& text, const QString& field);

}  // namespace forms::sqltext
