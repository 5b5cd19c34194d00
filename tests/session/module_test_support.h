#pragma once
// Fixtures shared by the session and module tests: a real plant database file in a
// temporary folder, connections of the host's own, hand-off rows, the server clock, and
// a message service that records instead of blocking.

#include "platform/db/driver.h"
#include "platform/ui/messages.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

namespace platform::db {
class ConnectionHandle;
class Session;
}  // namespace platform::db

namespace testsupport {

struct RecordedMessage {
    platform::ui::MessageKind kind;
    QString caption;
    QString text;
    int buttons;
};

class MessageRecorder final : public platform::ui::MessageService {
public:
    int show(platform::ui::MessageKind kind, const QString& caption, const QString& text, int buttons,
             QWidget* parent) override;
    // A window of the module's own in a message box's place (the error window): recorded
    // with its title as the caption; it runs for real only when `runWindow` is set, which
    // is called first (to arm whatever closes it) and the window then shown modally.
    int showWindow(QDialog& window, platform::ui::MessageKind kind, const QString& text) override;
    std::vector<RecordedMessage> messages;
    std::function<void(QDialog& window)> runWindow;
};

// Installs a recorder for the lifetime of the object, restoring the previous service.
class RecordMessages {
public:
    RecordMessages();
    ~RecordMessages();
    std::vector<RecordedMessage>& messages() { return recorder_->messages; }
    MessageRecorder& recorder() { return *recorder_; }

private:
    std::shared_ptr<MessageRecorder> recorder_;
    std::shared_ptr<platform::ui::MessageService> previous_;
};

// A plant database file. demo = true: the demo plant (companies, logos, products);
// false: the schema only.
class PlantFile {
public:
    explicit PlantFile(bool demo);
    const QString& path() const { return path_; }
    platform::db::ParamList params(const QString& user = QStringLiteral("KORVO")) const;

private:
    QTemporaryDir dir_;
    QString path_;
};

// A connection opened by the "host" (the test) and closed when the object goes.
class HostConnection {
public:
    explicit HostConnection(const PlantFile& plant, platform::db::Session* session = nullptr);
    // On any plant the engine reaches (a PostgreSQL plant, say).
    explicit HostConnection(const platform::db::ParamList& plant, platform::db::Session* session = nullptr);
    ~HostConnection();
    HostConnection(const HostConnection&) = delete;
    HostConnection& operator=(const HostConnection&) = delete;

    platform::db::ConnectionHandle* handle() const { return handle_; }

    struct Row {
        QString name;   // written as given (no prefix added)
        QString value;  // null when valueIsNull
        double position;
        bool valueIsNull = false;
    };
    void writeRows(const std::vector<Row>& rows);
    // Names of the hand-off rows still present, by name.
    QStringList remainingRowNames();
    // Runs a statement with no result on this connection.
    void exec(const QString& oracleSql);
    // One value of a one-row statement on this connection.
    QString scalar(const QString& oracleSql);
    // Fixes the server clock of the plant (every connection sees it).
    void setServerClock(double days);

private:
    platform::db::Session& session_;
    platform::db::ConnectionHandle* handle_;
    QString alias_;
};

}  // namespace testsupport
