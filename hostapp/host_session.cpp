#include "hostapp/host_session.h"

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

namespace hostapp {

void beginHostSession(platform::db::Session& session, platform::db::ConnectionHandle* handle, int empresa)
{
    // A component of the host's own on the same handle; dropping it leaves the handle open.
    const QString alias = QStringLiteral("KORVO_HOST_LOGIN");
    platform::db::Database hostDb(alias, session);
    hostDb.adopt(handle);
    platform::db::Query q(alias, &session);
    // Kept by the connection, so that a fresh session after a lost server is prepared alike.
    q.setSql(QStringLiteral("BEGIN KORVO.SET_NLS_PARAMETERS; END;"));
    q.execSessionSetup();
    q.setSql(QStringLiteral("BEGIN KORVO.PKG_KORVO.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).setFloat(empresa);
    q.execSessionSetup();
}

}  // namespace hostapp
