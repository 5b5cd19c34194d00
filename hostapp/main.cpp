// korvo-host: does what the ERP does with the module. Opens the plant database through the
// engine, writes the hand-off rows, loads the module, hands over its connection (DBSync),
// opens the shipping report (Ex_F_RExpedicao), releases the module (LibExit) and unloads it.
#include "hostapp/handoff.h"
#include "hostapp/host_options.h"
#include "hostapp/host_session.h"
#include "hostapp/module_loader.h"
#include "plantdb/generator.h"
#include "plantdb/server_objects.h"
#include "platform/db/connection_target.h"
#include "platform/db/session.h"
#include "platform/error/error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

void print(FILE* to, const QString& text) { std::fputs(text.toLocal8Bit().constData(), to); }

// For scripted runs: a while after the first window is shown, optionally grab the screen,
// then close every window that is up, so that a modal report window returns control to the
// host. The delay counts from the window shown, not from the call: building the window lets
// pending events through, and a short delay running out then would find nothing to close.
class Closer : public QObject {
public:
    explicit Closer(const hostapp::HostOptions& o) : QObject(qApp), options_(o) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            qApp->removeEventFilter(this);
            QTimer::singleShot(options_.closeAfterMs, this, [this] { closeAll(); });
        }
        return false;
    }

private:
    void closeAll()
    {
        if (!options_.screenshotPath.isEmpty()) {
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                const QPixmap shot = screen->grabWindow(0);
                if (shot.isNull() || !shot.save(options_.screenshotPath))
                    print(stderr, QStringLiteral("korvo-host: could not save the screenshot %1\n")
                                      .arg(options_.screenshotPath));
            }
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                w->close();
        }
    }

    hostapp::HostOptions options_;
};

void armCloser(const hostapp::HostOptions& o)
{
    if (o.closeAfterMs > 0)
        new Closer(o);
}

int run(const hostapp::HostOptions& o)
{
    QString dbPath = o.databasePath;
    if (dbPath.isEmpty()) {
        dbPath = hostapp::defaultDemoDatabasePath();
        if (!QFileInfo::exists(dbPath)) {
            QDir().mkpath(QFileInfo(dbPath).absolutePath());
            print(stdout, QStringLiteral("Criando a base de demonstração em %1 ...\n").arg(dbPath));
            plantdb::createDemoDatabase(dbPath);
        }
    } else if (!platform::db::namesServer(dbPath) && !QFileInfo::exists(dbPath)) {
        print(stderr, QStringLiteral("korvo-host: no database file %1\n").arg(dbPath));
        return 1;
    }

    // The plant's server objects must be in place before any connection opens.
    plantdb::registerServerObjects();
    platform::db::Session& session = platform::db::Session::defaultSession();
    const platform::db::ParamList params = hostapp::plantConnectionParams(dbPath, o.userName);
    platform::db::ConnectionHandle* handle = session.openHandle(params);
    struct CloseHandle {
        platform::db::Session& s;
        platform::db::ConnectionHandle* h;
        ~CloseHandle() { s.closeHandle(h); }
    } closeHandle{session, handle};

    hostapp::beginHostSession(session, handle, o.empresa);
    hostapp::writeHandOff(session, handle, params, o.language);

    hostapp::ModuleLibrary module(o.modulePath.isEmpty() ? hostapp::defaultModulePath() : o.modulePath);
    int rc = 0;
    try {
        module.dbSync(nullptr, handle, nullptr);
        armCloser(o);
        module.exRExpedicao(nullptr, o.modal);
        if (!o.modal && !QApplication::topLevelWidgets().isEmpty()) {
            // The window lives on its own; the host goes on until the user closes it.
            QApplication::exec();
        }
    } catch (const std::exception& e) {
        print(stderr, QStringLiteral("korvo-host: %1\n").arg(platform::toolTextOf(e)));
        rc = 1;
    }
    module.libExit();
    QString err;
    if (!module.unload(&err)) {
        print(stderr, QStringLiteral("korvo-host: unloading the module failed: %1\n").arg(err));
        rc = 1;
    }
    return rc;
}

}  // namespace

int main(int argc, char** argv)
{
    // The command line is read before the application object exists: help and argument
    // errors must work where no display can be opened. A password on it leaves the process
    // list at once.
    const QStringList arguments = platform::db::argumentsHidingPasswords(argc, argv);
    const hostapp::ParseResult parsed = hostapp::parseHostOptions(hostapp::withoutToolkitOptions(arguments));
    if (!parsed.options) {
        print(parsed.exitCode ? stderr : stdout, parsed.output);
        return parsed.exitCode;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvo-host"));
    try {
        return run(*parsed.options);
    } catch (const std::exception& e) {
        print(stderr, QStringLiteral("korvo-host: %1\n").arg(platform::toolTextOf(e)));
        return 1;
    }
}
