#pragma once
// The report window as the host opens it: the module loaded with dlopen, DBSync with a
// connection of the "host" on a demo plant, Ex_F_RExpedicao non-modal. The window, the
// lookup dialog and the module variables are reached through the shared libraries the
// module itself uses, so the test drives the very objects the user would.

#include "forms/numedit.h"
#include "hostapp/host_session.h"
#include "hostapp/module_loader.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "shipping/window/rexpedicao.h"
#include "tests/session/module_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace windowtest {

inline QString q(const char* s) { return QString::fromUtf8(s); }

// One demo plant per test program.
inline testsupport::PlantFile& demoPlant()
{
    static testsupport::PlantFile* plant = [] { return new testsupport::PlantFile(true); }();
    return *plant;
}

// The module loaded and synchronised with a host connection whose user the host logged in
// on company `empresa` (and, when `language` is not 0, whose hand-off names that
// "LANGUAGE"); the report window opened non-modal and made active.
class OpenWindow {
public:
    explicit OpenWindow(int empresa, int language = 0) : OpenWindow(demoPlant().params(), empresa, language) {}
    // The same on another plant (given by its connection parameters).
    OpenWindow(const platform::db::ParamList& plant, int empresa, int language = 0) : host(plant)
    {
        if (language != 0)
            host.writeRows({{QStringLiteral("*BDE*LANGUAGE"), QString::number(language), 1}});
        hostapp::beginHostSession(platform::db::Session::defaultSession(), host.handle(), empresa);
        module = std::make_unique<hostapp::ModuleLibrary>(hostapp::defaultModulePath());
        module->dbSync(nullptr, host.handle(), nullptr);
        module->exRExpedicao(nullptr, false);
        window = shipping::F_RExpedicao;
        if (!window)
            throw std::runtime_error("no report window");
        QApplication::setActiveWindow(window);
        if (!QTest::qWaitForWindowExposed(window))
            throw std::runtime_error("report window not shown");
    }
    ~OpenWindow()
    {
        if (window)
            window->close();
        module->libExit();
        module.reset();  // unloading destroys the window
    }
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;

    testsupport::HostConnection host;
    std::unique_ptr<hostapp::ModuleLibrary> module;
    shipping::TF_RExpedicao* window = nullptr;
};

// Values of a one-column statement on the module's connection, as texts.
inline QStringList column(const QString& sql)
{
    platform::db::Query query;
    query.setSql(sql);
    query.open();
    QStringList out;
    for (; !query.eof(); query.next())
        out << query.field(0).asString();
    return out;
}

inline QString scalar(const QString& sql)
{
    const QStringList values = column(sql);
    return values.isEmpty() ? QString() : values.first();
}

// Runs `step` from the event loop (a modal dialog's own loop included) once `ready()`
// holds. Fails instead of hanging: when it never gets ready, or when what made it ready
// (a dialog) is still there a while after the step, the active modal window is closed.
inline void whenReady(std::function<bool()> ready, std::function<void()> step, int timeoutMs = 20000)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (ready()) {
            timer->stop();
            timer->deleteLater();
            // A modal dialog is watched itself, for long enough that a busy machine never
            // fails a step that closes it; the watch ends with the dialog. Without one, what
            // made it ready is looked at again shortly after.
            const QPointer<QWidget> dialog = QApplication::activeModalWidget();
            step();
            const auto leftOpen = [ready] {
                if (!ready())
                    return;
                ADD_FAILURE() << "the dialog was left open";
                if (QWidget* modal = QApplication::activeModalWidget())
                    modal->close();
            };
            if (dialog)
                QTimer::singleShot(20000, dialog.data(), [dialog, leftOpen] {
                    if (dialog->isVisible())
                        leftOpen();
                });
            else
                QTimer::singleShot(5000, leftOpen);
            return;
        }
        if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "what the test waited for never showed";
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        }
    });
    timer->start(15);
}

inline bool shown(QWidget* w) { return w && w->isVisible(); }

}  // namespace windowtest
