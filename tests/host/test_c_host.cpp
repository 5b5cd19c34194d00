// The module in a host written in C (c_host.c): no application object of the host's and no
// event loop. Under a display the module brings its own application object; the report
// window is found from outside (xdotool) and closed as the user closes it with the close
// box of its title bar. Without a display every export says why on stderr and the host
// goes on.
#include "tests/session/module_test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

namespace {

QString binary(const char* name) { return QCoreApplication::applicationDirPath() + u'/' + QString::fromUtf8(name); }

const QString kTitle = QStringLiteral("Relatório de Expedição");
const QStringList kAllSteps = {QStringLiteral("loaded"), QStringLiteral("DBSync returned"),
                               QStringLiteral("Ex_F_RExpedicao returned"), QStringLiteral("LibExit returned"),
                               QStringLiteral("unloaded")};

// The X display the tests may open windows on: scripts/test.sh starts one when the
// session has none.
QString testDisplay()
{
    const QString given = qEnvironmentVariable("KORVO_TEST_DISPLAY");
    return given.isEmpty() ? qEnvironmentVariable("DISPLAY") : given;
}

#define KORVO_REQUIRE_DISPLAY()                                                                             \
    do {                                                                                                    \
        if (testDisplay().isEmpty())                                                                        \
            GTEST_SKIP() << "sem tela: nem KORVO_TEST_DISPLAY nem DISPLAY (scripts/test.sh inicia o Xvfb)"; \
    } while (false)

// The environment of a user's session with what the case changes: a name with an empty
// value is removed.
QProcessEnvironment sessionEnvironment(const std::vector<std::pair<QString, QString>>& changes)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "KORVO_TEST_DISPLAY"})
        env.remove(QString::fromUtf8(name));
    for (const auto& [name, value] : changes) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    return env;
}

class CHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plant = new testsupport::PlantFile(true); }
    static void TearDownTestSuite()
    {
        delete plant;
        plant = nullptr;
    }

    std::unique_ptr<QProcess> start(const QString& mode, const QProcessEnvironment& env)
    {
        auto host = std::make_unique<QProcess>();
        host->setProcessEnvironment(env);
        host->start(binary("c_host"),
                    {binary("libkorvo_test_c_host_plant.so"), binary("libkorvo_expedicao.so"), plant->path(), mode});
        EXPECT_TRUE(host->waitForStarted()) << host->errorString().toStdString();
        return host;
    }

    // Waits for the host to end; its stdout lines and stderr.
    static void finish(QProcess& host, QStringList* steps, QString* err)
    {
        if (!host.waitForFinished(60000)) {
            host.kill();
            host.waitForFinished();
            ADD_FAILURE() << "the host did not end";
        }
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 0);
        *steps = QString::fromLocal8Bit(host.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        *err = QString::fromLocal8Bit(host.readAllStandardError());
    }

    static testsupport::PlantFile* plant;
};
testsupport::PlantFile* CHostTest::plant = nullptr;

// The lines the host has printed so far.
QStringList linesSoFar(QProcess& host)
{
    host.waitForReadyRead(1000);
    return QString::fromLocal8Bit(host.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// What became of a host that showed no window, for the failure message.
std::string hostState(QProcess& host)
{
    QString state = host.state() == QProcess::Running ? QStringLiteral("the host is still running")
                    : host.exitStatus() == QProcess::CrashExit
                        ? QStringLiteral("the host crashed")
                        : QStringLiteral("the host ended with code %1").arg(host.exitCode());
    state += QStringLiteral(", printed ") + linesSoFar(host).join(u',');
    state += QStringLiteral(" and said: ") + QString::fromLocal8Bit(host.readAllStandardError());
    return state.toStdString();
}

// xdotool on the test display; its stdout, trimmed. Fails the test when it does not succeed.
QString xdotool(const QStringList& args, const QString& display, bool* ok = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    const bool ended = p.waitForFinished(10000);
    if (!ended)
        p.kill();
    const bool success = ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok)
        *ok = success;
    else
        EXPECT_TRUE(success) << "xdotool " << args.join(u' ').toStdString() << ": "
                             << QString::fromLocal8Bit(p.readAllStandardError()).toStdString();
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// What a window manager sends a window when the user clicks its close box.
void clickCloseBox(const QString& display, const QString& window)
{
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    const auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c,
                                                               xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name),
                                                               nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window.toUInt();
    message.type = atom("WM_PROTOCOLS");
    message.data.data32[0] = atom("WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_generic_error_t* error = xcb_request_check(c,
                                                   xcb_send_event_checked(c, 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                                                          reinterpret_cast<const char*>(&message)));
    EXPECT_EQ(error, nullptr) << "X error " << (error ? int(error->error_code) : 0);
    std::free(error);
    xcb_disconnect(c);
}

// Whether anything has been drawn into the window: an X window nobody paints shows the
// black of the screen behind it.
bool isDrawn(const QString& display, const QString& window)
{
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    bool drawn = false;
    if (xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, window.toUInt()), nullptr)) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(c,
                                                           xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window.toUInt(),
                                                                         0, 0, geometry->width, geometry->height, ~0u),
                                                           nullptr);
        if (image) {
            const uint8_t* bytes = xcb_get_image_data(image);
            const int length = xcb_get_image_data_length(image);
            drawn = std::any_of(bytes, bytes + length, [](uint8_t b) { return b != 0; });
            std::free(image);
        }
        std::free(geometry);
    }
    xcb_disconnect(c);
    return drawn;
}

