#include "hostapp/module_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <stdexcept>

namespace hostapp {
namespace {

template <typename Fn>
Fn resolve(void* handle, const char* name)
{
    dlerror();
    void* symbol = dlsym(handle, name);
    if (const char* err = dlerror())
        throw std::runtime_error(std::string("missing routine ") + name + ": " + err);
    return reinterpret_cast<Fn>(symbol);
}

}  // namespace

QString defaultModulePath()
{
    // Beside the host in the build folder; installed, in the package's library folder.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QStringLiteral("/libkorvo_expedicao.so");
#ifdef KORVO_MODULE_DIR_FROM_BIN
    if (!QFileInfo::exists(beside))
        return QDir::cleanPath(dir + QStringLiteral("/" KORVO_MODULE_DIR_FROM_BIN "/libkorvo_expedicao.so"));
#endif
    return beside;
}

ModuleLibrary::ModuleLibrary(const QString& path)
{
    handle_ = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw std::runtime_error(std::string("cannot load the module: ") + dlerror());
    try {
        dbSync = resolve<DBSyncFn>(handle_, "DBSync");
        exRExpedicao = resolve<Ex_F_RExpedicaoFn>(handle_, "Ex_F_RExpedicao");
        libExit = resolve<LibExitFn>(handle_, "LibExit");
    } catch (...) {
        dlclose(handle_);
        handle_ = nullptr;
        throw;
    }
}

ModuleLibrary::~ModuleLibrary() { unload(); }

bool ModuleLibrary::unload(QString* error)
{
    if (!handle_)
        return true;
    void* h = handle_;
    handle_ = nullptr;
    dbSync = nullptr;
    exRExpedicao = nullptr;
    libExit = nullptr;
    if (dlclose(h) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    return true;
}

}  // namespace hostapp
