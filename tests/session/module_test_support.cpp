#include "tests/session/module_test_support.h"

#include "plantdb/generator.h"
#include "plantdb/schema.h"
#include "plantdb/server_objects.h"
#include "platform/db/database.h"
#include "platform/db/query.h"
#include "platform/db/session.h"

#include <QDialog>

#include <sqlite3.h>

#include <atomic>
#include <stdexcept>

namespace testsupport {

int MessageRecorder::show(platform::ui::MessageKind kind, const QString& caption, const QString& text, int buttons,
                          QWidget*)
{
    messages.push_back({kind, caption, text, buttons});
    return platform::ui::Ok;
}

int MessageRecorder::showWindow(QDialog& window, platform::ui::MessageKind kind, const QString& text)
{
    messages.push_back({kind, window.windowTitle(), text, platform::ui::Ok});
    if (!runWindow)
        return QDialog::Accepted;
    runWindow(window);
    return window.exec();
}

RecordMessages::RecordMessages()
    : recorder_(std::make_shared<MessageRecorder>()), previous_(platform::ui::setMessageService(recorder_))
{
}

RecordMessages::~RecordMessages() { platform::ui::setMessageService(previous_); }

PlantFile::PlantFile(bool demo)
{
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    path_ = dir_.filePath(QStringLiteral("plant.db"));
    plantdb::registerServerObjects();
    if (demo) {
        plantdb::createDemoDatabase(path_);
        return;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(path_.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot create the plant file");
    }
    try {
        plantdb::createSchema(db);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_close(db);
}

platform::db::ParamList PlantFile::params(const QString& user) const
{
    platform::db::ParamList p;
    p.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
    p.set(QStringLiteral("DATABASE NAME"), path_);
    p.set(QStringLiteral("USER NAME"), user);
    return p;
}

HostConnection::HostConnection(const PlantFile& plant, platform::db::Session* session)
    : HostConnection(plant.params(), session)
{
}

HostConnection::HostConnection(const platform::db::ParamList& plant, platform::db::Session* session)
    : session_(session ? *session : platform::db::Session::defaultSession()), handle_(session_.openHandle(plant))
{
    static std::atomic<int> counter{0};
    alias_ = QStringLiteral("TEST_HOST_%1").arg(++counter);
}

HostConnection::~HostConnection() { session_.closeHandle(handle_); }

void HostConnection::writeRows(const std::vector<Row>& rows)
{
    platform::db::Database db(alias_, session_);
    db.adopt(handle_);
    platform::db::Query q(alias_, &session_);
    q.setSql(
        QStringLiteral("insert into korvo.korvo_session (name, c_value, n_value) values (:nome, :valor, :posicao)"));
    for (const Row& r : rows) {
        q.paramByName(QStringLiteral("nome")).setString(r.name);
        if (r.valueIsNull)
            q.paramByName(QStringLiteral("valor")).setNull();
        else
            q.paramByName(QStringLiteral("valor")).setString(r.value);
        q.paramByName(QStringLiteral("posicao")).setFloat(r.position);
        q.execSql();
    }
}

QStringList HostConnection::remainingRowNames()
{
    platform::db::Database db(alias_, session_);
    db.adopt(handle_);
    platform::db::Query q(alias_, &session_);
    q.setSql(QStringLiteral("select name from korvo.korvo_session order by name"));
    q.open();
    QStringList names;
    for (q.first(); !q.eof(); q.next())
        names << q.field(0).asString();
    return names;
}

void HostConnection::exec(const QString& oracleSql)
{
    platform::db::Database db(alias_, session_);
    db.adopt(handle_);
    platform::db::Query q(alias_, &session_);
    q.setSql(oracleSql);
    q.execSql();
}

QString HostConnection::scalar(const QString& oracleSql)
{
    platform::db::Database db(alias_, session_);
    db.adopt(handle_);
    platform::db::Query q(alias_, &session_);
    q.setSql(oracleSql);
    q.open();
    if (q.eof())
        throw std::runtime_error("no row");
    return q.field(0).asString();
}

void HostConnection::setServerClock(double days)
{
    platform::db::Database db(alias_, session_);
    db.adopt(handle_);
    platform::db::Query q(alias_, &session_);
    q.setSql(QStringLiteral("delete plantdb_settings where name = 'SERVER_CLOCK_FIXED_DAYS'"));
    q.execSql();
    q.setSql(QStringLiteral("insert into plantdb_settings (name, value) values ('SERVER_CLOCK_FIXED_DAYS', :v)"));
    q.paramByName(QStringLiteral("v")).setString(QString::number(days, 'g', 17));
    q.execSql();
}

}  // namespace testsupport
