#include "printing/export_failure.h"

#include "platform/files/replace_file.h"

#include <QDir>
#include <QFileInfo>

namespace printing {

using platform::files::WriteFailure;

QString exportTarget(const QString& typed)
{
    const QString path = typed.trimmed();
    if (path.isEmpty())
        return {};
    if (QDir::isAbsolutePath(path))
        return path;
    return QDir(platform::files::documentsFolder()).filePath(path);
}

QString noExportPathMessage()
{
    return QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!");
}

QString withWrittenFile(const QString& message, const QString& path)
{
    return message + QStringLiteral("\r\nArquivo: ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString writeFailureMessage(const std::exception& e)
{
    const auto* write = dynamic_cast<const platform::files::WriteError*>(&e);
    if (!write)
        return QStringLiteral("Erro ao Gerar Arquivo! ") + platform::userTextOf(e);
    const QFileInfo target(write->path());
    const QString file = QDir::toNativeSeparators(target.absoluteFilePath());
    const QString folder = QDir::toNativeSeparators(target.absolutePath());
    QString what;
    switch (write->failure()) {
    case WriteFailure::MissingFolder:
        what = QStringLiteral("A pasta \"%1\" não existe. Por favor, verifique o caminho informado.").arg(folder);
        break;
    case WriteFailure::NotAFolder:
        what = QStringLiteral(
                   "O caminho \"%1\" passa por um arquivo onde deveria haver uma pasta. Por favor, verifique "
                   "o caminho informado.")
                   .arg(folder);
        break;
    case WriteFailure::IsFolder:
        what = QStringLiteral("O caminho \"%1\" é uma pasta. Por favor, informe também o nome do arquivo.").arg(file);
        break;
    case WriteFailure::NoPermission:
        what = QStringLiteral("Sem permissão para gravar o arquivo \"%1\". Por favor, escolha outra pasta.").arg(file);
        break;
    case WriteFailure::ReadOnlyDisk:
        what = QStringLiteral("A pasta \"%1\" está num disco somente para leitura. Por favor, escolha outra pasta.")
                   .arg(folder);
        break;
    case WriteFailure::DiskFull:
        what = QStringLiteral("Não há espaço livre no disco para gravar o arquivo \"%1\".").arg(file);
        break;
    case WriteFailure::NameTooLong:
        what = QStringLiteral("O caminho \"%1\" é longo demais. Por favor, escolha um nome mais curto.").arg(file);
        break;
    case WriteFailure::NotARegularFile:
        what = QStringLiteral(
                   "Não foi possível gravar em \"%1\": %2. Nada foi alterado; por favor, informe outro nome.")
                   .arg(file, write->reason());
        break;
    case WriteFailure::Other:
        what = QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(file, write->reason());
        break;
    }
    return QStringLiteral("Erro ao Gerar Arquivo! ") + what;
}

}  // namespace printing
