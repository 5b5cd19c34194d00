#include "tests/shipping/demo_plant.h"

#include "plantdb/generator.h"
#include "plantdb/server_objects.h"
#include "platform/db/sqlite/session_state.h"
#include "session/server_helpers.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace shipping::test {

using platform::db::Database;
using platform::db::ParamList;
using platform::db::Query;
using platform::db::Value;

namespace {
QTemporaryDir& tempDir()
{
    static QTemporaryDir dir;
    return dir;
}
}  // namespace

QString copyOfDemoPlant(const QString& name)
{
    const QString target = tempDir().filePath(name + QStringLiteral(".db"));
    QFile::remove(target);
    if (!QFile::copy(demoPlantPath(), target))
        throw std::runtime_error("cannot copy the demo plant");
    return target;
}

const QString& demoPlantPath()
{
    static const QString path = [] {
        QTemporaryDir& dir = tempDir();
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder for the demo plant");
        const QString p = dir.filePath(QStringLiteral("plant-demo.db"));
        plantdb::createDemoDatabase(p, plantdb::Options{1, 1});
        plantdb::registerServerObjects();
        return p;
    }();
    return path;
}

std::vector<std::vector<Value>> readAll(Query& q)
{
    std::vector<std::vector<Value>> out;
    for (q.first(); !q.eof(); q.next()) {
        std::vector<Value> row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row.push_back(q.field(i).value());
        out.push_back(std::move(row));
    }
    return out;
}

PlantSession::PlantSession(const QString& user, double empresa, const QString& path)
{
    db_ = std::make_unique<Database>(QStringLiteral("Data_Base"));
    ParamList params;
    params.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
    params.set(QStringLiteral("DATABASE NAME"), path);
    params.set(QStringLiteral("USER NAME"), user);
    db_->setParams(params);
    db_->afterConnect = [empresa](Database& connected) { session::prepareSession(connected, empresa); };
    db_->open();
}

PlantSession::~PlantSession() = default;

std::vector<std::vector<Value>> PlantSession::rows(const Statement& s)
{
    Query q;
    s.applyTo(q);
    q.open();
    return readAll(q);
}

std::vector<std::vector<Value>> PlantSession::rows(const QStringList& sql)
{
    Statement s;
    s.sql = sql;
    return rows(s);
}

void PlantSession::exec(const QStringList& sql, const std::vector<StatementParam>& params)
{
    Statement s;
    s.sql = sql;
    s.params = params;
    Query q;
    s.applyTo(q);
    q.execSql();
}

struct RawPlant::State {
    platform::db::sqlite::SessionState session;
};

RawPlant::RawPlant(const QString& user, const QString& path, bool writable) : state_(std::make_unique<State>())
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY,
                        nullptr)
        != SQLITE_OK)
        throw std::runtime_error("cannot open the demo plant");
    state_->session.user = user.toUpper();
    plantdb::installServerObjects(db_, &state_->session);
}

RawPlant::~RawPlant() { sqlite3_close(db_); }

std::vector<QStringList> RawPlant::rows(const QString& sql, const Binds& binds) const
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("reference statement: ") + sqlite3_errmsg(db_));
    for (const auto& [name, v] : binds) {
        const int i = sqlite3_bind_parameter_index(st, (QLatin1Char(':') + name).toUtf8().constData());
        if (i == 0)
            continue;  // a reference statement may not use every value
        if (v.isNull())
            sqlite3_bind_null(st, i);
        else if (v.isText()) {
            const QByteArray b = v.asString().toUtf8();
            sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else
            sqlite3_bind_double(st, i, v.isDateTime() ? v.asDays() : v.asFloat());
    }
    std::vector<QStringList> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            // Reference statements name date columns with a "D$" prefix so they are
            // normalised as date-times.
            const bool isDate = QString::fromUtf8(sqlite3_column_name(st, c)).startsWith(QLatin1String("D$"));
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL: row << normalise(Value::null()); break;
            case SQLITE_INTEGER:
            case SQLITE_FLOAT:
                row << normalise(isDate ? Value::dateTime(sqlite3_column_double(st, c))
                                        : Value::number(sqlite3_column_double(st, c)));
                break;
            default:
                row << normalise(
                    Value::text(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                  sqlite3_column_bytes(st, c))));
                break;
            }
        }
        out.push_back(row);
    }
    const std::string err = sqlite3_errmsg(db_);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw std::runtime_error("reference statement: " + err);
    return out;
}

void RawPlant::exec(const QString& sql) const
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string m = err ? err : "?";
        sqlite3_free(err);
        throw std::runtime_error("reference statement: " + m);
    }
}

QString normalise(const Value& v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    if (v.isDateTime())
        return QStringLiteral("D:%1").arg(qint64(std::llround(v.asDays() * 86400.0)));
    if (v.isNumber())
        return QString::number(v.asFloat(), 'f', 3);
    if (v.isBlob())
        return QStringLiteral("<blob %1>").arg(v.asBlob().size());
    return v.asString();
}

std::vector<QStringList> normalise(const std::vector<std::vector<Value>>& rows)
{
    std::vector<QStringList> out;
    out.reserve(rows.size());
    for (const auto& r : rows) {
        QStringList l;
        for (const auto& v : r)
            l << normalise(v);
        out.push_back(l);
    }
    return out;
}

std::vector<QStringList> sorted(std::vector<QStringList> rows)
{
    std::sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
        for (int i = 0; i < std::min(a.size(), b.size()); ++i) {
            const int c = a[i].compare(b[i]);
            if (c != 0)
                return c < 0;
        }
        return a.size() < b.size();
    });
    return rows;
}

double days(int y, int m, int d, int hh, int mi, int ss)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) + (hh * 3600 + mi * 60 + ss) / 86400.0;
}

}  // namespace shipping::test
