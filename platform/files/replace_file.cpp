#include "platform/files/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {
namespace {

QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw WriteError(cannotWriteMessage(path, reason));
}

// The file that is really replaced: a link is followed, so the link stays a link.
QString resolvedTarget(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString real = info.symLinkTarget();
        if (!real.isEmpty())
            return real;
    }
    return info.absoluteFilePath();
}

QString hiddenNameBeside(const QString& target)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
           + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36) + QStringLiteral(".tmp");
}

// Makes the rename itself durable; a failure here loses nothing already on disk.
void syncFolder(const QString& target)
{
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace

QString cannotWriteMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2. O arquivo anterior, se havia um, foi mantido.")
        .arg(QDir::toNativeSeparators(path), reason);
}

void openSaveFile(QSaveFile& file, const QString& path)
{
    file.setFileName(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
}

void commitSaveFile(QSaveFile& file)
{
    if (!file.commit())
        fail(file.fileName(), file.errorString());
    syncFolder(file.fileName());
}

ReplaceFile::ReplaceFile(const QString& target) : target_(resolvedTarget(target))
{
    const QByteArray targetName = QFile::encodeName(target_);
    const QByteArray folder = QFile::encodeName(QFileInfo(target_).absolutePath());
    struct stat existing {};
    const bool replaces = ::stat(targetName.constData(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode))
        fail(target_, QStringLiteral("é uma pasta"));

    // A file without a name first: nothing to clean up whatever happens to the process.
    fd_ = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        writePath_ = QStringLiteral("/proc/self/fd/%1").arg(fd_);
        if (::access(QFile::encodeName(writePath_).constData(), W_OK) != 0) {
            ::close(fd_);
            fd_ = -1;
            writePath_.clear();
        }
    }
    if (fd_ < 0) {
        // A hidden name beside the target, created here so that nobody else owns it.
        int fd = -1;
        for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
            namedPath_ = hiddenNameBeside(target_);
            fd = ::open(QFile::encodeName(namedPath_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            const int err = errno;
            namedPath_.clear();
            fail(target_, systemReason(err));
        }
        if (replaces)
            ::fchmod(fd, existing.st_mode & 07777);
        ::close(fd);
        writePath_ = namedPath_;
    } else if (replaces) {
        ::fchmod(fd_, existing.st_mode & 07777);
    }
}

ReplaceFile::~ReplaceFile()
{
    if (!done_)
        discard();
}

void ReplaceFile::discard()
{
    done_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!namedPath_.isEmpty()) {
        ::unlink(QFile::encodeName(namedPath_).constData());
        namedPath_.clear();
    }
}

void ReplaceFile::commit()
{
    if (done_)
        throw std::logic_error("ReplaceFile::commit after commit or discard");
    const QByteArray targetName = QFile::encodeName(target_);
    if (fd_ >= 0) {
        if (::fsync(fd_) != 0) {
            const int err = errno;
            discard();
            fail(target_, systemReason(err));
        }
        // Give the file a name beside the target, then move it over the target.
        const QByteArray source = QFile::encodeName(writePath_);
        int err = 0;
        for (int attempt = 0; attempt < 16; ++attempt) {
            namedPath_ = hiddenNameBeside(target_);
            if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(namedPath_).constData(), AT_SYMLINK_FOLLOW) == 0) {
                err = 0;
                break;
            }
            err = errno;
            namedPath_.clear();
            if (err != EEXIST)
                break;
        }
        if (err != 0) {
            discard();
            fail(target_, systemReason(err));
        }
        ::close(fd_);
        fd_ = -1;
    } else {
        const int fd = ::open(QFile::encodeName(namedPath_).constData(), O_RDONLY | O_CLOEXEC);
        const int err = fd < 0 ? errno : (::fsync(fd) == 0 ? 0 : errno);
        if (fd >= 0)
            ::close(fd);
        if (err != 0) {
            discard();
            fail(target_, systemReason(err));
        }
    }
    if (::rename(QFile::encodeName(namedPath_).constData(), targetName.constData()) != 0) {
        const int err = errno;
        discard();
        fail(target_, systemReason(err));
    }
    namedPath_.clear();
    done_ = true;
    syncFolder(target_);
}

}  // namespace platform::files
