#include "session/settings.h"

#include "platform/db/error.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextStream>

namespace session {
namespace {

struct Key {
    const char* fileKey;
    const char* envName;
    QString ModuleSettings::*field;
};

const Key kKeys[] = {
    { "driver", "KORVO_DB_DRIVER", &ModuleSettings::driver },
    { "database", "KORVO_DB_DATABASE", &ModuleSettings::databaseName },
    { "server", "KORVO_DB_SERVER", &ModuleSettings::serverName },
    { "user", "KORVO_DB_USER", &ModuleSettings::userName },
    { "password", "KORVO_DB_PASSWORD", &ModuleSettings::password },
    { "role_password", "KORVO_ROLE_PASSWORD", &ModuleSettings::rolePassword },
};

void readFile(const QString& path, ModuleSettings& s)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    const auto perms = QFile::permissions(path);
    if (perms & (QFileDevice::ReadOther | QFileDevice::WriteOther)) {
        s.warnings << QStringLiteral("%1: other users may read or change this file; it was ignored "
                                     "(allow only its owner, e.g. chmod 600)")
                          .arg(path);
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        s.warnings << QStringLiteral("%1: cannot be read (%2)").arg(path, f.errorString());
        return;
    }
    QTextStream in(&f);
    int lineNo = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        ++lineNo;
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) {
            s.warnings << QStringLiteral("%1:%2: not a key=value line").arg(path).arg(lineNo);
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
            s.warnings << QStringLiteral("%1:%2: unknown key \"%3\"").arg(path).arg(lineNo).arg(key);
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
