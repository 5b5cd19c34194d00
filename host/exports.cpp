// The module's entry: the three exported routines and the library's load and unload code.
// Everything they do lives in lifecycle.cpp.
#include "host/exports.h"

#include "host/lifecycle.h"

namespace {

__attribute__((constructor)) void moduleLoaded() { korvo::host::startUp(); }
__attribute__((destructor)) void moduleUnloaded() { korvo::host::atUnload(); }

}  // namespace

extern "C" {

void DBSync(void*, void* handle, void*) { korvo::host::dbSync(handle); }

void Ex_F_RExpedicao(void*, bool modal) { korvo::host::openShippingReport(modal); }

void LibExit(void) { korvo::host::libExit(); }

}
