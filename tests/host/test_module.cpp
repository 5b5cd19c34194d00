// The module as the host sees it: loaded with dlopen, driven through its three exported
// routines, released and unloaded.
#include "forms/pesquisa_instances.h"
#include "forms/pesquisaglobal.h"
#include "forms/pesquisaglobal2.h"
#include "forms/pesquisaglobal5.h"
#include "forms/pesquisaglobal5report.h"
#include "host/exports.h"
#include "plantdb/postgres_plant.h"
#include "platform/db/database.h"
#include "platform/db/error.h"
#include "platform/db/odbc/odbc_driver.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/i18n/dispatcher.h"
#include "platform/ui/guard.h"
#include "session/clock.h"
#include "session/datamodule_library.h"
#include "session/server_helpers.h"
#include "tests/session/module_test_support.h"
#include "tests/support/postgres_server.h"
#include "util/dedadosparajson.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using platform::db::Database;
using testsupport::HostConnection;

// The library is looked up beside the test executable, so the result does not depend on the
// working directory.
QString modulePath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/libkorvo_expedicao.so"); }

// Hidden windows count too, so a caller that means "on screen" must check isVisible() itself. With
// several windows of one name only the first one met is returned, and null when there is none.
QWidget* findWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

// Owns one load of the library. The constructor loads it and resolves the exports. The destructor
// calls LibExit unless exit() has already done so, then closes the handle. After unload() the
// destructor does nothing at all, so a test that calls unload() without exit() really leaves
// LibExit out.
class Module {
public:
    Module()
    {
        // RTLD_NOW binds every symbol here, so an unresolved one fails the load instead of a later
        // call. RTLD_LOCAL keeps the library's names out of the global scope, so the exports have
        // to be fetched with dlsym.
        handle_ = dlopen(QFile::encodeName(modulePath()).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            throw std::runtime_error(dlerror());
        // dlsym returns an untyped address and finds a routine by its exact, unmangled name. The
        // signature comes only from the cast, so the types in host/exports.h must match what the
        // library really exports.
        dbSync = reinterpret_cast<DBSyncFn>(dlsym(handle_, "DBSync"));
        exRExpedicao = reinterpret_cast<Ex_F_RExpedicaoFn>(dlsym(handle_, "Ex_F_RExpedicao"));
        libExit = reinterpret_cast<LibExitFn>(dlsym(handle_, "LibExit"));
        if (!dbSync || !exRExpedicao || !libExit)
            throw std::runtime_error("missing export");
    }
    ~Module()
    {
        if (handle_) {
            if (!exited_)
                libExit();
            dlclose(handle_);
        }
    }
    // Does not check exited_ itself: a second exit() would run LibExit a second time. The flag
    // only keeps the destructor from repeating the call.
    void exit()
    {
        libExit();
        exited_ = true;
    }
    // Unloads; true when the library really left the process.
    bool unload()
    {
        // dlclose only gives back one reference, so its return does not prove that the library is
        // gone; the probe below finds that out. LibExit is not called from here.
        dlclose(handle_);
        // Cleared so that the destructor does not close the same handle again.
        handle_ = nullptr;
        // RTLD_NOLOAD never loads: it gives a handle only if the library is still in memory. Such
        // a handle counts as a new reference, which is why it is closed again before answering
        // false.
        void* again = dlopen(QFile::encodeName(modulePath()).constData(), RTLD_NOW | RTLD_NOLOAD);
        if (again) {
            dlclose(again);
            return false;
        }
        return true;
    }

    DBSyncFn dbSync = nullptr;
    Ex_F_RExpedicaoFn exRExpedicao = nullptr;
    LibExitFn libExit = nullptr;

private:
    void* handle_ = nullptr;
    bool exited_ = false;
};

// Watches for the report window while a modal loop runs, records what it saw and closes it.
class ReportWindowCloser : public QObject {
public:
    // A modal exRExpedicao does not return until its window closes, so the test cannot act from
    // the line after the call. The timer fires inside the window's own event loop and does the
    // work there. Build the object before the call; if no visible window turns up, seen stays
    // false.
    ReportWindowCloser()
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            QWidget* w = findWindow(QStringLiteral("F_RExpedicao"));
            // The window may not exist yet or may still be hidden. This tick then does nothing and
            // the next one looks again.
            if (!w || !w->isVisible())
                return;
            // Everything is recorded before close(), because closing may end the modal loop and
            // the window with it.
            seen = true;
            modal = w->isModal();
            title = w->windowTitle();
            window = w;
            w->close();
        });
        timer_.start(20);
    }
    bool seen = false;
    bool modal = false;
    QString title;
    // A QPointer goes null by itself when the widget is destroyed, so it can be tested after the
    // call without touching freed memory.
    QPointer<QWidget> window;

private:
    QTimer timer_;
};

