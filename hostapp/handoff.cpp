#include "hostapp/handoff.h"

#include "platform/db/connection_target.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <stdexcept>

namespace hostapp {

platform::db::ParamList plantConnectionParams(const QString& databasePath, const QString& userName)
{
    return platform::db::targetParams(databasePath, {userName});
}

void writeHandOff(platform::db::Session& session, platform::db::ConnectionHandle* handle,
                  const platform::db::ParamList& params, int language)
{
    // A component of the host's own on the same handle; dropping it leaves the handle open.
    platform::db::Database hostDb(QStringLiteral("KORVO_HOST_HANDOFF"), session);
    hostDb.adopt(handle);
    platform::db::Query q(QStringLiteral("KORVO_HOST_HANDOFF"), &session);
    q.setSql(
        QStringLiteral("insert into korvo.korvo_session (name, c_value, n_value) values (:nome, :valor, :posicao)"));
    int position = 0;
    auto write = [&](const QString& name, const QString& value) {
        q.paramByName(QStringLiteral("nome")).setString(QStringLiteral("*BDE*") + name);
        q.paramByName(QStringLiteral("valor")).setString(value);
        q.paramByName(QStringLiteral("posicao")).setFloat(++position);
        q.execSql();
    };
    // The module joins the rows into lines and splits them again: a line break would smuggle
    // in a parameter. Such a parameter is refused before any row is written.
    const auto breaksLine = [](const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); };
    for (const auto& [name, value] : params.lines()) {
        if (breaksLine(name) || breaksLine(value))
            throw std::invalid_argument(
                QStringLiteral(
                    "O parâmetro de conexão \"%1\" contém uma quebra de linha e não pode ser repassado ao módulo.")
                    .arg(QString(name).replace(u'\r', u' ').replace(u'\n', u' '))
                    .toStdString());
    }
    for (const auto& [name, value] : params.lines()) {
        if (name.contains(QStringLiteral("PASSWORD"), Qt::CaseInsensitive)
            || name.compare(QStringLiteral("LANGUAGE"), Qt::CaseInsensitive) == 0)
            continue;
        // The module adopts the connection and never opens one from these rows, which other
        // logins may read: a connection string goes without its password.
        write(name, platform::db::withoutPasswords(value));
    }
    write(QStringLiteral("LANGUAGE"), QString::number(language));
}

}  // namespace hostapp
