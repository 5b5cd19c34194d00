#include "host/gui_application.h"

#include "platform/error/error.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace korvo::host {
namespace {

// QApplication keeps a reference to argc and the argv pointer for its whole life.
struct OwnApplication {
    explicit OwnApplication(const QByteArray& platformSpec)
        : program(program_invocation_name), platformName(platformSpec)
    {
        argv[0] = program.data();
        argv[1] = option.data();
        argv[2] = platformName.data();
        argv[3] = nullptr;
    }
    QByteArray program;
    QByteArray option = QByteArrayLiteral("-platform");
    QByteArray platformName;
    int argc = 3;
    char* argv[4];
    QApplication* application = nullptr;
};

OwnApplication* g_own = nullptr;

// The platforms Qt may be asked for, in order, each "name[:options]".
QList<QByteArray> platformChoices()
{
    QList<QByteArray> choices;
    const QByteArray named = qgetenv("QT_QPA_PLATFORM").trimmed();
    if (!named.isEmpty()) {
        for (const QByteArray& choice : named.split(';')) {
            if (!choice.trimmed().isEmpty())
                choices << choice.trimmed();
        }
        return choices;
    }
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        choices << QByteArrayLiteral("wayland");
    choices << QByteArrayLiteral("xcb");
    return choices;
}

// Whether a platform plugin answers to the name, as Qt looks for one (names are compared
// without regard to case).
bool havePlatformPlugin(const QString& name)
{
    QStringList folders;
    for (const QByteArray& folder : qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH").split(':')) {
        if (!folder.isEmpty())
            folders << QString::fromLocal8Bit(folder);
    }
    for (const QString& path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    for (const QString& folder : folders) {
        for (const QFileInfo& file : QDir(folder).entryInfoList({QStringLiteral("*.so")}, QDir::Files)) {
            const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
            for (const QJsonValue& key :
                 meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray()) {
                if (key.toString().compare(name, Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
    }
    return false;
}

using XcbConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// Empty when the X server DISPLAY names accepts a connection, which is then left in `held`;
// otherwise why not.
QString x11Problem(XcbConnection& held)
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("a variável DISPLAY não está definida");
    XcbConnection connection(xcb_connect(display.constData(), nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get()) != 0)
        return QStringLiteral("o servidor X \"%1\" não aceita a conexão").arg(QString::fromLocal8Bit(display));
    held = std::move(connection);
    return {};
}

// Empty when the compositor's socket (WAYLAND_DISPLAY, "wayland-0" when unset, under
// XDG_RUNTIME_DIR unless it is a path) accepts a connection; otherwise why not.
QString waylandProblem()
{
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = QByteArrayLiteral("wayland-0");
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return QStringLiteral("a variável XDG_RUNTIME_DIR não está definida");
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path)))
        return QStringLiteral("o caminho do compositor Wayland é longo demais");
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool reached = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!reached)
        return QStringLiteral("o compositor Wayland \"%1\" não aceita a conexão").arg(QString::fromLocal8Bit(name));
    return {};
}

// The first of the platform choices that can be opened. Qt would end the process on a
// display it cannot reach, so each is tried here first; the reasons go into the message.
// The connection to an X server that answered is left in `held`.
QByteArray reachablePlatform(XcbConnection& held)
{
    QStringList problems;
    for (const QByteArray& choice : platformChoices()) {
        const QString name = QString::fromLocal8Bit(choice.split(':').first());
        QString problem;
        if (!havePlatformPlugin(name))
            problem = QStringLiteral("o Qt não tem a plataforma instalada");
        else if (name == QStringLiteral("xcb"))
            problem = x11Problem(held);
        else if (name.startsWith(QStringLiteral("wayland")))
            problem = waylandProblem();
        if (problem.isEmpty())
            return choice;
        problems << QStringLiteral("%1: %2").arg(name, problem);
    }
    throw platform::Error(
        QStringLiteral("Não há tela para abrir as janelas do módulo (%1).").arg(problems.join(QStringLiteral("; "))));
}

// Ends the loop once the window's first paint is done.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, QEventLoop* loop) : loop_(loop) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        return false;
    }

private:
    QEventLoop* loop_;
};

}  // namespace

void ensureGuiApplication()
{
    QCoreApplication* existing = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(existing))
        return;
    if (existing)
        throw platform::Error(QStringLiteral("O módulo abre janelas e precisa de uma aplicação gráfica (QApplication), "
                                             "mas o programa que o carregou criou uma aplicação Qt de outro tipo "
                                             "(%1), que não as pode ter.")
                                  .arg(QString::fromLatin1(existing->metaObject()->className())));
    // The look at the X server stays connected until Qt has its own connection: a server that
    // resets when its last client leaves (Xvfb by default) refuses whoever connects meanwhile.
    XcbConnection look(nullptr, &xcb_disconnect);
    auto own = std::make_unique<OwnApplication>(reachablePlatform(look));
    own->application = new QApplication(own->argc, own->argv);
    look.reset();
    // The module's loops end when its windows close, not when the last window of the process does.
    QApplication::setQuitOnLastWindowClosed(false);
    g_own = own.release();
}

bool ownsGuiApplication() { return g_own != nullptr; }

void destroyOwnGuiApplication()
{
    if (!g_own)
        return;
    // Objects released with deleteLater() are gone before the event loop they waited for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete g_own->application;
    delete g_own;
    g_own = nullptr;
}

void waitUntilDrawn(QWidget* window)
{
    QEventLoop loop;
    FirstPaint watcher(window, &loop);
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace korvo::host
