#pragma once
// A demo plant database (created once per test program) behind the shared connection
// "Data_Base", a recording message service, and helpers to drive modal dialogs without
// blocking: an action armed on a timer before exec() runs inside the dialog's own loop.

#include "plantdb/generator.h"
#include "plantdb/server_objects.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace forms_test {

inline QString q(const char* s) { return QString::fromUtf8(s); }

// Every message box is recorded and answered with OK.
class RecordingMessages : public platform::ui::MessageService {
public:
    struct Shown {
        platform::ui::MessageKind kind;
        QString caption;
        QString text;
    };
    int show(platform::ui::MessageKind kind, const QString& caption, const QString& text, int, QWidget*) override
    {
        shown.push_back({kind, caption, text});
        return platform::ui::Ok;
    }
    std::vector<Shown> shown;
};

class PlantEnvironment {
public:
    static PlantEnvironment& instance()
    {
        static PlantEnvironment env;
        return env;
    }
    const QString& path() const { return path_; }

private:
    PlantEnvironment()
    {
        plantdb::registerServerObjects();
        path_ = dir_.filePath(QStringLiteral("plant.db"));
        plantdb::createDemoDatabase(path_);
    }
    QTemporaryDir dir_;
    QString path_;
};

// The database "Data_Base" on the demo plant as user KORVO, and a message recorder.
class PlantTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = PlantEnvironment::instance().path();
        db = std::make_unique<platform::db::Database>(QStringLiteral("Data_Base"));
        platform::db::ParamList p;
        p.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
        p.set(QStringLiteral("DATABASE NAME"), path);
        p.set(QStringLiteral("USER NAME"), QStringLiteral("KORVO"));
        db->setParams(p);
        messages = std::make_shared<RecordingMessages>();
        previousMessages_ = platform::ui::setMessageService(messages);
    }
    void TearDown() override
    {
        platform::ui::setMessageService(previousMessages_);
        db.reset();
    }

    // Rows of a statement, first column as text.
    QStringList column(const QString& sql, int col = 0)
    {
        platform::db::Query query;
        query.setSql(sql);
        query.open();
        QStringList out;
        for (; !query.eof(); query.next())
            out << query.field(col).asString();
        return out;
    }

    std::unique_ptr<platform::db::Database> db;
    std::shared_ptr<RecordingMessages> messages;

private:
    std::shared_ptr<platform::ui::MessageService> previousMessages_;
};

// Runs `steps` one after the other inside the modal loop of whatever the test opens next;
// each step runs once the previous one is done and the events have been processed.
inline int& whenShownGeneration()
{
    static int generation = 0;
    return generation;
}

namespace detail {
struct ShownSteps {
    std::vector<std::function<void()>> steps;
    std::size_t index = 0;
    int generation = 0;
};

// Each pending timer holds the steps by value, so nothing refers to itself and the steps
// are freed with the last timer.
inline void runShownStep(const std::shared_ptr<ShownSteps>& s)
{
    if (s->generation != whenShownGeneration())
        return;
    if (s->index >= s->steps.size()) {
        // A dialog the steps should have ended is still open: fail instead of hanging.
        QTimer::singleShot(1500, [generation = s->generation] {
            if (generation != whenShownGeneration())
                return;
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a dialog was left open: " << modal->objectName().toStdString();
                modal->close();
            }
        });
        return;
    }
    s->steps[s->index++]();
    QTimer::singleShot(10, [s] { runShownStep(s); });
}
}  // namespace detail

inline void whenShown(std::vector<std::function<void()>> steps)
{
    auto s = std::make_shared<detail::ShownSteps>();
    s->steps = std::move(steps);
    s->generation = ++whenShownGeneration();
    QTimer::singleShot(30, [s] { detail::runShownStep(s); });
}

// One character event per character (non-ASCII text included).
inline void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

}  // namespace forms_test
