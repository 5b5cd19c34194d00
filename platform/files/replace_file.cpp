#include "platform/files/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::files {
namespace {

QString systemText(int err)
{
    return QStringLiteral("%1 (errno %2)").arg(QString::fromLocal8Bit(std::strerror(err))).arg(err);
}

// A target refused before anything was written: nothing was touched, so the message says so.
[[noreturn]] void refuse(const QString& path, WriteFailure failure, const QString& reason)
{
    throw WriteError(path, failure, reason, QString());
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
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Refuses what stands at `path` unless it is a regular file or a folder; `st` describes it.
void refuseSpecial(const QString& path, const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        refuse(path, WriteFailure::IsFolder, QStringLiteral("o caminho é uma pasta"));
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        refuse(path, WriteFailure::NotARegularFile,
               QStringLiteral("o caminho leva a um dispositivo do sistema, não a um arquivo comum"));
    if (S_ISFIFO(st.st_mode))
        refuse(path, WriteFailure::NotARegularFile,
               QStringLiteral("o caminho leva a um FIFO (um canal entre programas), não a um arquivo comum"));
    if (S_ISSOCK(st.st_mode))
        refuse(path, WriteFailure::NotARegularFile,
               QStringLiteral("o caminho leva a um socket, não a um arquivo comum"));
    if (!S_ISREG(st.st_mode))
        refuse(path, WriteFailure::NotARegularFile, QStringLiteral("o caminho não leva a um arquivo comum"));
}

}  // namespace

WriteFailure failureOf(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT: return WriteFailure::DiskFull;
    case EACCES:
    case EPERM: return WriteFailure::NoPermission;
    case EROFS: return WriteFailure::ReadOnlyDisk;
    case ENOENT: return WriteFailure::MissingFolder;
    case ENOTDIR: return WriteFailure::NotAFolder;
    case EISDIR: return WriteFailure::IsFolder;
    case ENAMETOOLONG: return WriteFailure::NameTooLong;
    default: return WriteFailure::Other;
    }
}

QString reasonText(int err)
{
    switch (err) {
    case ENOSPC: return QStringLiteral("não há espaço livre no disco");
    case EDQUOT: return QStringLiteral("a cota de espaço em disco do usuário acabou");
    case EACCES: return QStringLiteral("sem permissão para gravar nesse local");
    case EPERM: return QStringLiteral("o sistema não permite a operação nesse local");
    case EROFS: return QStringLiteral("o disco está montado somente para leitura");
    case ENOENT: return QStringLiteral("a pasta não existe");
    case ENOTDIR: return QStringLiteral("uma parte do caminho não é uma pasta");
    case EISDIR: return QStringLiteral("o caminho é uma pasta");
    case ENAMETOOLONG: return QStringLiteral("o nome do arquivo ou do caminho é longo demais");
    case ELOOP:
        return QStringLiteral("o caminho passa por atalhos demais, ou por um atalho que o sistema não deixa seguir");
    case EFBIG: return QStringLiteral("o arquivo passa do tamanho máximo permitido");
    case EIO: return QStringLiteral("erro de leitura ou gravação no disco");
    case EMFILE:
    case ENFILE: return QStringLiteral("há arquivos abertos demais");
    case ENOMEM: return QStringLiteral("memória insuficiente");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("o arquivo está em uso");
    case EEXIST: return QStringLiteral("já existe um arquivo com esse nome");
    case EXDEV: return QStringLiteral("o arquivo novo e o destino ficaram em discos diferentes");
    case EOPNOTSUPP:
    case EINVAL: return QStringLiteral("o sistema de arquivos desse local não aceita a gravação");
    case ENXIO:
    case ENODEV: return QStringLiteral("o dispositivo não está disponível");
    case ETIMEDOUT:
    case ESTALE: return QStringLiteral("o disco de rede não respondeu");
    default: return QStringLiteral("erro do sistema nº %1").arg(err);
    }
}

namespace {

QString userTextFor(const QString& path, WriteFailure failure, const QString& reason)
{
    if (failure == WriteFailure::NotARegularFile)
        return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2; nada foi alterado.")
            .arg(QDir::toNativeSeparators(path), reason);
    return cannotWriteMessage(path, reason);
}

}  // namespace

// The technical text leads with the user's, so that a tool printing what() alone still
// says it in Portuguese.
WriteError::WriteError(const QString& path, WriteFailure failure, const QString& reason, const QString& detail)
    : platform::Error(userTextFor(path, failure, reason),
                      detail.isEmpty() ? userTextFor(path, failure, reason)
                                       : userTextFor(path, failure, reason) + QStringLiteral(" (") + detail + u')'),
      path_(path),
      failure_(failure),
      reason_(reason)
{
}

WriteError::WriteError(const QString& path, int err)
    : WriteError(path, failureOf(err), reasonText(err), systemText(err))
{
}

WriteError::~WriteError() = default;

QString cannotWriteMessage(const QString& path, const QString& reason)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2. O arquivo anterior, se havia um, foi mantido.")
        .arg(QDir::toNativeSeparators(path), reason);
}