// Common ground of all suites here. The plant is made once per suite, while recorded is a member
// and so starts empty for every test, which lets the tests compare exact message counts.
class ModuleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plant = new testsupport::PlantFile(false); }
    static void TearDownTestSuite()
    {
        // The suites derived from this class share the static pointer and run the same set-up and
        // tear-down. Each one deletes its plant and clears the pointer before the next makes its
        // own.
        delete plant;
        plant = nullptr;
    }
    // The local clock is global state. Without this reset a clock fixed by one test would still be
    // in force in the next, where it could decide whether the report window opens.
    void TearDown() override { session::setLocalClock({}); }

    static testsupport::PlantFile* plant;
    testsupport::RecordMessages recorded;
};
testsupport::PlantFile* ModuleTest::plant = nullptr;

TEST_F(ModuleTest, LoadCreatesTheDataModuleAndLibExitReleasesIt)
{
    // The variable must be null before the load, or the check after it would prove nothing. It
    // also shows that an earlier test left no module behind.
    ASSERT_EQ(DataModule_Library, nullptr);
    QCoreApplication* const hostApplication = QCoreApplication::instance();
    auto module = std::make_unique<Module>();
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_EQ(DataModule_Library->Database1.alias(), QStringLiteral("Data_Base"));
    // Loading only creates the objects: no connection is opened, and the exception handler is not
    // installed before DBSync.
    EXPECT_EQ(DataModule_Library->Database1.state(), Database::State::NotConnected);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
    EXPECT_FALSE(platform::ui::hasCustomExceptionHandler());

    // The lookup dialogs exist from load on, as hidden windows.
    const std::pair<QString, std::function<QObject*()>> singletons[] = {
        {QStringLiteral("F_PesquisaGlobal"), [] { return static_cast<QObject*>(forms::F_PesquisaGlobal); }},
        {QStringLiteral("F_PesquisaGlobal2"), [] { return static_cast<QObject*>(forms::F_PesquisaGlobal2); }},
        {QStringLiteral("F_PesquisaGlobal5"), [] { return static_cast<QObject*>(forms::F_PesquisaGlobal5); }},
        {QStringLiteral("F_PesquisaGlobal5Report"),
         [] { return static_cast<QObject*>(forms::F_PesquisaGlobal5Report); }},
        {QStringLiteral("DataModule_Library"), [] { return static_cast<QObject*>(DataModule_Library); }},
    };
    for (const auto& [name, variable] : singletons) {
        // The table holds functions, not pointers, so each call reads the global variable as it is
        // at that moment. The destroyed handlers below depend on this to see whether it has been
        // cleared.
        QObject* object = variable();
        ASSERT_NE(object, nullptr) << name.toStdString();
        EXPECT_EQ(object->objectName(), name);
        // An entry that is not a widget has no visibility to check and is passed over.
        if (auto* w = qobject_cast<QWidget*>(object)) {
            EXPECT_FALSE(w->isVisible()) << name.toStdString();
        }
    }

    // LibExit: in creation order, each variable cleared before its object is destroyed.
    QStringList destroyed;
    // Collects the names of objects whose variable was still set while they were being destroyed.
    // It must stay empty, since such a variable would hand out a half-destroyed object.
    QStringList variableStillSet;
    for (const auto& [name, variable] : singletons) {
        // destroyed is emitted from the QObject destructor, so the handler sees the variable as
        // other code would during the destruction. The lists are captured by reference and must
        // outlive the objects; name and variable are copied because the loop's bindings end with
        // each pass.
        QObject::connect(variable(), &QObject::destroyed, [&destroyed, &variableStillSet, name, variable] {
            destroyed << name;
            if (variable())
                variableStillSet << name;
        });
    }
    module->exit();
    EXPECT_EQ(destroyed, (QStringList{QStringLiteral("F_PesquisaGlobal"), QStringLiteral("F_PesquisaGlobal2"),
                                      QStringLiteral("F_PesquisaGlobal5"), QStringLiteral("F_PesquisaGlobal5Report"),
                                      QStringLiteral("DataModule_Library")}));
    EXPECT_TRUE(variableStillSet.isEmpty()) << variableStillSet.join(u' ').toStdString();
    EXPECT_EQ(DataModule_Library, nullptr);
    // With exit() already done, this shows that nothing keeps the library in memory, such as a
    // reference that was not given back.
    EXPECT_TRUE(module->unload()) << "the library stayed in memory after dlclose";
    EXPECT_TRUE(recorded.messages().empty());
    // The module uses the Qt host's application object and never destroys it.
    EXPECT_EQ(QCoreApplication::instance(), hostApplication);
}

