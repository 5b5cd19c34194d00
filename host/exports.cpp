// The module's entry: the three exported routines and the library's load and unload code.
// Everything they do lives in lifecycle.cpp.
#include "host/exports.h"

#include "host/lifecycle.h"
#include "platform/ui/guard.h"

#include <exception>

namespace {

// Load: the units first, then the module's start-up. Unload: the reverse.
__attribute__((constructor)) void moduleLoaded()
{
    korvo::host::initializeUnits();
    korvo::host::startUp();
}
__attribute__((destructor)) void moduleUnloaded()
{
    korvo::host::atUnload();
    korvo::host::finalizeUnits();
}

// A C caller has no way to receive an exception: one unwinding into its frames ends the
// process. Every export therefore reports what escaped and returns normally.
template <typename Fn>
void exported(const char* routine, Fn&& fn) noexcept
{
    try {
        fn();
    } catch (const platform::ui::SilentAbort&) {
        // Asked to end without a message.
    } catch (const std::exception& e) {
        korvo::host::reportEscaped(routine, &e);
    } catch (...) {
        korvo::host::reportEscaped(routine, nullptr);
    }
}

}  // namespace

extern "C" {

void DBSync(void*, void* handle, void*)
{
    exported("DBSync", [handle] { korvo::host::dbSync(handle); });
}

void Ex_F_RExpedicao(void*, bool modal)
{
    exported("Ex_F_RExpedicao", [modal] { korvo::host::openShippingReport(modal); });
}

void LibExit(void)
{
    exported("LibExit", [] { korvo::host::libExit(); });
}
}