// The visible report window on the display, waiting for it up to a minute; empty when none.
QString waitForReportWindow(const QString& display, QProcess& host)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000 && host.state() == QProcess::Running) {
        bool found = false;
        const QString ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                     QStringLiteral("--name"), u'^' + kTitle + u'$'},
                                    display, &found);
        if (found && !ids.isEmpty())
            return ids.split(u'\n').first();
        // Waiting on the process, not sleeping: without an event loop its state would stay
        // "running" after it has ended.
        host.waitForFinished(100);
    }
    return {};
}

struct ModalCase {
    const char* name;
    QString platform;  // QT_QPA_PLATFORM; empty: unset, the session's DISPLAY decides
};

class CHostModalTest : public CHostTest, public ::testing::WithParamInterface<ModalCase> {};

void PrintTo(const ModalCase& c, std::ostream* os) { *os << c.name; }

TEST_P(CHostModalTest, TheWindowOpensModallyAndTheCallReturnsWhenTheUserClosesIt)
{
    KORVO_REQUIRE_DISPLAY();
    const QString display = testDisplay();
    auto host = start(QStringLiteral("modal"),
                      sessionEnvironment({{QStringLiteral("DISPLAY"), display},
                                          {QStringLiteral("QT_QPA_PLATFORM"), GetParam().platform}}));
    const QString window = waitForReportWindow(display, *host);
    bool listed = false;
    ASSERT_FALSE(window.isEmpty()) << "no report window; " << hostState(*host) << "; windows on the display: "
                                   << xdotool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("."),
                                               QStringLiteral("getwindowname"), QStringLiteral("%@")},
                                              display, &listed)
                                          .toStdString();
    // Modal: the call has not returned while the window is up.
    EXPECT_EQ(linesSoFar(*host), kAllSteps.mid(0, 2));

    clickCloseBox(display, window);

    QStringList steps;
    QString err;
    finish(*host, &steps, &err);
    EXPECT_EQ(steps, kAllSteps.mid(2));
    EXPECT_FALSE(err.contains(QStringLiteral("korvo_expedicao:"))) << err.toStdString();
    bool found = true;  // xdotool fails when it finds nothing
    EXPECT_TRUE(xdotool({QStringLiteral("search"), QStringLiteral("--name"), kTitle}, display, &found).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Platforms, CHostModalTest,
                         ::testing::Values(ModalCase{"display_of_the_session", QString()},
                                           ModalCase{"first_platform_unavailable", QStringLiteral("wayland;xcb")}),
                         [](const auto& info) { return std::string(info.param.name); });

