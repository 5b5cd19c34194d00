#pragma once
// What the engine knows of one target dialect, in one place: how statements are written
// for it, what its own parser would still refuse, how it provides the runtime functions,
// how it shows a plan. translate(), the function catalogue, the translation cache, the
// statement trace and explainQuery() read a target only through its descriptor; each
// descriptor is defined in a file of its own (sqlite/sqlite_target.cpp,
// postgres/postgres_target.cpp, sql/oracle_target.cpp) and targetOf() is the one place
// that maps a Dialect to it.

#include "platform/db/sql/translator.h"
#include "platform/db/value.h"

#include <QString>

#include <memory>
#include <vector>

namespace platform::db {
class DriverConnection;
}

namespace platform::db::sql {

class Emitter;
struct DialectProvision;
struct RuntimeFunction;

struct Target {
    Dialect dialect;
    const char* name;  // as the statement trace and the tools name it

    // The target takes the module's Oracle text as it is: translate() only lists the
    // parameters and tells the statement's kind. The members for translating (emitter to
    // functions) then stay null.
    bool passesText = false;

    // A fresh emitter for one statement.
    std::unique_ptr<Emitter> (*emitter)() = nullptr;
    // Rewrites an emitted translation for the way the target binds (null: kept as emitted).
    void (*finishEmitted)(Translation& translation) = nullptr;
    // Throws TranslationError (Unsupported) when the target's own parser would refuse an
    // emitted text for one of its limits; translate() then writes the select lists in
    // layers and asks again (null: the target takes whatever the emitter writes).
    void (*checkEmitted)(const QString& targetSql) = nullptr;
    // Its column of the function catalogue (RuntimeFunction::in).
    DialectProvision RuntimeFunction::*functions = nullptr;

    // The plan of a translated statement, one line per step, steps indented under their
    // parent. `analyze`: run a row-returning statement and report rows and times per step,
    // where the target can (otherwise the plan alone). Null: the target shows no plan.
    QString (*explain)(DriverConnection& connection, const QString& targetSql, const std::vector<Value>& values,
                       bool analyze) = nullptr;
};

extern const Target kOracleTarget;
extern const Target kSqliteTarget;
extern const Target kPostgresTarget;

// The descriptor of a dialect. Every Dialect has one: a value without it does not compile.
const Target& targetOf(Dialect dialect);

}  // namespace platform::db::sql