// The boleto field maps come with the load, before any export runs, outlive LibExit and go
// with the unload; a second load builds them afresh (the sanitizer build catches a leak or a
// double free on the way).
TEST_F(ModuleTest, FieldMapsLiveFromLoadToUnload)
{
    // Addresses of the global variables, not their values, so that every round reads them afresh.
    // The order must match counts: CamposTitulo goes with 58, CamposImpressao with 1, and so on to
    // CamposConvenio with 15.
    util::TCamposLista** variables[] = {&util::CamposTitulo, &util::CamposImpressao, &util::CamposCedente,
                                        &util::CamposConta, &util::CamposConvenio};
    const int counts[] = {58, 1, 11, 10, 15};
    // Made outside the loop, so the same host connection serves both loads and has to survive the
    // first unload.
    HostConnection host(*plant);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // In the first round this is the state before any load; in the second it shows that the
        // new load does not start from pointers left by the old one.
        for (util::TCamposLista** v : variables)
            ASSERT_EQ(*v, nullptr);
        Module module;
        for (std::size_t i = 0; i < std::size(variables); ++i) {
            ASSERT_NE(*variables[i], nullptr) << i;
            EXPECT_EQ((*variables[i])->count(), counts[i]) << i;
        }
        module.dbSync(nullptr, host.handle(), nullptr);
        module.exit();
        EXPECT_NE(util::CamposTitulo, nullptr) << "LibExit leaves the maps to the unload";
        // Reads an entry through the map, so the map must still be usable after LibExit and not
        // merely have a pointer that is not null.
        EXPECT_EQ(util::CamposTitulo->find(u"")->NomeColunaAPI(), QStringLiteral("TituloCodDesconto"));
        EXPECT_TRUE(module.unload());
        for (util::TCamposLista** v : variables)
            EXPECT_EQ(*v, nullptr);
    }
}

// Follows one hand-off from the rows written by the host to the parameters, the language and the
// rows that remain.
TEST_F(ModuleTest, DBSyncAdoptsTheHandleAndReadsTheHandOff)
{
    HostConnection host(*plant);
    // The third value of a row sets its place: rows written as 3, 1, 2 come out as DATABASE NAME,
    // AB, LANGUAGE. The marker is removed wherever it stands, so *BDE*A*BDE*B becomes AB. A name
    // that only contains the marker further on, as KEEP*BDE*ME does, is not part of the hand-off.
    host.writeRows({
        {QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 3},
        {QStringLiteral("*BDE*DATABASE NAME"), plant->path(), 1},
        {QStringLiteral("*BDE*A*BDE*B"), QStringLiteral("x"), 2},
        {QStringLiteral("KEEP*BDE*ME"), QStringLiteral("y"), 0},
    });
    Module module;
    const platform::db::ParamList before = DataModule_Library->Database1.params();
    // Without this entry in the list beforehand, its absence after DBSync could not show that the
    // old list was replaced.
    ASSERT_TRUE(before.contains(QStringLiteral("BLOB SIZE")));
    module.dbSync(nullptr, host.handle(), nullptr);

    Database& db = DataModule_Library->Database1;
    EXPECT_EQ(db.state(), Database::State::Adopted);
    EXPECT_EQ(db.adoptedHandle(), host.handle());
    EXPECT_EQ(db.params().toText(), QStringLiteral("DATABASE NAME=%1\r\nAB=x\r\nLANGUAGE=2\r\n").arg(plant->path()));
    EXPECT_FALSE(db.params().contains(QStringLiteral("BLOB SIZE"))) << "the old list must be replaced whole";
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 2);
    // DBSync removes the rows it has read; the one that does not start with the marker stays.
    EXPECT_EQ(host.remainingRowNames(), QStringList{QStringLiteral("KEEP*BDE*ME")});
    EXPECT_TRUE(platform::ui::hasCustomExceptionHandler());
}

TEST_F(ModuleTest, EmptyHandOffGivesEmptyParametersAndLanguageOne)
{
    HostConnection host(*plant);
    Module module;
    // Language 1 is also the value after a load. Starting from 3 makes the 1 expected below the
    // work of DBSync and not a leftover.
    DataModule_Library->siLangDispatcher_Main->setActiveLanguage(3);
    module.dbSync(nullptr, host.handle(), nullptr);
    Database& db = DataModule_Library->Database1;
    EXPECT_TRUE(db.params().isEmpty());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
    EXPECT_EQ(db.adoptedHandle(), host.handle());
    // Queries run on the host's connection (its user), no connection of the module's own.
    EXPECT_EQ(UsuarioAtual(), QStringLiteral("KORVO"));
    // Checked after a query has run, because the query must use the adopted connection and not
    // make the database open its own.
    EXPECT_EQ(db.state(), Database::State::Adopted);
}

struct LanguageCase {
    const char* name;
    const char* value;  // nullptr: no LANGUAGE row
    int expected;
    const char16_t* yes;  // Qt's own Yes button in that language
};

// The box is never shown. Its button takes its text when it is created, so each call gives the
// wording of the translations installed at that moment, with the & that marks the shortcut key.
QString yesButtonText()
{
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

class LanguageTest : public ModuleTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(LanguageTest, LanguageParameterSwitchesTheDispatcher)
{
    HostConnection host(*plant);
    if (GetParam().value)
        host.writeRows({{QStringLiteral("*BDE*LANGUAGE"), QString::fromUtf8(GetParam().value), 1}});
    // Written in every case, so that "absent" means a hand-off with rows but no LANGUAGE among
    // them, which differs from the empty hand-off tested above.
    host.writeRows({{QStringLiteral("*BDE*USER NAME"), QStringLiteral("KORVO"), 0}});
    // Must be read before the load, as the reference for the check after LibExit. The host's own
    // wording is not assumed to be any particular language.
    const QString hostYes = yesButtonText();
    Module module;
    module.dbSync(nullptr, host.handle(), nullptr);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), GetParam().expected);
    // Qt's own texts follow the module's language while it runs, and are the host's again
    // once LibExit has run (the host stays).
    EXPECT_EQ(yesButtonText(), QString::fromUtf16(GetParam().yes));
    module.exit();
    EXPECT_EQ(yesButtonText(), hostYes);
}