QString checkOutputTarget(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray name = QFile::encodeName(absolute);
    // Opened (without reading or writing: a FIFO does not block) so that links are followed
    // as the system follows them, its protections included.
    const int fd = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        struct stat st {};
        if (err == ENOENT && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
            refuse(absolute, WriteFailure::NotARegularFile,
                   QStringLiteral("o caminho é um atalho para um arquivo que não existe"));
        if (err == ENOENT)
            return absolute;  // a new file; a missing folder is found when it is made
        throw WriteError(absolute, err);
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    const int statErr = errno;
    char real[PATH_MAX + 1];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), real, PATH_MAX);
    ::close(fd);
    if (!known)
        throw WriteError(absolute, statErr);
    refuseSpecial(absolute, st);
    return n > 0 ? QFile::decodeName(QByteArray(real, int(n))) : absolute;
}

ReplaceFile::ReplaceFile(const QString& target) : target_(checkOutputTarget(target))
{
    const QByteArray targetName = QFile::encodeName(target_);
    const QByteArray folder = QFile::encodeName(QFileInfo(target_).absolutePath());
    struct stat existing {};
    const bool replaces = ::stat(targetName.constData(), &existing) == 0;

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
    unnamed_ = fd_ >= 0;
    if (fd_ < 0) {
        // A hidden name beside the target, created here so that nobody else owns it.
        for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
            namedPath_ = hiddenNameBeside(target_);
            fd_ = ::open(QFile::encodeName(namedPath_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0) {
            const int err = errno;
            namedPath_.clear();
            // A folder that is there and still "not found": a file system that makes no
            // files (/proc), not a missing folder.
            struct stat dir {};
            if (err == ENOENT && ::stat(folder.constData(), &dir) == 0 && S_ISDIR(dir.st_mode))
                throw WriteError(target_, WriteFailure::Other, QStringLiteral("esse local não aceita arquivos novos"),
                                 systemText(err));
            throw WriteError(target_, err);
        }
        writePath_ = namedPath_;
    }
    if (replaces)
        ::fchmod(fd_, existing.st_mode & 07777);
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
    auto failWith = [this](int err) {
        discard();
        throw WriteError(target_, err);
    };
    if (::fsync(fd_) != 0)
        failWith(errno);
    // Whatever took the target's place since the check is refused as well.
    struct stat now {};
    if (::lstat(targetName.constData(), &now) == 0 && !S_ISREG(now.st_mode)) {
        discard();
        if (S_ISLNK(now.st_mode))
            refuse(target_, WriteFailure::NotARegularFile,
                   QStringLiteral("um atalho tomou o lugar do arquivo durante a gravação"));
        refuseSpecial(target_, now);
    }
    if (unnamed_) {
        // Give the file a name beside the target, then move it over the target.
        const QByteArray source = QFile::encodeName(writePath_);
        int err = 0;
        for (int attempt = 0; attempt < 16; ++attempt) {
            namedPath_ = hiddenNameBeside(target_);
            if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, QFile::encodeName(namedPath_).constData(),
                         AT_SYMLINK_FOLLOW)
                == 0) {
                err = 0;
                break;
            }
            err = errno;
            namedPath_.clear();
            if (err != EEXIST)
                break;
        }
        if (err != 0)
            failWith(err);
    }
    ::close(fd_);
    fd_ = -1;
    if (::rename(QFile::encodeName(namedPath_).constData(), targetName.constData()) != 0)
        failWith(errno);
    namedPath_.clear();
    done_ = true;
    syncFolder(target_);
}

namespace {
constexpr qsizetype kWriteBuffer = 256 * 1024;
}

FileWriter::FileWriter(const QString& target) : file_(target) { buffer_.reserve(kWriteBuffer); }

FileWriter::~FileWriter() = default;  // without commit() the file is dropped

void FileWriter::write(const char* data, qsizetype size)
{
    buffer_.append(data, size);
    pos_ += size;
    if (buffer_.size() >= kWriteBuffer)
        flush();
}

void FileWriter::flush()
{
    const char* p = buffer_.constData();
    qsizetype left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(file_.descriptor(), p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            file_.discard();
            throw WriteError(file_.target(), err);
        }
        p += n;
        left -= n;
    }
    buffer_.resize(0);
}

void FileWriter::commit()
{
    flush();
    file_.commit();
}

QString documentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QDir().mkpath(docs))
        return docs;
    return QDir::homePath();
}

QString safeFileName(const QString& name, const QString& fallback)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Format)
            continue;
        out.append(refused.contains(c) ? QChar(u'-') : c);
    }
    auto trimEnds = [](QString& s) {
        while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'.'))
            s.remove(0, 1);
        while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'.'))
            s.chop(1);
    };
    trimEnds(out);
    if (out.size() > 100) {
        out.truncate(100);
        if (out.back().isHighSurrogate())
            out.chop(1);
        trimEnds(out);
    }
    return out.isEmpty() ? fallback : out;
}

}  // namespace platform::files
