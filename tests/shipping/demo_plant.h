#pragma once
// A scale-1 demo plant shared by the statement tests: created once per test run in a
// temporary folder, opened through the engine under the alias "Data_Base" as a chosen
// database user, or directly with SQLite for the hand-written reference statements.

#include "platform/db/database.h"
#include "platform/db/query.h"
#include "shipping/statement.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct sqlite3;

namespace shipping::test {

// Path of the demo database (created on first call).
const QString& demoPlantPath();

// A private copy of the demo plant that a test may change (removed with the process's
// temporary folder).
QString copyOfDemoPlant(const QString& name);

// Rows of an open query as values, every row fetched.
std::vector<std::vector<platform::db::Value>> readAll(platform::db::Query& q);

// The engine connection the statements run on: "Data_Base" as `user`, national-language
// settings of a module session (DD/MM/YYYY dates) and the session's company set.
class PlantSession {
public:
    explicit PlantSession(const QString& user = QStringLiteral("KORVO"), double empresa = 1,
                          const QString& path = demoPlantPath());
    ~PlantSession();
    platform::db::Database& database() { return *db_; }

    // Opens a statement and returns its rows.
    std::vector<std::vector<platform::db::Value>> rows(const Statement& s);
    std::vector<std::vector<platform::db::Value>> rows(const QStringList& sql);
    void exec(const QStringList& sql, const std::vector<StatementParam>& params = {});

private:
    std::unique_ptr<platform::db::Database> db_;
};

// A raw SQLite connection to the demo file with the plant's server objects installed, for
// reference statements written directly in SQLite.
class RawPlant {
public:
    explicit RawPlant(const QString& user = QStringLiteral("KORVO"), const QString& path = demoPlantPath(),
                      bool writable = false);
    ~RawPlant();
    sqlite3* handle() const { return db_; }
    // Rows of a statement as texts ready to compare (see normalise()); values bound by
    // name (":name" in the text). Columns whose name starts with "D$" are date-times.
    using Binds = std::vector<std::pair<QString, platform::db::Value>>;
    std::vector<QStringList> rows(const QString& sql, const Binds& binds = {}) const;
    void exec(const QString& sql) const;

private:
    sqlite3* db_ = nullptr;
    struct State;
    std::unique_ptr<State> state_;
};

// A value as comparable text: null -> "<null>", numbers rounded to 6 decimals, date-times
// as days rounded to the second, texts unchanged.
QString normalise(const platform::db::Value& v);
std::vector<QStringList> normalise(const std::vector<std::vector<platform::db::Value>>& rows);

// Multisets of rows: sorted copies compared.
std::vector<QStringList> sorted(std::vector<QStringList> rows);

double days(int y, int m, int d, int hh = 0, int mi = 0, int ss = 0);

}  // namespace shipping::test
