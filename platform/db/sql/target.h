#pragma once
// What the engine knows of one target dialect, in one place: how statements are written
// for it, what its own parser would still refuse, how it provides the runtime functions.
// translate() and the function catalogue read a target only through its descriptor; each
// descriptor is defined in a file of its own (sqlite/sqlite_target.cpp,
// postgres/postgres_target.cpp, sql/oracle_target.cpp) and targetOf() is the one place
// that maps a Dialect to it.

#include "platform/db/sql/translator.h"

#include <QString>

#include <memory>

namespace platform::db::sql {

class Emitter;
struct DialectProvision;
struct RuntimeFunction;

struct Target {
    Dialect dialect;
    const char* name;  // as the statement trace and the tools name it

    // The target takes the module's Oracle text as it is: translate() only lists the
    // parameters and tells the statement's kind. None of the members below is then used
    // (and they are null).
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

};

extern const Target kOracleTarget;
extern const Target kSqliteTarget;
extern const Target kPostgresTarget;

// The descriptor of a dialect. Every Dialect has one: a value without it does not compile.
const Target& targetOf(Dialect dialect);

}  // namespace platform::db::sql
