#pragma once
// Where an export writes and what the user is told about it: the path the user gave taken
// to a full path, the success messages naming the file written, and the failures saying
// the real cause (missing folder, a folder or a device where the file should be, no
// permission, a read-only or full disk) in Portuguese.

#include <QString>

#include <exception>

namespace printing {

// The file an export writes for the path the user gave: blanks around it dropped, a
// relative name taken inside the user's documents folder (the host's working folder is
// nothing the user chose). Empty when only blanks were given.
QString exportTarget(const QString& typed);

// What the user is told when no path (or only blanks) was given.
QString noExportPathMessage();

// A success message with the file written on a line of its own after it.
QString withWrittenFile(const QString& message, const QString& path);

// "Erro ao Gerar Arquivo! " followed by what failed, with the folder or file named; for a
// failure that is not the file's, the failure's own text.
QString writeFailureMessage(const std::exception& e);

}  // namespace printing
