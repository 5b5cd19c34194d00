#pragma once
// What the ERP does on its own connection when a user logs in, before any module sees it:
// the session's national-language parameters and the user's current company.

namespace platform::db {
class ConnectionHandle;
class Session;
}  // namespace platform::db

namespace hostapp {

// Runs KORVO.SET_NLS_PARAMETERS and KORVO.PKG_KORVO.SET_EMPRESA(empresa) on the host's
// connection; the module's windows read the company back through GET_EMPRESA.
void beginHostSession(platform::db::Session& session, platform::db::ConnectionHandle* handle, int empresa);

}  // namespace hostapp
