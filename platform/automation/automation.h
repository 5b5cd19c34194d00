#pragma once
// The stand-in for the spreadsheet automation servers: the "automation" export writes the
// workbook itself, cell by cell with the rules a spreadsheet program applies to typed-in
// text, and opening a saved spreadsheet starts LibreOffice Calc or the desktop's default
// program for the file.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform::db {
class Query;
}

namespace platform::automation {

// Writes the first `columnCount` fields (0 = all) of every record of `query`, from its
// first record, to a new workbook saved at `fileName`:
// - the header row (field names) is written on the first record's pass, so an empty query
//   leaves a workbook without one; a column is widened to the name's length + 3 when
//   narrower;
// - a non-null value widens its column to the text's length + 10 when narrower;
// - a value whose text reads as a number (module settings) is written as that number,
//   unless it has more digits than a spreadsheet number holds exactly (more than 15
//   significant digits: long box numbers), which stay text; else a text that reads as a
//   day/month/year date is written as a date; else as text. A null value leaves the cell
//   empty.
// Throws on write errors.
void exportQuery(platform::db::Query& query, const QString& fileName, int columnCount);

// Opens a spreadsheet with LibreOffice Calc ("soffice --calc") or else the desktop's
// default program ("xdg-open"), found through PATH and started in viewerEnvironment().
// False when neither could be started.
bool openSpreadsheet(const QString& fileName);

// The process's environment without what could hand a secret to the viewer: every
// KORVO_* setting and PGPASSWORD.
QProcessEnvironment viewerEnvironment();

// How programs are started (replaceable for tests that have no desktop); returns whether
// the program started.
using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
void setLauncher(Launcher launcher);  // empty = QProcess::startDetached

}  // namespace platform::automation
