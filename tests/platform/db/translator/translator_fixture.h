#pragma once
// An in-memory SQLite database laid out as the SQLite target stores the plant's Oracle
// objects, with the ora_* runtime installed, a few server functions of its own, and
// helpers that translate an Oracle statement and run what comes out.

#include "platform/db/sql/translator.h"
#include "platform/db/sqlite/session_state.h"
#include "sqlite_catalog.h"

#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <vector>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace translator_test {

using Binds = std::map<QString, QVariant>;

// An Oracle statement, its bound values and the rows Oracle returns for it on the
// fixture's tables (values joined by '|', NULL for a null). Both targets run them.
struct RunCase {
    const char* name;
    const char* oracle;
    Binds binds;
    QStringList expected;
};
const std::vector<RunCase>& runCases();
void PrintTo(const RunCase& c, std::ostream* os);

// An Oracle statement nesting many levels deep (within the translator's limit), and the
// rows Oracle returns for it. The server runs every one; on SQLite a nest its parser
// cannot take even flattened or in layers is refused naming the depth.
struct NestingCase {
    enum OnSqlite { Runs, IsRefused, RunsOrIsRefused };
    std::string name;
    QString oracle;
    QStringList expected;
    OnSqlite onSqlite = Runs;
};
const std::vector<NestingCase>& nestingCases();
void PrintTo(const NestingCase& c, std::ostream* os);

// A statement Oracle refuses, and the code its message starts with. Both targets run them.
struct ErrorCase {
    const char* name;
    const char* oracle;
    const char* code;
};
const std::vector<ErrorCase>& builtinErrorCases();
inline void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// The fixture's tables and rows, as the embedded target stores them.
const char* fixtureSchemaSql();

class TranslatorFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // For the embedded target unless another is named (the fixture's catalog serves both).
    platform::db::sql::Translation translate(
        const QString& oracle, platform::db::sql::Dialect target = platform::db::sql::Dialect::SQLite) const;
    // Translates, binds by name and runs every target statement; returns the rows of the
    // last one, each as its values joined by '|' (NULL for a null).
    QStringList rows(const QString& oracle, const Binds& binds = {});
    void exec(const char* sql);
    double days(int year, int month, int day, int hour = 0, int minute = 0) const;

    sqlite3* db_ = nullptr;
    platform::db::sqlite::SessionState state_;
    std::unique_ptr<SqliteCatalog> catalog_;
    double empresa_ = 0;  // what KORVO.PKG_KORVO.SET_EMPRESA last received
    int zeraCalls_ = 0;   // calls of ZERA_INCONSISTENCIA
};

}  // namespace translator_test
