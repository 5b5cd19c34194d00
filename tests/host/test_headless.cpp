// The module loaded by a host that runs a QCoreApplication: a Qt program without windows.
// The module cannot bring its own QApplication beside it (Qt allows one application object
// per process), so no window and no message box can exist: every export writes why to
// stderr and returns. (A host with no application object at all gets the module's own:
// test_c_host.cpp.)
#include "host/exports.h"
#include "util/dedadosparajson.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>

#include <array>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QString modulePath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/libkorvo_expedicao.so"); }

// What fn writes to stderr.
QString stderrOf(const std::function<void()>& fn)
{
    QTemporaryFile capture;
    if (!capture.open())
        throw std::runtime_error("no temporary file");
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    try {
        fn();
    } catch (...) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        throw;
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    capture.seek(0);
    return QString::fromLocal8Bit(capture.readAll());
}

struct Exports {
    DBSyncFn dbSync = nullptr;
    Ex_F_RExpedicaoFn exRExpedicao = nullptr;
    LibExitFn libExit = nullptr;
};

struct HeadlessCase {
    const char* name;
    std::function<void(const Exports&)> call;
    const char* routine;
};

void PrintTo(const HeadlessCase& c, std::ostream* os) { *os << c.name; }

// Bytes that are no handle: following them as one would read garbage.
std::array<unsigned char, 64> junk = [] {
    std::array<unsigned char, 64> bytes;
    bytes.fill(0xA5);
    return bytes;
}();

class HeadlessTest : public ::testing::TestWithParam<HeadlessCase> {};

TEST_P(HeadlessTest, FailureGoesToStderrAndTheCallReturns)
{
    void* library = dlopen(QFile::encodeName(modulePath()).constData(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    Exports exports;
    exports.dbSync = reinterpret_cast<DBSyncFn>(dlsym(library, "DBSync"));
    exports.exRExpedicao = reinterpret_cast<Ex_F_RExpedicaoFn>(dlsym(library, "Ex_F_RExpedicao"));
    exports.libExit = reinterpret_cast<LibExitFn>(dlsym(library, "LibExit"));
    ASSERT_TRUE(exports.dbSync && exports.exRExpedicao && exports.libExit);
    // The units start without Qt: the field maps are there all the same.
    ASSERT_NE(util::CamposConvenio, nullptr);
    EXPECT_EQ(util::CamposConvenio->count(), 15);

    QCoreApplication* const hostApplication = QCoreApplication::instance();
    const QString err = stderrOf([&] { GetParam().call(exports); });
    EXPECT_TRUE(err.startsWith(QStringLiteral("korvo_expedicao: %1: ").arg(QString::fromUtf8(GetParam().routine))))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("precisa de uma aplicação gráfica (QApplication)"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("QCoreApplication"))) << err.toStdString();

    // Nothing was started, so LibExit and the unload have nothing to report.
    EXPECT_TRUE(stderrOf([&] {
                    exports.libExit();
                    dlclose(library);
                }).isEmpty());
    EXPECT_EQ(util::CamposTitulo, nullptr) << "the unload releases the field maps";
    EXPECT_EQ(QCoreApplication::instance(), hostApplication) << "the host's application object is left alone";
}

INSTANTIATE_TEST_SUITE_P(
    Exports, HeadlessTest,
    ::testing::Values(
        HeadlessCase{"dbsync_null", [](const Exports& e) { e.dbSync(nullptr, nullptr, nullptr); }, "DBSync"},
        HeadlessCase{"dbsync_forged", [](const Exports& e) { e.dbSync(nullptr, junk.data(), nullptr); }, "DBSync"},
        HeadlessCase{"report_modal", [](const Exports& e) { e.exRExpedicao(nullptr, true); }, "Ex_F_RExpedicao"},
        HeadlessCase{"report_not_modal", [](const Exports& e) { e.exRExpedicao(nullptr, false); }, "Ex_F_RExpedicao"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
