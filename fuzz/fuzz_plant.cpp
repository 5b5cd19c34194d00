#include "fuzz_plant.h"

#include "plantdb/schema.h"
#include "plantdb/server_objects.h"
#include "platform/db/driver.h"
#include "platform/db/error.h"
#include "platform/db/sqlite/session_state.h"

#include <QStringList>

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korvo_fuzz {

namespace {

using platform::db::FieldType;
using platform::db::Value;

void execRaw(sqlite3* db, const std::string& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        const std::string message = err ? err : "unknown error";
        sqlite3_free(err);
        throw std::runtime_error("fuzz plant: " + message + "\n" + sql);
    }
}

struct ColumnInfo {
    std::string name;
    std::string type;  // declared, upper case
    bool notNull = false;
};

std::vector<std::string> tableNames(sqlite3* db)
{
    std::vector<std::string> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return out;
}

std::vector<ColumnInfo> tableColumns(sqlite3* db, const std::string& table)
{
    std::vector<ColumnInfo> out;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT name, upper(type), \"notnull\" FROM pragma_table_info(?1)";
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW)
        out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                       reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), sqlite3_column_int(st, 2) != 0});
    sqlite3_finalize(st);
    return out;
}

// The value of a column in fixture row `row` (1 to 4). Rows 1 to 3 carry values that
// keep equi-joins on ids and codes matching across tables; row 4 is NULL wherever the
// column allows it.
std::string cellLiteral(const ColumnInfo& c, int row)
{
    const bool nullRow = row == 4 && !c.notNull;
    if (nullRow)
        return "NULL";
    const std::string& t = c.type;
    if (t.rfind("DATE", 0) == 0) {
        static const char* const dates[] = {"45352.75", "45353", "45717.999988", "2.5"};
        return dates[row - 1];
    }
    if (t.rfind("BLOB", 0) == 0)
        return "x'424d00ff'";
    if (t.rfind("CHAR(1)", 0) == 0 || t.rfind("VARCHAR2(1)", 0) == 0) {
        static const char* const flags[] = {"'E'", "'R'", "'S'", "'N'"};
        return flags[row - 1];
    }
    if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos || t.rfind("TEXT", 0) == 0) {
        // Digits (codes held as text), the connected user, accents and the traceability
        // letters, blanks around.
        static const char* const texts[] = {"'1'", "'KORVO'", "'  Ação Ø-ØØØ 10,5 '", "'4'"};
        return texts[row - 1];
    }
    static const char* const numbers[] = {"1", "2", "3.5", "4"};
    return numbers[row - 1];
}

void fillTables(sqlite3* db)
{
    for (const std::string& table : tableNames(db)) {
        if (table == "DUAL" || table == "PLANTDB_SETTINGS" || table.rfind("sqlite_", 0) == 0)
            continue;
        const std::vector<ColumnInfo> columns = tableColumns(db, table);
        for (int row = 1; row <= 4; ++row) {
            std::string names;
            std::string values;
            for (const ColumnInfo& c : columns) {
                names += (names.empty() ? "\"" : ", \"") + c.name + "\"";
                values += (values.empty() ? "" : ", ") + cellLiteral(c, row);
            }
            execRaw(db, "INSERT OR IGNORE INTO \"" + table + "\" (" + names + ") VALUES (" + values + ")");
        }
    }
    // A fixed server clock, so SYSDATE gives the same answer on every run.
    execRaw(db, "INSERT OR REPLACE INTO PLANTDB_SETTINGS (NAME, VALUE) VALUES ('SERVER_CLOCK_FIXED_DAYS', '46000.5')");
}

// The value bound for a parameter of a kind: a number, a text of digits, or NULL.
Value valueOfKind(FieldType kind)
{
    switch (kind) {
    case FieldType::Float: return Value::number(1);
    case FieldType::String: return Value::text(QStringLiteral("1"));
    default: return Value::null();
    }
}

class Savepoint {
public:
    explicit Savepoint(sqlite3* db) : db_(db) { execRaw(db_, "SAVEPOINT fuzz_input"); }
    ~Savepoint()
    {
        // A statement that ended the transaction itself leaves no savepoint to roll back.
        sqlite3_exec(db_, "ROLLBACK TO fuzz_input; RELEASE fuzz_input", nullptr, nullptr, nullptr);
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

private:
    sqlite3* db_;
};

}  // namespace

FuzzPlant::FuzzPlant()
{
    plantdb::registerServerObjects();
    build();
}

void FuzzPlant::build()
{
    platform::db::ParamList params;
    params.set(QStringLiteral("DATABASE NAME"), QStringLiteral(":memory:"));
    params.set(QStringLiteral("USER NAME"), QStringLiteral("KORVO"));
    conn_ = std::make_unique<platform::db::sqlite::SqliteConnection>(params);
    sqlite3* db = conn_->raw();
    plantdb::createSchema(db);
    fillTables(db);
    // No single value may grow past a megabyte inside SQLite.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    conn_->invalidateCatalog();
}

void FuzzPlant::run(const platform::db::sql::Translation& translation, const platform::db::sql::BindTypes& kinds,
                    std::chrono::milliseconds budget, int maxRows)
{
    sqlite3* db = conn_->raw();
    platform::db::sqlite::SessionState& state = conn_->sessionState();
    const platform::db::sqlite::SessionState saved = state;
    struct RestoreState {
        platform::db::sqlite::SessionState& state;
        const platform::db::sqlite::SessionState& saved;
        ~RestoreState() { state = saved; }
    } restore{state, saved};

    std::vector<Value> values;
    values.reserve(translation.parameters.size());
    for (const QString& name : translation.parameters)
        values.push_back(valueOfKind(kinds.value(name, FieldType::Unknown)));
    std::vector<platform::db::ColumnDesc> hints;
    for (const auto& c : translation.columns)
        hints.push_back({c.name, c.type});

    QStringList statements{translation.sql};
    statements += translation.extraStatements;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    bool ownTransactionEnded = false;
    try {
        Savepoint savepoint(db);
        struct Check {
            sqlite3* db;
            bool& ended;
            ~Check() { ended = sqlite3_get_autocommit(db) != 0; }
        } check{db, ownTransactionEnded};
        for (const QString& sql : statements) {
            std::unique_ptr<platform::db::Cursor> cursor =
                conn_->query(sql, values, sql == translation.sql ? hints : std::vector<platform::db::ColumnDesc>{});
            cursor->setProgressHandler([deadline] { return std::chrono::steady_clock::now() < deadline; });
            std::vector<Value> row;
            for (int n = 0; n < maxRows && cursor->fetch(row); ++n) {
                for (const Value& v : row)
                    (void)v.asString();
            }
        }
    } catch (const platform::db::Error&) {
        if (ownTransactionEnded)
            build();
        throw;
    }
    // A statement that committed or rolled back on its own ended the savepoint, and what it
    // changed would stay for the next input: start again from a fresh plant.
    if (ownTransactionEnded)
        build();
}

}  // namespace korvo_fuzz