// Only 1, 2 and 3 select a language. Text that is no integer ("x", "2.5"), a number outside the
// range ("7") and a missing row all end at 1.
INSTANTIATE_TEST_SUITE_P(
    Values, LanguageTest,
    ::testing::Values(LanguageCase{"spanish", "2", 2, u"&Sí"}, LanguageCase{"english", "3", 3, u"&Yes"},
                      LanguageCase{"portuguese", "1", 1, u"&Sim"}, LanguageCase{"not_integer", "x", 1, u"&Sim"},
                      LanguageCase{"decimal", "2.5", 1, u"&Sim"}, LanguageCase{"absent", nullptr, 1, u"&Sim"},
                      LanguageCase{"out_of_range", "7", 1, u"&Sim"}),
    [](const auto& info) { return std::string(info.param.name); });

// The two hosts hand over different languages, 3 and then 2, so the final 2 shows that the second
// hand-off was read and not just the second handle stored.
TEST_F(ModuleTest, SecondDBSyncReplacesTheFirstHandle)
{
    HostConnection first(*plant);
    HostConnection second(*plant);
    first.writeRows({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1}});
    second.writeRows({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1}});
    Module module;
    module.dbSync(nullptr, first.handle(), nullptr);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 3);
    // A dataset left open on Data_Base is closed by the next DBSync.
    platform::db::Query open;
    open.setSql(QStringLiteral("select 1 x from dual"));
    open.open();
    ASSERT_TRUE(open.active());
    module.dbSync(nullptr, second.handle(), nullptr);
    EXPECT_FALSE(open.active());
    EXPECT_EQ(DataModule_Library->Database1.adoptedHandle(), second.handle());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 2);
    // The first connection was dropped, not closed: the host goes on using it.
    EXPECT_EQ(first.scalar(QStringLiteral("select 'aberta' from dual")), QStringLiteral("aberta"));
    // LibExit follows the same rule as a second DBSync: it lets go of the adopted connection
    // without closing it, so the host can still query on it.
    module.exit();
    EXPECT_EQ(second.scalar(QStringLiteral("select 'aberta' from dual")), QStringLiteral("aberta"));
}

// --- handles DBSync refuses ------------------------------------------------------------------

enum class Refused { Null, Forged, OfAnotherSession };

// One handle that DBSync must refuse, with the error code the engine itself gives for it.
struct RefusedHandleCase {
    const char* name;
    Refused handle;
    platform::db::ErrorCode code;
};

class RefusedHandleTest : public ModuleTest, public ::testing::WithParamInterface<RefusedHandleCase> {};

TEST_P(RefusedHandleTest, IsReportedNothingAfterRunsAndACorrectDBSyncWorksAfterwards)
{
    // A session apart from the default one. Handles of its connections are real and open, yet the
    // module's session must not accept them.
    platform::db::Session other(QStringLiteral("Outra"));
    HostConnection foreign(*plant, &other);
    HostConnection host(*plant);
    // Both connections hold a LANGUAGE row, 3 here and 2 on the host. If the refused call read
    // either one, the language would no longer be 1 and the row would be gone.
    foreign.writeRows({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1}});
    host.writeRows({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1}});
    // Bytes that are no handle: following them as one would read garbage.
    std::array<unsigned char, 64> junk;
    junk.fill(0xA5);
    void* handle = nullptr;
    switch (GetParam().handle) {
    case Refused::Null: break;
    case Refused::Forged: handle = junk.data(); break;
    case Refused::OfAnotherSession: handle = foreign.handle(); break;
    }

    // The engine's own refusal of that value is what the user must see.
    QString refusal;
    // Asks the engine directly, before the module is loaded, so the expected text is whatever the
    // engine says and is not written out in the test.
    try {
        platform::db::Session::defaultSession().connectionOf(static_cast<platform::db::ConnectionHandle*>(handle));
        ADD_FAILURE() << "the default session accepted the handle";
    } catch (const platform::db::Error& e) {
        EXPECT_EQ(e.code(), GetParam().code);
        refusal = e.message();
    }
    // Every string starts with an empty one, so an empty refusal would make the startsWith check
    // below pass without proving anything.
    ASSERT_FALSE(refusal.isEmpty());

    Module module;
    module.dbSync(nullptr, handle, nullptr);  // returns: nothing is thrown at a C host
    ASSERT_EQ(recorded.messages().size(), 1u);
    EXPECT_EQ(recorded.messages()[0].kind, platform::ui::MessageKind::Error);
    // Shown by the error window; with no connection its text cannot come from the server.
    EXPECT_TRUE(recorded.messages()[0].text.startsWith(refusal)) << recorded.messages()[0].text.toStdString();
    // A refused call must leave no trace: no connection, the starting language, both hand-off rows
    // unread and the parameters still those from the load.
    EXPECT_EQ(DataModule_Library->Database1.state(), Database::State::NotConnected);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
    EXPECT_EQ(foreign.remainingRowNames(), QStringList{QStringLiteral("*BDE*LANGUAGE")});
    EXPECT_EQ(host.remainingRowNames(), QStringList{QStringLiteral("*BDE*LANGUAGE")});
    EXPECT_TRUE(DataModule_Library->Database1.params().contains(QStringLiteral("BLOB SIZE")));

    // The refusal must not block the module. The same instance now takes a good handle and reads
    // its row, and the message count stays at 1.
    module.dbSync(nullptr, host.handle(), nullptr);
    EXPECT_EQ(DataModule_Library->Database1.adoptedHandle(), host.handle());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 2);
    EXPECT_TRUE(host.remainingRowNames().isEmpty());
    EXPECT_EQ(recorded.messages().size(), 1u);
}

