#pragma once
// A small plant file made with raw sqlite3 (independent of the engine under test), and a
// fixture with the "Data_Base" database of the default session pointing at it.

#include "platform/db/database.h"
#include "platform/db/driver.h"
#include "platform/db/error.h"
#include "platform/db/query.h"
#include "platform/db/session.h"
#include "platform/format/format.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

namespace platform::db {
// Readable values in failure messages.
inline void PrintTo(const Value& v, std::ostream* os)
{
    const char* kind = v.isNull()       ? "null"
                       : v.isInteger()  ? "integer"
                       : v.isFloat()    ? "float"
                       : v.isDecimal()  ? "decimal"
                       : v.isText()     ? "text"
                       : v.isDateTime() ? "datetime"
                                        : "blob";
    *os << kind << '(' << (v.isDateTime() ? QString::number(v.asDays(), 'g', 17) : v.asString()).toStdString() << ')';
}
}  // namespace platform::db

namespace engine_test {

using namespace platform::db;

inline QString operator""_q(const char* s, std::size_t n) { return QString::fromUtf8(s, static_cast<qsizetype>(n)); }

// Runs a callable and returns the engine error code it threw (fails when none).
template <typename F>
ErrorCode errorOf(F&& f, QString* message = nullptr)
{
    try {
        f();
    } catch (const Error& e) {
        if (message)
            *message = e.message();
        return e.code();
    }
    ADD_FAILURE() << "no platform::db::Error was thrown";
    return ErrorCode::General;
}

class PlantFile {
public:
    PlantFile()
    {
        path_ = dir_.filePath(QStringLiteral("plant.db"));
        exec(R"SQL(
            BEGIN;
            CREATE TABLE "DUAL"(DUMMY VARCHAR2(1));
            INSERT INTO "DUAL" VALUES ('X');
            CREATE TABLE "KORVO_VEN__PEDIDO"(
                SEQUENCIAL_PEDIDO NUMBER(10) PRIMARY KEY,
                CODIGO_CLIENTE NUMBER(10),
                OBSERVACAO VARCHAR2(200),
                DATA_PEDIDO DATE,
                PESO NUMBER(12,3),
                FOTO BLOB);
            INSERT INTO "KORVO_VEN__PEDIDO" VALUES (1, 10, 'Primeiro', 45306, 12.5, NULL);
            INSERT INTO "KORVO_VEN__PEDIDO" VALUES (2, 10, NULL, 45307.354166666664, 1234.5, NULL);
            INSERT INTO "KORVO_VEN__PEDIDO" VALUES (3, 20, 'Pão de açúcar', NULL, NULL, x'0102');
            COMMIT;
        )SQL");
    }

    const QString& path() const { return path_; }
    QString dir() const { return dir_.path(); }

    ParamList params(const QString& user = {}) const
    {
        ParamList p;
        p.set(QStringLiteral("DRIVER"), QStringLiteral("SQLITE"));
        p.set(QStringLiteral("DATABASE NAME"), path_);
        if (!user.isEmpty())
            p.set(QStringLiteral("USER NAME"), user);
        return p;
    }

    // Raw access to the file, beside any engine connection.
    void exec(const char* sql) const
    {
        sqlite3* db = open();
        char* err = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
        const std::string msg = err ? err : "";
        sqlite3_free(err);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << msg;
    }

    // First column of the first row as text ("<null>" for NULL, "<none>" without rows).
    QString scalar(const char* sql) const
    {
        sqlite3* db = open();
        sqlite3_stmt* st = nullptr;
        QString result = QStringLiteral("<error>");
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            if (sqlite3_step(st) == SQLITE_ROW)
                result = sqlite3_column_type(st, 0) == SQLITE_NULL
                             ? QStringLiteral("<null>")
                             : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            else
                result = QStringLiteral("<none>");
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        return result;
    }

private:
    sqlite3* open() const
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path_.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db, 5000);
        return db;
    }

    QTemporaryDir dir_;
    QString path_;
};

// Brazilian separators so display texts do not depend on the machine's locale.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = platform::format::moduleSettings();
        platform::format::setModuleSettings(platform::format::FormatSettings::brazil());
        db_ = std::make_unique<Database>(QStringLiteral("Data_Base"));
        db_->setParams(plant_.params());
    }
    void TearDown() override
    {
        db_.reset();
        platform::format::setModuleSettings(saved_);
    }

    PlantFile plant_;
    std::unique_ptr<Database> db_;
    platform::format::FormatSettings saved_;
};

}  // namespace engine_test
