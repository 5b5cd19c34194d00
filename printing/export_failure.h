#pragma once
// What the user is told when a spreadsheet could not be written: the cause found on the
// disk (missing folder, a folder where the file should be, no permission to write, no free
// space), in Portuguese, instead of a guess about which programs are installed.

#include <QString>

namespace printing {

enum class WriteFailure { MissingFolder, IsFolder, NotWritable, DiskFull, Unknown };

// Looks at the target after a failed write. Checked in that order; Unknown when the disk
// shows nothing wrong.
WriteFailure diagnoseWriteFailure(const QString& path);

// "Erro ao Gerar Arquivo! " followed by what failed, with the folder or file named.
QString writeFailureMessage(WriteFailure failure, const QString& path);

// Free space below this is taken for a full disk.
inline constexpr qint64 kNearlyFullBytes = 1024 * 1024;

}  // namespace printing