// A bad call after a good one: the working connection, its open datasets and the
// parameters the host handed over all stay as they were.
TEST_P(RefusedHandleTest, LeavesTheWorkingConnectionInPlace)
{
    platform::db::Session other(QStringLiteral("Outra"));
    HostConnection foreign(*plant, &other);
    HostConnection host(*plant);
    host.writeRows({{QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1}});
    std::array<unsigned char, 64> junk;
    junk.fill(0x5A);
    void* handle = nullptr;
    switch (GetParam().handle) {
    case Refused::Null: break;
    case Refused::Forged: handle = junk.data(); break;
    case Refused::OfAnotherSession: handle = foreign.handle(); break;
    }

    Module module;
    module.dbSync(nullptr, host.handle(), nullptr);
    // An open dataset is the witness here. A successful DBSync closes the datasets of the
    // connection it replaces, so this one may stay open only if the handle is refused before
    // anything is dropped.
    platform::db::Query open;
    open.setSql(QStringLiteral("select 1 x from dual"));
    open.open();
    ASSERT_TRUE(open.active());

    module.dbSync(nullptr, handle, nullptr);
    ASSERT_EQ(recorded.messages().size(), 1u);
    EXPECT_EQ(recorded.messages()[0].kind, platform::ui::MessageKind::Error);
    Database& db = DataModule_Library->Database1;
    EXPECT_EQ(db.state(), Database::State::Adopted);
    EXPECT_EQ(db.adoptedHandle(), host.handle());
    EXPECT_TRUE(open.active()) << "the refused call closed the datasets of the working connection";
    // Still the text from the first hand-off, neither emptied nor put back to the parameters of
    // the load.
    EXPECT_EQ(db.params().toText(), QStringLiteral("LANGUAGE=3\r\n"));
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), 3);
    EXPECT_EQ(UsuarioAtual(), QStringLiteral("KORVO"));
}

