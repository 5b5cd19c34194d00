#pragma once
// Files that replace their target only when complete.
//
// Every file the module writes (PDF, xlsx) is written under another name in the target's
// folder and renamed over the target once it is whole and on disk. A failure, a cancel or
// a killed process therefore leaves any previous file exactly as it was, and never a
// partial file under the final name. The new file takes the permissions of the file it
// replaces.
//
// A writer that writes through a QIODevice uses QSaveFile (openSaveFile / commitSaveFile
// add the module's error texts). A writer that wants a file name (libxlsxwriter) uses
// ReplaceFile: it hands out a name to write to and renames on commit(). Where the system
// allows it, that name reaches a file without a directory entry, so even a killed process
// leaves nothing behind; elsewhere it is a hidden name beside the target, removed on any
// failure.

#include "platform/error/error.h"

#include <QString>

#include <stdexcept>

class QSaveFile;

namespace platform::files {

// A file could not be written; the message is the user's (Portuguese) text, naming the
// file and the system's reason.
class WriteError : public platform::Error {
public:
    using platform::Error::Error;
};

// Opens `file` for writing `path`; throws WriteError when the folder cannot take a file.
void openSaveFile(QSaveFile& file, const QString& path);
// Puts the finished file in place of the target; throws WriteError (and leaves the target
// untouched) when any write failed or the rename is refused.
void commitSaveFile(QSaveFile& file);

class ReplaceFile {
public:
    // Prepares the file that will replace `target`; throws WriteError when the target's
    // folder cannot take a new file.
    explicit ReplaceFile(const QString& target);
    // Removes the file unless commit() succeeded.
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    const QString& target() const { return target_; }
    // The name the writer opens (and may truncate) and writes; valid until commit() or
    // destruction.
    const QString& writePath() const { return writePath_; }
    // Flushes the written file to disk and renames it over the target. Throws WriteError
    // when that fails; the target is then as it was and the written file is gone.
    void commit();
    // Drops the written file; the target is as it was.
    void discard();

private:
    QString target_;
    QString writePath_;
    QString namedPath_;  // the temporary directory entry, when there is one
    int fd_ = -1;        // the file without a name, when there is one
    bool done_ = false;
};

// The user's text for a file that could not be written.
QString cannotWriteMessage(const QString& path, const QString& reason);

}  // namespace platform::files
