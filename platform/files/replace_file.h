#pragma once
// Files that replace their target only when complete, and only regular files.
//
// Every file the module writes (PDF, xlsx, a demo plant) is written under another name in
// the target's folder and renamed over the target once it is whole and on disk. A failure,
// a cancel or a killed process therefore leaves any previous file exactly as it was, and
// never a partial file under the final name. The new file takes the permissions of the
// file it replaces.
//
// Only a regular file is ever replaced. A device node, a FIFO, a socket or a folder at the
// target is refused before anything is written (checkOutputTarget): renaming over them
// would swap a machine's /dev/null for a PDF when run as root. A link is followed, as the
// system follows it when the path is opened (so its protections for links in shared
// folders apply), and the file it leads to is replaced while the link stays; a link that
// leads nowhere is refused, since there is no file the user could have meant.
//
// A writer that streams its bytes uses FileWriter. A writer that wants a file name
// (libxlsxwriter) uses ReplaceFile: it hands out a name to write to and renames on
// commit(). Where the system allows it, that name reaches a file without a directory
// entry, so even a killed process leaves nothing behind; elsewhere it is a hidden name
// beside the target, removed on any failure.
//
// Failures are WriteErrors whose user text says the system's reason in Portuguese (never
// the system's English words alone; those stay in the technical text).

#include "platform/error/error.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace platform::files {

// What went wrong, in the terms the user is told.
enum class WriteFailure {
    DiskFull,         // no space, or the user's quota is used up
    NoPermission,     // the folder or the file may not be written by this user
    ReadOnlyDisk,     // the folder is on a medium mounted read-only
    MissingFolder,    // the folder of the target does not exist
    NotAFolder,       // a part of the folder's path is a file
    IsFolder,         // the target is a folder
    NameTooLong,      // the path or one of its names is longer than the system allows
    NotARegularFile,  // a device, FIFO, socket or a link that leads nowhere is at the target
    Other,
};

// The kind of failure a system error number (errno) of a write means.
WriteFailure failureOf(int errorNumber);
// The user's words for a system error number, e.g. "não há espaço livre no disco"; a
// number without words of its own gets a Portuguese text with the number.
QString reasonText(int errorNumber);

// A file could not be written. userText() names the file and says why in Portuguese; the
// technical text is the same followed by `detail`, the system's or a library's own words.
class WriteError : public platform::Error {
public:
    WriteError(const QString& path, WriteFailure failure, const QString& reason, const QString& detail);
    // From a system error number of an operation on `path`.
    WriteError(const QString& path, int errorNumber);
    ~WriteError() override;

    const QString& path() const { return path_; }
    WriteFailure failure() const { return failure_; }
    const QString& reason() const { return reason_; }  // Portuguese, without the file's name

private:
    QString path_;
    WriteFailure failure_;
    QString reason_;
};

// Checks, before anything is written, that `path` may be replaced by a regular file: it
// does not exist yet, or it is a regular file, or a link that leads to one. Returns the
// absolute path of the file that will be written (a link's target). Throws WriteError
// (NotARegularFile, IsFolder, or the system's reason) otherwise.
QString checkOutputTarget(const QString& path);

class ReplaceFile {
public:
    // Checks the target (checkOutputTarget) and prepares the file that will replace it;
    // throws WriteError when the target may not be replaced or its folder cannot take a
    // new file.
    explicit ReplaceFile(const QString& target);
    // Removes the file unless commit() succeeded.
    ~ReplaceFile();
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // The file that is replaced (a link's target).
    const QString& target() const { return target_; }
    // The name the writer opens (and may truncate) and writes; valid until commit() or
    // destruction.
    const QString& writePath() const { return writePath_; }
    // An open descriptor of that file, for writing; valid as long as writePath().
    int descriptor() const { return fd_; }
    // Flushes the written file to disk and renames it over the target. Throws WriteError
    // when that fails, or when something other than a regular file has taken the target's
    // place meanwhile; the target is then as it was and the written file is gone.
    void commit();
    // Drops the written file; the target is as it was.
    void discard();

private:
    QString target_;
    QString writePath_;
    QString namedPath_;  // the temporary directory entry, when there is one
    int fd_ = -1;
    bool unnamed_ = false;  // fd_ is a file without a directory entry
    bool done_ = false;
};

// A file written as a stream of bytes, through ReplaceFile: nothing reaches the target
// before commit(). Writes are buffered; a failed write throws WriteError with the
// system's reason.
class FileWriter {
public:
    explicit FileWriter(const QString& target);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void write(const char* data, qsizetype size);
    void write(const QByteArray& data) { write(data.constData(), data.size()); }
    qint64 pos() const { return pos_; }
    const QString& target() const { return file_.target(); }
    void commit();

private:
    void flush();
    ReplaceFile file_;
    QByteArray buffer_;
    qint64 pos_ = 0;
};

// The user's text for a file that could not be written.
QString cannotWriteMessage(const QString& path, const QString& reason);

// The user's documents folder, made when it does not exist yet (a fresh account without a
// desktop has none); the home folder when it cannot be made.
QString documentsFolder();
// `name` made fit to be a file name on any system the file may be copied to: no folder
// separators, none of the characters other systems refuse, no control characters, no
// blanks or dots at the ends, at most 100 characters; `fallback` when nothing is left.
QString safeFileName(const QString& name, const QString& fallback);

}  // namespace platform::files
