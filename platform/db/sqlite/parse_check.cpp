#include "platform/db/sqlite/parse_check.h"

#include "platform/db/error.h"

#include <sqlite3.h>

namespace platform::db::sqlite {

namespace {

// An empty in-memory database per thread: parsing needs no schema, and the limits
// reached while parsing are reported before any name is looked up.
class Scratch {
public:
    ~Scratch()
    {
        if (db_)
            sqlite3_close(db_);
    }
    sqlite3* db()
    {
        if (!db_
            && sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
        return db_;
    }

private:
    sqlite3* db_ = nullptr;
};

bool isParserLimit(const char* message)
{
    const QString m = QString::fromUtf8(message);
    return m.contains(QLatin1String("parser stack overflow"))
           || m.contains(QLatin1String("Expression tree is too large"))
           || m.contains(QLatin1String("too many arguments on function"))
           || m.contains(QLatin1String("too many terms in compound SELECT"))
           || m.contains(QLatin1String("too many columns"));
}

}  // namespace

void checkParserLimits(const QString& sql)
{
    thread_local Scratch scratch;
    sqlite3* db = scratch.db();
    if (!db)
        return;  // no memory for a scratch database: the real connection will tell
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &stmt, nullptr);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK && isParserLimit(sqlite3_errmsg(db)))
        throw TranslationError(ErrorCode::Unsupported,
                               QStringLiteral("instrução complexa demais para o banco SQLite (%1)")
                                   .arg(QString::fromUtf8(sqlite3_errmsg(db))),
                               1, 1);
}

}  // namespace platform::db::sqlite
