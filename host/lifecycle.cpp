#include "host/lifecycle.h"

#include "forms/erro.h"
#include "forms/pesquisa_instances.h"
#include "forms/pesquisaglobal.h"
#include "forms/pesquisaglobal2.h"
#include "forms/pesquisaglobal5.h"
#include "forms/pesquisaglobal5report.h"
#include "host/gui_application.h"
#include "host/modal.h"
#include "host/module_application.h"
#include "platform/db/database.h"
#include "platform/error/error.h"
#include "platform/i18n/dispatcher.h"
#include "platform/ui/guard.h"
#include "platform/ui/messages.h"
#include "printing/processar_contabilizacao_inconsistencia.h"
#include "services/catalogue.h"
#include "session/clock.h"
#include "session/datamodule_library.h"
#include "session/server_helpers.h"
#include "shipping/window/rexpedicao.h"
#include "util/dedadosparajson.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>

namespace korvo::host {
namespace {

ModuleApplication* g_application = nullptr;
ModuleState g_state = ModuleState::NotStarted;

bool haveGuiApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The accounting inconsistency listing, as the error window's accounting path opens it:
// created through the form-creation call, its query closed and reopened, shown modally
// only when it has rows.
void abreInconsistencias()
{
    using printing::F_ProcessarContabilizacaoInconsistencia;
    auto* listing = g_application->createForm(F_ProcessarContabilizacaoInconsistencia);
    listing->Q_Inconsistencia.close();
    listing->Q_Inconsistencia.open();
    listing->atualizaGrade();
    if (!listing->Q_Inconsistencia.eof())
        showModalAndWait(listing);
}

// Released once control is back in the event loop; the variable no longer names it.
void liberaInconsistencias()
{
    using printing::F_ProcessarContabilizacaoInconsistencia;
    auto* listing = F_ProcessarContabilizacaoInconsistencia;
    if (!listing)
        return;
    F_ProcessarContabilizacaoInconsistencia = nullptr;
    if (g_application)
        g_application->disown(listing);
    listing->hide();
    listing->deleteLater();
}

// The application object the module brought along goes with LibExit, and with it the
// windows still open: nothing could service them once it is gone.
void releaseOwnApplication()
{
    if (!ownsGuiApplication())
        return;
    delete g_application;
    g_application = nullptr;
    destroyOwnGuiApplication();
}

int languageNumber(const platform::db::ParamList& params)
{
    bool ok = false;
    const int n = params.value(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok, 10);
    return ok ? n : 1;
}

}  // namespace

ModuleState moduleState() { return g_state; }
ModuleApplication* moduleApplication() { return g_application; }

void initializeUnits() noexcept
{
    // The service catalogue: its interfaces and types are in the registries before any export runs.
    try {
        const services::CatalogueSettings settings = services::loadCatalogueSettings();
        for (const QString& w : settings.warnings)
            std::fprintf(stderr, "korvo_expedicao: %s\n", qPrintable(w));
        services::registerCatalogue(settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvo_expedicao: %s\n", e.what());
    }
    try {
        util::buildBoletoFieldMaps();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "korvo_expedicao: boleto field maps not built: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "korvo_expedicao: boleto field maps not built\n");
    }
}

void finalizeUnits() noexcept
{
    // In the reverse order of their start-up.
    util::releaseBoletoFieldMaps();
    services::releaseCatalogue();
}

void startUp()
{
    if (g_state == ModuleState::Loaded || g_state == ModuleState::Synchronised)
        return;
    if (!haveGuiApplication())
        return;  // the first export starts the module
    if (!g_application)
        g_application = new ModuleApplication;
    ModuleApplication& app = *g_application;

    app.initializePlatform();

    // Start-up singletons, in this order: the four lookup dialogs and the error window
    // (hidden windows), then the data module.
    app.createForm(forms::F_PesquisaGlobal);
    app.createForm(forms::F_PesquisaGlobal2);
    app.createForm(forms::F_PesquisaGlobal5);
    app.createForm(forms::F_PesquisaGlobal5Report);
    forms::TF_Erro* erro = app.createForm(forms::F_Erro);
    erro->abreInconsistencias = abreInconsistencias;
    erro->liberaInconsistencias = liberaInconsistencias;

    const session::ModuleSettings settings = session::loadModuleSettings();
    for (const QString& w : settings.warnings)
        std::fprintf(stderr, "korvo_expedicao: %s\n", qPrintable(w));
    app.createForm(DataModule_Library, nullptr, settings);

    g_state = ModuleState::Loaded;
}

void ensureStarted()
{
    if (g_state == ModuleState::Loaded || g_state == ModuleState::Synchronised)
        return;
    // A host without an application object gets the module's own.
    ensureGuiApplication();
    startUp();
}

void dbSync(void* handle)
{
    // 1. The module's application object (Qt needs no window handle of it).
    ensureStarted();
    // 2. From here on escaping exceptions go to the error window.
    platform::ui::setExceptionHandler([](const std::exception& e) {
        if (forms::F_Erro)
            forms::F_Erro->Translate(nullptr, e);
        else
            platform::ui::showError(platform::userTextOf(e));
    });
    platform::db::Database& db = DataModule_Library->Database1;
    auto* h = static_cast<platform::db::ConnectionHandle*>(handle);
    // A handle of another engine session, or no handle at all, is refused before anything
    // changes: the connection the module works on stays in place.
    db.session().connectionOf(h);
    // 3. Datasets closed, the connection closed (an adopted handle only dropped).
    db.close();
    // 4. Adopt the host's connection.
    db.adopt(h);
    // 5. The host's parameters, read (and deleted) through its own connection.
    const QString params = LeParametrosSessao();
    // 6. The whole parameter list replaced, even by an empty one.
    db.close();
    db.setParams(platform::db::ParamList::fromText(params));
    db.adopt(h);
    // 7. The language the host names; anything that is no integer is Portuguese.
    platform::i18n::Dispatcher* dispatcher = DataModule_Library->siLangDispatcher_Main;
    dispatcher->setActiveLanguage(languageNumber(db.params()));
    // Qt's own texts (standard buttons, file and print dialogs) follow; LibExit takes them back.
    g_application->setLanguage(dispatcher->activeLanguage());
    g_state = ModuleState::Synchronised;
}

void openShippingReport(bool modal)
{
    ensureStarted();
    shipping::TF_RExpedicao* window = g_application->createForm(shipping::F_RExpedicao);
    QPointer<shipping::TF_RExpedicao> guard(window);
    const auto discard = [&guard] {
        if (guard) {
            g_application->disown(guard);
            delete guard.data();
        }
    };
    double server = 0;
    try {
        server = DataHoraServidor();
    } catch (...) {
        // A window never shown would otherwise stay hidden, owned until the unload.
        discard();
        throw;
    }
    const double local = session::localNow();
    if (!modal) {
        // Lives, owned by the application object, until the library is unloaded.
        window->show();
        if (ownsGuiApplication())
            waitUntilDrawn(window);
        return;
    }
    if (server - kClockTolerance > local || server + kClockTolerance < local)
        platform::ui::showWarning(QString::fromUtf16(kClockMessage));
    else
        showModalAndWait(window);
    discard();
}

void libExit()
{
    if (!g_application)
        return;
    ModuleApplication& app = *g_application;
    // In creation order; each variable cleared before its object goes.
    app.release(forms::F_PesquisaGlobal);
    app.release(forms::F_PesquisaGlobal2);
    app.release(forms::F_PesquisaGlobal5);
    app.release(forms::F_PesquisaGlobal5Report);
    app.release(forms::F_Erro);
    app.release(DataModule_Library);
    app.finalizePlatform();
    g_state = ModuleState::Released;
    releaseOwnApplication();
}

void reportEscaped(const char* routine, const std::exception* e) noexcept
{
    try {
        if (haveGuiApplication()) {
            if (e)
                platform::ui::handleException(*e);
            else
                platform::ui::handleUnknownException();
            return;
        }
    } catch (...) {
        // The display itself failed; stderr still tells the host's developer.
    }
    std::fprintf(stderr, "korvo_expedicao: %s: %s\n", routine, e ? e->what() : "unknown exception");
}

void atUnload()
{
    const bool released = g_state == ModuleState::Released || g_state == ModuleState::NotStarted;
    if (!released)
        std::fprintf(stderr, "korvo_expedicao: unloaded without LibExit; releasing what is left\n");
    if (!g_application)
        return;
    if (QCoreApplication::instance()) {
        // What LibExit would have done, so that no variable is left pointing at a destroyed object.
        if (!released)
            libExit();
        delete g_application;
    } else {
        // Qt is gone (process exit): its objects cannot be destroyed any more.
        std::fprintf(stderr, "korvo_expedicao: unloaded after the application object; objects left alone\n");
    }
    g_application = nullptr;
    g_state = ModuleState::NotStarted;
}

}  // namespace korvo::host