// Not modal: the call returns with the window up and drawn, although the host runs no event
// loop; LibExit takes it down with the module's application object, before the host
// unloads the module.
TEST_F(CHostTest, NonModalWindowStaysUpUntilLibExit)
{
    KORVO_REQUIRE_DISPLAY();
    const QString display = testDisplay();
    auto host = start(QStringLiteral("non-modal-pause"), sessionEnvironment({{QStringLiteral("DISPLAY"), display}}));
    const QString window = waitForReportWindow(display, *host);
    ASSERT_FALSE(window.isEmpty()) << "no report window; " << hostState(*host);
    // The call returns once the window is drawn, which a busy machine may take a while to do
    // after the window is mapped.
    QStringList lines;
    QElapsedTimer clock;
    clock.start();
    while (lines.size() < 3 && clock.elapsed() < 30000 && host->state() == QProcess::Running)
        lines += linesSoFar(*host);
    EXPECT_EQ(lines, kAllSteps.mid(0, 3));
    EXPECT_TRUE(isDrawn(display, window));

    host->write("\n");
    QStringList steps;
    QString err;
    finish(*host, &steps, &err);
    EXPECT_EQ(steps, kAllSteps.mid(3));
    EXPECT_FALSE(err.contains(QStringLiteral("korvo_expedicao:"))) << err.toStdString();
}

// A server that resets whenever its last client leaves (Xvfb as it starts by default, as
// xvfb-run starts it) refuses connections while it resets. The module's look at the display
// must not be that last client: the host is alone on such a server here, and Qt, connecting
// right after the look, would end the process.
TEST_F(CHostTest, TheLookAtTheDisplayDoesNotMakeTheServerResetUnderQt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "sem Xvfb";
    for (int round = 0; round < 20; ++round) {
        QProcess server;
        server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(server.waitForStarted());
        QString number;
        while (!number.endsWith(u'\n') && server.waitForReadyRead(60000))
            number += QString::fromLatin1(server.readAllStandardOutput());
        ASSERT_FALSE(number.trimmed().isEmpty()) << "Xvfb did not start";
        auto host = start(QStringLiteral("non-modal"),
                          sessionEnvironment({{QStringLiteral("DISPLAY"), u':' + number.trimmed()}}));
        QStringList steps;
        QString err;
        finish(*host, &steps, &err);
        EXPECT_EQ(steps, kAllSteps) << "round " << round << ": " << err.toStdString();
        server.terminate();
        server.waitForFinished();
        if (HasFailure())
            break;
    }
}

struct NoDisplayCase {
    const char* name;
    std::vector<std::pair<QString, QString>> environment;
    QString reason;  // what the message says of the platform tried
};

class CHostNoDisplayTest : public CHostTest, public ::testing::WithParamInterface<NoDisplayCase> {};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

// Qt ends the process when it cannot open the display it is given; the module looks first,
// so every export only reports and the host runs to its end.
TEST_P(CHostNoDisplayTest, EveryCallSaysWhyAndTheHostGoesOn)
{
    auto host = start(QStringLiteral("modal"), sessionEnvironment(GetParam().environment));
    QStringList steps;
    QString err;
    finish(*host, &steps, &err);
    EXPECT_EQ(steps, kAllSteps);
    const QString message = QStringLiteral("Não há tela para abrir as janelas do módulo (%1).").arg(GetParam().reason);
    for (const char* routine : {"DBSync", "Ex_F_RExpedicao"}) {
        EXPECT_TRUE(err.contains(QStringLiteral("korvo_expedicao: %1: %2\n").arg(QString::fromUtf8(routine), message)))
            << routine << ": " << err.toStdString();
    }
    EXPECT_FALSE(err.contains(QStringLiteral("LibExit"))) << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Environments, CHostNoDisplayTest,
    ::testing::Values(
        NoDisplayCase{"nothing_set", {}, QStringLiteral("xcb: a variável DISPLAY não está definida")},
        NoDisplayCase{"x_server_gone",
                      {{QStringLiteral("DISPLAY"), QStringLiteral(":4093")}},
                      QStringLiteral("xcb: o servidor X \":4093\" não aceita a conexão")},
        NoDisplayCase{"unknown_platform",
                      {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nenhuma")}},
                      QStringLiteral("nenhuma: o Qt não tem a plataforma instalada")},
        NoDisplayCase{
            "every_choice_fails",
            {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("nenhuma;xcb")},
             {QStringLiteral("DISPLAY"), QStringLiteral(":4093")}},
            QStringLiteral(
                "nenhuma: o Qt não tem a plataforma instalada; xcb: o servidor X \":4093\" não aceita a conexão")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
