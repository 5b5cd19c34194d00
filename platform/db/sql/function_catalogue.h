#pragma once
// The Oracle functions the translator knows, and the runtime functions it lowers them to.
//
// Two tables, one contract:
// - Oracle functions (SUBSTR, NVL, TO_CHAR...): arity, where DISTINCT and OVER may go, the
//   kind each argument is converted to, the type of the result and the lowering rule with
//   the runtime function(s) it calls. The analyzer's lowering reads this table; a name that
//   is not in it is refused.
// - Runtime functions (ora_substr, coalesce...): what a lowered call may name, with its
//   arity, result type and how each target dialect provides it: registered by our runtime
//   under that name (the ora_* functions of platform/db/sqlite and platform/db/postgres), a
//   function of the target itself (coalesce, count), spelled another way there (char for
//   ora_chr on SQLite), or absent. Emitters spell calls through it; each runtime registers
//   exactly the functions this table says it registers, and the tests hold both runtimes to
//   that set.

#include "platform/db/sql/translator.h"
#include "platform/db/value.h"

#include <QString>

#include <span>

namespace platform::db::sql {

constexpr int kVariadic = -1;  // maxArgs of a function that takes any number of arguments

// ---- runtime functions --------------------------------------------------------------------

// How a target dialect provides a runtime function.
enum class Provision : unsigned char {
    Registered,  // our runtime defines it under its own name
    Helper,      // our runtime defines it for its own bodies and server objects; lowering never calls it
    Builtin,     // the target's own function, spelled `builtin` (or the name itself)
    Absent,      // the target has no such function: a statement that needs it is refused
};

struct DialectProvision {
    Provision how = Provision::Absent;
    const char* builtin = nullptr;  // Builtin: the target's spelling when it differs from the name
};

// The type of a call's result.
enum class ResultRule : unsigned char {
    Text,
    Number,
    Date,
    Any,            // no declared type (helpers)
    LikeArguments,  // the type its arguments share (GREATEST, MIN, coalesce...)
};

struct RuntimeFunction {
    const char* name;  // as lowered calls name it: "ora_substr", "coalesce"
    int minArgs;
    int maxArgs;  // kVariadic: any number from minArgs on
    ResultRule result;
    DialectProvision sqlite;
    DialectProvision postgres;
    // Associative over its arguments: a long argument list may be split into nested calls
    // of itself without changing the result (targets cap the count: SQLite at 127).
    bool nests = false;

    // The target's column (Target::functions); every function is absent from a target that
    // takes the text as it is.
    const DialectProvision& in(Dialect d) const;
    bool acceptsArgs(int n) const { return n >= minArgs && (maxArgs == kVariadic || n <= maxArgs); }
};

std::span<const RuntimeFunction> runtimeFunctions();
// nullptr when the name is not a runtime function.
const RuntimeFunction* findRuntimeFunction(const QString& name);

// ---- Oracle functions ---------------------------------------------------------------------

// What an argument is converted to before the call.
enum class ArgKind : unsigned char {
    Any,        // taken as it is
    AnyOrStar,  // taken as it is, or * (COUNT(*))
    Text,       // numbers and dates become text as Oracle writes them implicitly
    Number,     // texts (and parameters) are read as numbers (ORA-01722 when they are none)
    Date,       // taken as it is; a number is no date for Oracle
    Format,     // a format model: a text literal or a parameter, never a computed value
};

// How a call is lowered.
enum class LoweringRule : unsigned char {
    Call,              // arguments converted to their kinds, then `target` is called
    Aggregate,         // SUM/AVG read numbers, MIN/MAX keep the type, COUNT takes anything or *
    Ranking,           // no arguments, OVER required
    Nvl,               // the second argument takes the first's type; coalesce
    Nvl2,              // CASE WHEN a IS NOT NULL THEN b ELSE c END
    Coalesce,          // every argument takes the first known type
    NullIf,            // compared as = compares
    Decode,            // CASE with NULL matching NULL
    ToChar,            // by the type of the value: `target` (number), `onDate`, `onText`
    ToNumber,          // a date goes through its text first
    DateOrNumber,      // TRUNC/ROUND: `onDate` for a date, `target` for a number
    Extreme,           // GREATEST/LEAST: every argument takes the first's type
    Cast,              // CAST(x AS type), the type in the call's text: a conversion, ora_cast_number or ora_cast_char
    Predicate,         // a condition (REGEXP_LIKE): `target` gives 1, 0 or NULL
    OrderedAggregate,  // LISTAGG ... WITHIN GROUP (ORDER BY ...): `target` with its keys
    Lnnvl,             // LNNVL(condition): true where the condition is false or unknown
};

struct OracleFunction {
    const char* name;  // upper case, as the statement names it
    int minArgs;
    int maxArgs;  // kVariadic: any number from minArgs on
    LoweringRule rule;
    const char* target;            // runtime function called (for a number, by ToChar/DateOrNumber)
    ResultRule result;             // the call's type (Call and Aggregate rules)
    ArgKind args[7] = {};          // kind of each argument; later ones take the last listed kind
    int argCount = 0;              // how many of args[] are listed
    const char* onDate = nullptr;  // ToChar, DateOrNumber: runtime function for a date
    const char* onText = nullptr;  // ToChar: runtime function for a text

    bool windowed() const { return rule == LoweringRule::Aggregate || rule == LoweringRule::Ranking; }
    ArgKind argKind(size_t i) const
    {
        if (argCount == 0)
            return ArgKind::Any;
        return args[i < static_cast<size_t>(argCount) ? i : static_cast<size_t>(argCount) - 1];
    }
    bool acceptsArgs(int n) const { return n >= minArgs && (maxArgs == kVariadic || n <= maxArgs); }
};

std::span<const OracleFunction> oracleFunctions();
// nullptr when the translator does not know the function (upper-case name).
const OracleFunction* findOracleFunction(const QString& name);

FieldType resultType(ResultRule rule);

}  // namespace platform::db::sql
