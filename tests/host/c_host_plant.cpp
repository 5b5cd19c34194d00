// What the ERP does on its own connection before it loads the module, callable from C: the
// plant opened through the engine, the user logged in on a company, the hand-off rows
// written. Only the C host of the tests uses it.
#include "hostapp/handoff.h"
#include "hostapp/host_session.h"
#include "plantdb/server_objects.h"
#include "platform/db/session.h"

#include <cstdio>
#include <exception>

extern "C" {

__attribute__((visibility("default"))) void* korvo_test_open_plant(const char* path, int empresa, int language)
{
    try {
        plantdb::registerServerObjects();
        platform::db::Session& session = platform::db::Session::defaultSession();
        const platform::db::ParamList params = hostapp::plantConnectionParams(QString::fromLocal8Bit(path),
                                                                              QStringLiteral("KORVO"));
        platform::db::ConnectionHandle* handle = session.openHandle(params);
        hostapp::beginHostSession(session, handle, empresa);
        hostapp::writeHandOff(session, handle, params, language);
        return handle;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvo_test_open_plant: %s\n", e.what());
        return nullptr;
    }
}

__attribute__((visibility("default"))) void korvo_test_close_plant(void* handle)
{
    platform::db::Session::defaultSession().closeHandle(static_cast<platform::db::ConnectionHandle*>(handle));
}
}
