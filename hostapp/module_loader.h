#pragma once
// Loads the module library and resolves its three exported routines by name.

#include "host/exports.h"

#include <QString>

namespace hostapp {

class ModuleLibrary {
public:
    // Throws std::runtime_error with the loader's message when the library or one of the
    // routines is missing.
    explicit ModuleLibrary(const QString& path);
    ~ModuleLibrary();  // unloads
    ModuleLibrary(const ModuleLibrary&) = delete;
    ModuleLibrary& operator=(const ModuleLibrary&) = delete;

    DBSyncFn dbSync = nullptr;
    Ex_F_RExpedicaoFn exRExpedicao = nullptr;
    LibExitFn libExit = nullptr;

    // Unloads now; returns false with the loader's message when it refused.
    bool unload(QString* error = nullptr);

private:
    void* handle_ = nullptr;
};

// libkorvo_expedicao.so beside the running program.
QString defaultModulePath();

}  // namespace hostapp
