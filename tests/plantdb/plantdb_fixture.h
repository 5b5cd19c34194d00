#pragma once
// Small helpers for the plant database tests: raw connections with the server objects
// installed, one shared scale-1 demo plant per test run, single-value queries.

#include "platform/db/sqlite/session_state.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;

namespace plantdb::testing {

// The scale-1 demo plant (seed 1) created once per test executable.
const QString& demoPlantPath();

// A raw SQLite connection with the plant's server objects, as the driver would open it.
class RawConnection {
public:
    explicit RawConnection(const QString& path, const QString& user = QStringLiteral("KORVO"));
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    sqlite3* db() const { return db_; }
    platform::db::sqlite::SessionState& state() { return *state_; }

    // First column of the first row (invalid QVariant for NULL or no row). Throws
    // std::runtime_error with SQLite's message on failure.
    QVariant value(const QString& sql);
    void exec(const QString& sql);

private:
    sqlite3* db_ = nullptr;
    std::unique_ptr<platform::db::sqlite::SessionState> state_;
};

// SHA-256 over every table's rows (tables in name order, rows in rowid order).
QByteArray contentHash(const QString& path);

}  // namespace plantdb::testing
