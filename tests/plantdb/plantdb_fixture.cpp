#include "plantdb_fixture.h"

#include "plantdb/generator.h"
#include "plantdb/server_objects.h"

#include <QCryptographicHash>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <stdexcept>

namespace plantdb::testing {

const QString& demoPlantPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("plant-scale1.db"));
        createDemoDatabase(p, {1, 1});
        return p;
    }();
    return path;
}

RawConnection::RawConnection(const QString& path, const QString& user)
    : state_(std::make_unique<platform::db::sqlite::SessionState>())
{
    state_->user = user;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
    installServerObjects(db_, state_.get());
}

RawConnection::~RawConnection() { sqlite3_close(db_); }

namespace {
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const QString& sql)
    {
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s); }
};

QVariant column(sqlite3_stmt* s, int c)
{
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_INTEGER: return QVariant::fromValue<qlonglong>(sqlite3_column_int64(s, c));
    case SQLITE_FLOAT: return sqlite3_column_double(s, c);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)), sqlite3_column_bytes(s, c));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c));
    default: return {};
    }
}
}  // namespace

QVariant RawConnection::value(const QString& sql)
{
    Stmt st(db_, sql);
    const int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW)
        return column(st.s, 0);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db_));
    return {};
}

void RawConnection::exec(const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string m = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error(m);
    }
}

QByteArray contentHash(const QString& path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path.toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList tables;
    {
        Stmt t(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                                  "ORDER BY name"));
        while (sqlite3_step(t.s) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(t.s, 0)));
    }
    for (const QString& table : tables) {
        hash.addData(table.toUtf8());
        Stmt rows(db, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table));
        const int n = sqlite3_column_count(rows.s);
        while (sqlite3_step(rows.s) == SQLITE_ROW)
            for (int c = 0; c < n; ++c) {
                const QVariant v = column(rows.s, c);
                hash.addData(QByteArray::number(sqlite3_column_type(rows.s, c)));
                hash.addData(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
                hash.addData("|");
            }
    }
    sqlite3_close(db);
    return hash.result().toHex();
}

}  // namespace plantdb::testing
