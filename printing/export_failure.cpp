#include "printing/export_failure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <unistd.h>

namespace printing {
namespace {

// access() rather than the permission bits: it also answers for a read-only file system and
// for the super-user.
bool writable(const QString& path, int mode)
{
    return ::access(QFile::encodeName(path).constData(), mode) == 0;
}

}  // namespace

WriteFailure diagnoseWriteFailure(const QString& path)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        return WriteFailure::MissingFolder;
    if (target.isDir())
        return WriteFailure::IsFolder;
    if (!writable(folder, W_OK | X_OK) || (target.exists() && !writable(target.absoluteFilePath(), W_OK)))
        return WriteFailure::NotWritable;
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() < kNearlyFullBytes)
        return WriteFailure::DiskFull;
    return WriteFailure::Unknown;
}

QString writeFailureMessage(WriteFailure failure, const QString& path)
{
    const QFileInfo target(path);
    const QString file = QDir::toNativeSeparators(target.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(target.absolutePath());
    QString what;
    switch (failure) {
    case WriteFailure::MissingFolder:
        what = QStringLiteral("A pasta \"%1\" não existe. Por favor, verifique o caminho informado.").arg(folder);
        break;
    case WriteFailure::IsFolder:
        what = QStringLiteral("O caminho \"%1\" é uma pasta. Por favor, informe também o nome do arquivo.").arg(file);
        break;
    case WriteFailure::NotWritable:
        what = QStringLiteral("Sem permissão para gravar o arquivo \"%1\". Por favor, escolha outra pasta.").arg(file);
        break;
    case WriteFailure::DiskFull:
        what = QStringLiteral("Não há espaço livre no disco para gravar o arquivo \"%1\".").arg(file);
        break;
    case WriteFailure::Unknown:
        what = QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(file);
        break;
    }
    return QStringLiteral("Erro ao Gerar Arquivo! ") + what;
}

}  // namespace printing
