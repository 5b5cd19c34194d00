#include "session/settings.h"

#include "platform/db/error.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

#include <sys/stat.h>
#include <unistd.h>

namespace session {
namespace {

struct Key {
    const char* fileKey;
    const char* envName;
    QString ModuleSettings::*field;
};

const Key kKeys[] = {
    {"driver", "KORVO_DB_DRIVER", &ModuleSettings::driver},
    {"database", "KORVO_DB_DATABASE", &ModuleSettings::databaseName},
    {"server", "KORVO_DB_SERVER", &ModuleSettings::serverName},
    {"user", "KORVO_DB_USER", &ModuleSettings::userName},
    {"password", "KORVO_DB_PASSWORD", &ModuleSettings::password},
    {"dialect", "KORVO_DB_DIALECT", &ModuleSettings::dialect},
    {"role_password", "KORVO_ROLE_PASSWORD", &ModuleSettings::rolePassword},
};

void readFile(const QString& path, ModuleSettings& s)
{
    if (!QFileInfo::exists(path))
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        s.warnings << QStringLiteral("%1: não pôde ser lido (%2)").arg(path, f.errorString());
        return;
    }
    // Judged on the file actually opened, so a swap after the check changes nothing.
    struct stat st {};
    if (::fstat(f.handle(), &st) != 0 || !S_ISREG(st.st_mode)) {
        s.warnings << QStringLiteral("%1: não é um arquivo comum; foi ignorado").arg(path);
        return;
    }
    if (st.st_uid != ::geteuid()) {
        s.warnings << QStringLiteral("%1: pertence a outro usuário; foi ignorado "
                                     "(o arquivo deve ser do próprio usuário)")
                          .arg(path);
        return;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        s.warnings << QStringLiteral("%1: o grupo ou outros usuários podem ler ou alterar este arquivo; foi ignorado "
                                     "(permita o acesso só ao dono, por exemplo chmod 600)")
                          .arg(path);
        return;
    }
    QTextStream in(&f);
    int lineNo = 0;
    // A malformed line may hold a secret in any of its parts: warnings name the line only.
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) {
            s.warnings
                << QStringLiteral("%1:%2: a linha não tem a forma chave=valor; foi ignorada").arg(path).arg(lineNo);
            continue;
        }
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        bool known = false;
        for (const Key& k : kKeys) {
            if (key == QLatin1String(k.fileKey)) {
                s.*(k.field) = value;
                known = true;
            }
        }
        if (!known)
            s.warnings << QStringLiteral("%1:%2: chave desconhecida; a linha foi ignorada (chaves aceitas: driver, "
                                         "database, server, user, password, dialect, role_password)")
                              .arg(path)
                              .arg(lineNo);
    }
}

}  // namespace

QString moduleConfigPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QStringLiteral("%1/.config").arg(qEnvironmentVariable("HOME"));
    return base + QStringLiteral("/korvo/module.conf");
}

ModuleSettings loadModuleSettings(const QString& configPath)
{
    ModuleSettings s;
    if (!configPath.isEmpty())
        readFile(configPath, s);
    for (const Key& k : kKeys) {
        if (qEnvironmentVariableIsSet(k.envName))
            s.*(k.field) = qEnvironmentVariable(k.envName);
    }
    return s;
}

ModuleSettings loadModuleSettings() { return loadModuleSettings(moduleConfigPath()); }

QString rolePasswordProblem(const QString& password)
{
    if (password.isEmpty())
        return QStringLiteral("A senha do papel KORVO_USER não está configurada.");
    if (password.size() > 128)
        return QStringLiteral("A senha do papel KORVO_USER é longa demais.");
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        const bool printable = u > 0x20 && u < 0x7F;
        if (!printable || u == u'"' || u == u'\'' || u == u';' || u == u'\\' || u == u'`')
            return QStringLiteral("A senha do papel KORVO_USER contém caracteres não permitidos.");
    }
    return {};
}

QString roleStatement(const QString& rolePassword)
{
    const QString problem = rolePasswordProblem(rolePassword);
    if (!problem.isEmpty())
        throw platform::db::Error(platform::db::ErrorCode::General, problem);
    return QStringLiteral("SET ROLE KORVO_USER IDENTIFIED BY \"%1\"").arg(rolePassword);
}

}  // namespace session