// A value that is no handle at all, null or junk, gives Connection. A real handle that belongs to
// another session gives ForeignHandle.
INSTANTIATE_TEST_SUITE_P(
    Handles, RefusedHandleTest,
    ::testing::Values(RefusedHandleCase{"null", Refused::Null, platform::db::ErrorCode::Connection},
                      RefusedHandleCase{"forged", Refused::Forged, platform::db::ErrorCode::Connection},
                      RefusedHandleCase{"of_another_session", Refused::OfAnotherSession,
                                        platform::db::ErrorCode::ForeignHandle}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the report window and the clock guard ------------------------------------------------

const QString kClockWarning = QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
constexpr double kServer = 46000.5;  // exact in binary, as every offset below
// One second as a fraction of a day. Doubles near 46000 lie about 7e-12 apart, far less than this
// 1.16e-5, so the second is not lost when it is added to the server time.
constexpr double kSecond = 1.0 / 86400;

// localMinusServer is in days and signed: -0.125 is a local clock three hours behind the server.
struct ClockCase {
    const char* name;
    double localMinusServer;
    bool windowShown;
};

class ClockGuardTest : public ModuleTest, public ::testing::WithParamInterface<ClockCase> {};

// The limit is checked in both directions. The server clock is fixed and the local one is set at a
// chosen distance from it, so the result does not depend on the time of the run.
TEST_P(ClockGuardTest, ModalWindowOnlyWithinAnEighthOfADay)
{
    HostConnection host(*plant);
    host.setServerClock(kServer);
    const double local = kServer + GetParam().localMinusServer;
    // Captured by value, because the clock stays installed until TearDown, when this function's
    // variables no longer exist.
    session::setLocalClock([local] { return local; });
    Module module;
    module.dbSync(nullptr, host.handle(), nullptr);
    // Must exist before the modal call, which would otherwise wait for someone to close the
    // window.
    ReportWindowCloser closer;
    module.exRExpedicao(nullptr, true);

    EXPECT_EQ(closer.seen, GetParam().windowShown);
    if (GetParam().windowShown) {
        EXPECT_TRUE(closer.modal);
        EXPECT_EQ(closer.title, QStringLiteral("Relatório de Expedição"));
        EXPECT_TRUE(recorded.messages().empty());
    } else {
        // A refusal is one warning with only an OK button, and not an error.
        ASSERT_EQ(recorded.messages().size(), 1u);
        EXPECT_EQ(recorded.messages()[0].kind, platform::ui::MessageKind::Warning);
        EXPECT_EQ(recorded.messages()[0].text, kClockWarning);
        EXPECT_EQ(recorded.messages()[0].buttons, platform::ui::Ok);
    }
    // Destroyed before returning, in both cases.
    EXPECT_EQ(findWindow(QStringLiteral("F_RExpedicao")), nullptr);
}

// The limit itself is allowed: 0.125 of a day, three hours, opens the window on either side. One
// second more gives the warning.
INSTANTIATE_TEST_SUITE_P(Distances, ClockGuardTest,
                         ::testing::Values(ClockCase{"same_time", 0, true}, ClockCase{"exactly_behind", -0.125, true},
                                           ClockCase{"exactly_ahead", 0.125, true},
                                           ClockCase{"just_over_behind", -0.125 - kSecond, false},
                                           ClockCase{"just_over_ahead", 0.125 + kSecond, false},
                                           ClockCase{"a_day_ahead", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModuleTest, NonModalWindowSkipsTheClockAndLivesUntilUnload)
{
    HostConnection host(*plant);
    host.setServerClock(kServer);
    // A whole day ahead, a distance at which the modal call refuses to open. The window that
    // appears below therefore shows that the non-modal call makes no such comparison.
    session::setLocalClock([] { return kServer + 1; });
    auto module = std::make_unique<Module>();
    module->dbSync(nullptr, host.handle(), nullptr);
    module->exRExpedicao(nullptr, false);
    QPointer<QWidget> window = findWindow(QStringLiteral("F_RExpedicao"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(recorded.messages().empty());

    // The windows are counted by hand because findWindow stops at the first match and could not
    // tell one from two.
    module->exRExpedicao(nullptr, false);  // a second one: both stay
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        open += w->objectName() == QStringLiteral("F_RExpedicao") ? 1 : 0;
    EXPECT_EQ(open, 2);

    module->exit();
    EXPECT_TRUE(window) << "LibExit does not destroy report windows";
    // The report windows go with the library. Any left behind would have its code in memory that
    // is no longer mapped.
    EXPECT_TRUE(module->unload());
    EXPECT_FALSE(window) << "the window outlived the library";
}

// The server clock cannot be read: before DBSync (no connection of the host's) or with a
// broken setting on the server.
struct UnreadableClockCase {
    // synchronised says whether a DBSync comes before the call, and so which of the two failures
    // is set up; modal is passed on to the export.
    const char* name;
    bool synchronised;
    bool modal;
};

class UnreadableClockTest : public ModuleTest, public ::testing::WithParamInterface<UnreadableClockCase> {};

TEST_P(UnreadableClockTest, IsReportedNoWindowIsLeftAndTheModuleStaysUsable)
{
    HostConnection host(*plant);
    host.setServerClock(kServer);
    // The two clocks agree, so a message can only come from the failed reading and not from the
    // distance between them.
    session::setLocalClock([] { return kServer; });
    Module module;
    if (GetParam().synchronised) {
        module.dbSync(nullptr, host.handle(), nullptr);
        // The good value is deleted before the text 'quebrado' goes in, so the server has only a
        // value that is no number of days. This comes after DBSync, which has to succeed first.
        host.exec(QStringLiteral("delete plantdb_settings where name = 'SERVER_CLOCK_FIXED_DAYS'"));
        host.exec(QStringLiteral(
            "insert into plantdb_settings (name, value) values ('SERVER_CLOCK_FIXED_DAYS', 'quebrado')"));
    }
    {
        // The block ends this watcher before the second one is made. Two live at once would both
        // act on the window opened further down.
        ReportWindowCloser closer;
        module.exRExpedicao(nullptr, GetParam().modal);  // returns: nothing is thrown at a C host
        EXPECT_FALSE(closer.seen);
    }
    ASSERT_EQ(recorded.messages().size(), 1u);
    EXPECT_EQ(recorded.messages()[0].kind, platform::ui::MessageKind::Error);
    EXPECT_FALSE(recorded.messages()[0].text.isEmpty());
    // The watcher acts only while an event loop runs, so it could miss a non-modal window. This
    // search covers that case, and hidden windows as well.
    EXPECT_EQ(findWindow(QStringLiteral("F_RExpedicao")), nullptr) << "a window was left behind";

    // Repairs the setting and synchronises again. For the cases without a DBSync this is the first
    // one. The same module must then open its window without another message.
    host.setServerClock(kServer);
    module.dbSync(nullptr, host.handle(), nullptr);
    ReportWindowCloser closer;
    module.exRExpedicao(nullptr, true);
    EXPECT_TRUE(closer.seen);
    EXPECT_EQ(recorded.messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Roads, UnreadableClockTest,
                         ::testing::Values(UnreadableClockCase{"before_dbsync_modal", false, true},
                                           UnreadableClockCase{"before_dbsync_not_modal", false, false},
                                           UnreadableClockCase{"broken_server_clock_modal", true, true},
                                           UnreadableClockCase{"broken_server_clock_not_modal", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Before DBSync the module works on a connection of its own, built from its settings:
// with no driver named, ODBC. Here the settings name a DSN of the test process that reaches
// the PostgreSQL plant through the server's ODBC driver, as an Oracle plant's DSN would
// reach its server; the whole road runs on it, from the session preparation to the window.
class EnvironmentForTest {
public:
    // Sets variables for the life of the object and puts the old state back afterwards. A null
    // QString removes the variable, whereas an empty but non-null one sets it to nothing. List
    // each name once: a repeated name would be saved with the value set here and end up with it.
    explicit EnvironmentForTest(std::vector<std::pair<const char*, QString>> values)
    {
        for (const auto& [name, value] : values) {
            // An unset variable is kept as nullopt, so that it is removed again later and not left
            // behind as an empty one.
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                                      : std::nullopt);
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value.toUtf8());
        }
    }
    ~EnvironmentForTest()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    // Only the pointers to the names are kept, so the names must outlive the object, as string
    // literals do.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST_F(ModuleTest, BeforeDBSyncTheOwnConnectionGoesThroughOdbc)
{
    KORVO_REQUIRE_POSTGRES_ODBC();
    korvo_test::PostgresDatabase server;
    const QString password = server.runPassword();
    plantdb::createPostgresDemoPlant(server.uri(), {{1, 1}, password});
    korvo_test::OdbcDataSource dsn(server, QStringLiteral("KORVO_PLANTA_TESTE"));
    QTemporaryDir config;
    // Declared before the module, so the variables hold from its load to its release and are
    // restored only after that. The configuration directory is new and empty, which keeps settings
    // of the person running the tests out of it.
    EnvironmentForTest env({{"XDG_CONFIG_HOME", config.path()},
                            {"KORVO_DB_DRIVER", QString()},
                            {"KORVO_DB_DATABASE", QString()},
                            {"KORVO_DB_SERVER", dsn.name()},
                            {"KORVO_DB_USER", QStringLiteral("VENDEDOR")},
                            {"KORVO_DB_PASSWORD", password},
                            {"KORVO_DB_DIALECT", QStringLiteral("postgresql")},
                            {"KORVO_ROLE_PASSWORD", QStringLiteral("Korvo2024")}});

    // The local clock agrees with the server's.
    double serverNow = 0;
    {
        // A session and connection of the test's own, closed at the end of the block, so the
        // module still has to open its connection by itself.
        platform::db::Session s(QStringLiteral("clock"));
        Database db(QStringLiteral("clock"), s);
        db.setParams(server.params());
        platform::db::Query q(QStringLiteral("clock"), &s);
        q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
        q.open();
        serverNow = q.field(0).asDays();
    }
    // In days, like both clocks. With the server at 46000.5 and the local clock at 46000.25 it is
    // 0.25, more than the modal window allows. The installed clock adds it to the current time and
    // so keeps running along with the server's.
    const double offset = serverNow - session::localNow();
    session::setLocalClock([offset] { return platform::db::toDays(QDateTime::currentDateTime()) + offset; });

    Module module;
    ASSERT_NE(DataModule_Library, nullptr);
    Database& db = DataModule_Library->Database1;
    EXPECT_EQ(db.params().value(QStringLiteral("DRIVER")), QStringLiteral("ODBC"));
    EXPECT_EQ(db.state(), Database::State::NotConnected);
    {
        ReportWindowCloser closer;
        // No DBSync has run, so this call is what makes the module open its own connection.
        module.exRExpedicao(nullptr, true);
        EXPECT_TRUE(closer.seen) << "the report window did not open";
    }
    // Any message here is a failure, and its text is printed to show what went wrong on the way.
    for (const auto& m : recorded.messages())
        ADD_FAILURE() << "message: " << m.text.toStdString();
    // Emptied so that the count of 1 further down belongs to the provoked failure alone.
    recorded.messages().clear();
    ASSERT_EQ(db.state(), Database::State::OwnConnection);
    const auto* odbc = dynamic_cast<const platform::db::odbc::OdbcConnection*>(&db.connection());
    ASSERT_NE(odbc, nullptr) << "the own connection is not an ODBC one";
    EXPECT_EQ(odbc->serverProduct(), QStringLiteral("PostgreSQL"));
    // Database1AfterConnect prepared the session: the login, its default company.
    EXPECT_EQ(UsuarioAtual(), QStringLiteral("VENDEDOR"));
    EXPECT_EQ(EmpresaAtual().toInt(), 1);

    // A failure of the server reaches the user in the server's words (Portuguese on this
    // plant), the ODBC diagnostic staying in the technical text.
    const auto failing = [] {
        platform::db::Query q;
        q.setSql(QStringLiteral("SELECT TO_NUMBER('doze') N FROM DUAL"));
        q.open();
    };
    // The same failure runs twice: caught here to inspect both texts of the exception, and later
    // through guarded() to see what the user is shown.
    try {
        failing();
        ADD_FAILURE() << "no error";
    } catch (const platform::db::Error& e) {
        EXPECT_EQ(e.userText(), QStringLiteral("ORA-01722: número inválido"));
        EXPECT_TRUE(e.message().contains(QStringLiteral("ODBC: SQLSTATE P0001, código nativo")))
            << e.message().toStdString();
        // The technical text includes the driver's diagnostic, and the password used to connect
        // must not appear in it.
        EXPECT_FALSE(e.message().contains(password));
    }
    platform::ui::guarded(failing);
    ASSERT_EQ(recorded.messages().size(), 1u);
    // An exact comparison: the window shows the user text alone, without the ODBC diagnostic.
    EXPECT_EQ(recorded.messages()[0].text, QStringLiteral("ORA-01722: número inválido"));
    module.exit();
}

// --- release, unload and the exception guard ------------------------------------------------

TEST_F(ModuleTest, UnloadWithoutLibExitIsReportedAndCleansUp)
{
    QTemporaryFile capture;
    ASSERT_TRUE(capture.open());
    auto module = std::make_unique<Module>();
    // Goes null when the object is destroyed, which tells real destruction apart from a variable
    // that was merely cleared.
    QPointer<QObject> dm = DataModule_Library;
    ASSERT_TRUE(dm);

    // Flushed before the switch so that text already buffered still goes to the real stderr, and
    // again before switching back so that the module's report lands in the file. The checks wait
    // until stderr is restored.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    const bool unloaded = module->unload();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);

    EXPECT_TRUE(unloaded);
    // The duplicated descriptor shares its position with the file, so writing has left it at the
    // end. Without going back, nothing would be read.
    capture.seek(0);
    const QString err = QString::fromLocal8Bit(capture.readAll());
    EXPECT_TRUE(err.contains(QStringLiteral("without LibExit"))) << err.toStdString();
    EXPECT_FALSE(dm) << "what was left must be destroyed at unload";
    EXPECT_EQ(forms::F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_FALSE(platform::ui::hasCustomExceptionHandler());
}

TEST_F(ModuleTest, ExceptionsGoToTheDefaultDisplayBeforeDBSyncAndToTheHandlerAfter)
{
    HostConnection host(*plant);
    Module module;
    // Thrown inside guarded(), which stands in for an event handler: the exception must end as a
    // message and not reach the test.
    const auto raise = [] { throw std::runtime_error("falha no evento"); };
    platform::ui::guarded(raise);
    EXPECT_FALSE(platform::ui::hasCustomExceptionHandler());
    ASSERT_EQ(recorded.messages().size(), 1u);
    EXPECT_EQ(recorded.messages()[0].text, QStringLiteral("falha no evento"));

    module.dbSync(nullptr, host.handle(), nullptr);
    EXPECT_TRUE(platform::ui::hasCustomExceptionHandler());
    platform::ui::guarded(raise);
    ASSERT_EQ(recorded.messages().size(), 2u);
    EXPECT_EQ(recorded.messages()[1].kind, platform::ui::MessageKind::Error);
    // Only contained, not equal as before DBSync: the installed handler may put its own words
    // around the text.
    EXPECT_TRUE(recorded.messages()[1].text.contains(QStringLiteral("falha no evento")));
    // The silent abort shows nothing.
    platform::ui::guarded([] { platform::ui::abortSilently(); });
    EXPECT_EQ(recorded.messages().size(), 2u);

    module.exit();
    EXPECT_FALSE(platform::ui::hasCustomExceptionHandler());
}

TEST_F(ModuleTest, TheWholeRoadRunsAgainAfterAnUnload)
{
    HostConnection host(*plant);
    host.setServerClock(kServer);
    session::setLocalClock([] { return kServer; });
    for (int round = 0; round < 3; ++round) {
        // Written anew in each round because DBSync removes the rows it reads. The value changes
        // too, 1, 2 and then 3, so a language left over from the round before would be noticed.
        host.writeRows({{QStringLiteral("*BDE*LANGUAGE"), QString::number(round + 1), 1}});
        Module module;
        module.dbSync(nullptr, host.handle(), nullptr);
        EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->activeLanguage(), round + 1);
        ReportWindowCloser closer;
        module.exRExpedicao(nullptr, true);
        EXPECT_TRUE(closer.seen) << "round " << round;
        module.exit();
        // The library must really leave memory, or the next round would go on with the old state
        // and not a fresh load.
        EXPECT_TRUE(module.unload()) << "round " << round;
    }
    // After being adopted and let go three times, the host's connection still answers.
    EXPECT_EQ(host.scalar(QStringLiteral("select 'aberta' from dual")), QStringLiteral("aberta"));
}

}  // namespace
