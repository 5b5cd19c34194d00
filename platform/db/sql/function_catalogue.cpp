#include "platform/db/sql/function_catalogue.h"

#include "platform/db/sql/target.h"

#include <QHash>

namespace platform::db::sql {

namespace {

constexpr DialectProvision kOurs{Provision::Registered};
constexpr DialectProvision kHelper{Provision::Helper};
constexpr DialectProvision kTargets{Provision::Builtin};
constexpr DialectProvision kNone{Provision::Absent};

constexpr int V = kVariadic;
using R = ResultRule;

// The runtime contract. The meaning of each ora_* function is written in
// platform/db/oracle/README.md; both runtimes implement it.
const RuntimeFunction kRuntime[] = {
    // Implicit conversions and operators the lowering writes.
    {"ora_concat", 1, V, R::Text, kOurs, kOurs, true},
    {"ora_num_text", 1, 1, R::Text, kOurs, kOurs},
    {"ora_date_text", 1, 1, R::Text, kOurs, kOurs},
    {"ora_div", 2, 2, R::Number, kOurs, kOurs},
    // Conversion functions.
    {"ora_to_char_num", 1, 2, R::Text, kOurs, kOurs},
    {"ora_to_char_date", 1, 2, R::Text, kOurs, kOurs},
    {"ora_to_char_text", 1, 1, R::Text, kOurs, kOurs},
    {"ora_to_date", 1, 2, R::Date, kOurs, kOurs},
    {"ora_to_number", 1, 2, R::Number, kOurs, kOurs},
    // Numbers.
    {"ora_trunc_num", 1, 2, R::Number, kOurs, kOurs},
    {"ora_round_num", 1, 2, R::Number, kOurs, kOurs},
    {"ora_mod", 2, 2, R::Number, kOurs, kOurs},
    {"ora_sqrt", 1, 1, R::Number, kOurs, kOurs},
    {"ora_power", 2, 2, R::Number, kOurs, kOurs},
    // Texts.
    {"ora_substr", 2, 3, R::Text, kOurs, kOurs},
    {"ora_instr", 2, 4, R::Number, kOurs, kOurs},
    {"ora_length", 1, 1, R::Number, kOurs, kOurs},
    {"ora_upper", 1, 1, R::Text, kOurs, kOurs},
    {"ora_lower", 1, 1, R::Text, kOurs, kOurs},
    {"ora_initcap", 1, 1, R::Text, kOurs, kOurs},
    {"ora_ltrim", 1, 2, R::Text, kOurs, kOurs},
    {"ora_rtrim", 1, 2, R::Text, kOurs, kOurs},
    {"ora_trim", 1, 1, R::Text, kOurs, kOurs},
    {"ora_lpad", 2, 3, R::Text, kOurs, kOurs},
    {"ora_rpad", 2, 3, R::Text, kOurs, kOurs},
    {"ora_replace", 2, 3, R::Text, kOurs, kOurs},
    {"ora_chr", 1, 1, R::Text, kOurs, kOurs},
    // Dates.
    {"ora_trunc_date", 1, 2, R::Date, kOurs, kOurs},
    {"ora_round_date", 1, 2, R::Date, kOurs, kOurs},
    {"ora_add_months", 2, 2, R::Date, kOurs, kOurs},
    {"ora_last_day", 1, 1, R::Date, kOurs, kOurs},
    {"ora_months_between", 2, 2, R::Number, kOurs, kOurs},
    {"ora_greatest", 1, V, R::LikeArguments, kOurs, kOurs, true},
    {"ora_least", 1, V, R::LikeArguments, kOurs, kOurs, true},
    // The session.
    {"ora_sysdate", 0, 0, R::Date, kOurs, kOurs},
    {"ora_user", 0, 0, R::Text, kOurs, kOurs},
    {"ora_raise", 2, 2, R::Any, kOurs, kOurs},
    // The PostgreSQL emitter's text of a parameter of any type joined into a text.
    {"ora_any_text", 1, 1, R::Text, kNone, kOurs},
    // The PostgreSQL emitter's check of a LISTAGG result against a VARCHAR2's 4000 bytes.
    {"ora_listagg_limit", 1, 1, R::Text, kNone, kOurs},
    // TO_CHAR by a model of '9' and '0' alone, and by a model written without names: the
    // PostgreSQL emitter's spelling of ora_to_char_num and ora_to_char_date for those.
    {"ora_to_char_digits", 2, 2, R::Text, kNone, kOurs},
    {"ora_to_char_date_plain", 2, 2, R::Text, kNone, kOurs},
    // Helpers of the PostgreSQL runtime's own bodies and of the plant's server objects.
    {"ora_ts", 1, 1, R::Any, kNone, kHelper},
    {"ora_days", 1, 1, R::Number, kNone, kHelper},
    {"ora_format_model", 1, 1, R::Text, kNone, kHelper},
    {"ora_nls_date_format", 0, 0, R::Text, kNone, kHelper},
    {"ora_invalid_number", 1, 1, R::Number, kNone, kHelper},
    {"ora_nls_portuguese", 0, 0, R::Any, kNone, kHelper},
    {"ora_nls_numeric_characters", 0, 0, R::Text, kNone, kHelper},
    {"ora_nls_currency", 0, 0, R::Text, kNone, kHelper},
    {"ora_date_tokens", 1, 2, R::Any, kNone, kHelper},
    {"ora_read_date", 3, 3, R::Date, kNone, kHelper},
    {"ora_tokens_model", 1, 1, R::Text, kNone, kHelper},
    {"ora_name_case", 1, 1, R::Text, kNone, kHelper},
    {"ora_model_names", 1, 1, R::Any, kNone, kHelper},
    {"ora_date_name", 3, 3, R::Text, kNone, kHelper},
    {"ora_to_char_date_named", 2, 2, R::Text, kNone, kHelper},
    {"ora_number_parse", 1, 1, R::Any, kNone, kHelper},
    {"ora_number_digits_only", 1, 1, R::Any, kNone, kHelper},
    {"ora_to_char_num_model", 2, 2, R::Text, kNone, kHelper},
    {"ora_to_number_model", 2, 2, R::Number, kNone, kHelper},
    {"ora_date_unit", 1, 1, R::Text, kNone, kHelper},
    {"ora_bad_date_format", 1, 1, R::Text, kNone, kHelper},
    {"ora_int", 1, 1, R::Any, kNone, kHelper},
    {"ora_digits", 1, 1, R::Any, kNone, kHelper},
    {"ora_whole_exact", 1, 1, R::Any, kNone, kHelper},
    {"ora_decimal", 1, 1, R::Any, kNone, kHelper},
    {"ora_out_of_range", 1, 1, R::Text, kNone, kHelper},
    {"ora_pad_limit", 4, 4, R::Text, kNone, kHelper},
    {"ora_text_limit", 1, 1, R::Text, kNone, kHelper},
    // The targets' own functions.
    {"coalesce", 1, V, R::LikeArguments, kTargets, kTargets, true},
    // Trailing blanks off, '' kept (not Oracle's RTRIM): the comparison of CHAR values.
    {"rtrim", 2, 2, R::Text, kTargets, kTargets},
    {"nullif", 2, 2, R::LikeArguments, kTargets, kTargets},
    {"abs", 1, 1, R::Number, kTargets, kTargets},
    {"sign", 1, 1, R::Number, kTargets, kTargets},
    {"ceil", 1, 1, R::Number, kTargets, kTargets},
    {"floor", 1, 1, R::Number, kTargets, kTargets},
    {"count", 1, 1, R::Number, kTargets, kTargets},
    {"sum", 1, 1, R::Number, kTargets, kTargets},
    {"avg", 1, 1, R::Number, kTargets, kTargets},
    {"min", 1, 1, R::LikeArguments, kTargets, kTargets},
    {"max", 1, 1, R::LikeArguments, kTargets, kTargets},
    {"row_number", 0, 0, R::Number, kTargets, kTargets},
    {"rank", 0, 0, R::Number, kTargets, kTargets},
    {"dense_rank", 0, 0, R::Number, kTargets, kTargets},
    // Built-ins and constructs of report statements beyond the first set.
    {"ora_cast_number", 3, 3, R::Number, kOurs, kOurs},
    {"ora_cast_char", 3, 3, R::Text, kOurs, kOurs},
    {"ora_trim_char", 3, 3, R::Text, kOurs, kOurs},
    {"ora_next_day", 2, 2, R::Date, kOurs, kOurs},
    {"ora_bitand", 2, 2, R::Number, kOurs, kOurs},
    {"ora_nanvl", 2, 2, R::Number, kOurs, kOurs},
    {"ora_remainder", 2, 2, R::Number, kOurs, kOurs},
    {"ora_lengthb", 1, 1, R::Number, kOurs, kOurs},
    {"ora_substrb", 2, 3, R::Text, kOurs, kOurs},
    {"ora_regexp_like", 2, 3, R::Number, kOurs, kOurs},
    {"ora_regexp_substr", 2, 6, R::Text, kOurs, kOurs},
    {"ora_regexp_instr", 2, 7, R::Number, kOurs, kOurs},
    {"ora_regexp_replace", 2, 6, R::Text, kOurs, kOurs},
    {"ora_regexp_count", 2, 4, R::Number, kOurs, kOurs},
    {"ora_to_timestamp", 2, 2, R::Date, kOurs, kOurs},
    {"ora_unistr", 1, 1, R::Text, kOurs, kOurs},
    {"ora_to_multi_byte", 1, 1, R::Text, kOurs, kOurs},
    {"ora_median", 1, 1, R::Number, kOurs, kOurs},
    // Its arguments after the separator: each ORDER BY key and its direction (see the
    // SQLite runtime); the server orders inside its own aggregate.
    {"ora_listagg", 2, V, R::Text, kOurs, {Provision::Builtin, "string_agg"}},
    {"ora_regexp_flags", 1, 1, R::Text, kNone, kHelper},
    {"ora_regexp_fail", 1, 1, R::Any, kNone, kHelper},
    {"ora_regexp_position", 2, 2, R::Any, kNone, kHelper},
    {"ora_median_final", 1, 1, R::Number, kNone, kHelper},
    {"ora_wide_characters", 0, 0, R::Text, kNone, kHelper},
    {"ora_pad_wide", 4, 4, R::Text, kNone, kHelper},
};

using L = LoweringRule;
using A = ArgKind;

// Oracle's functions as the module's statements use them.
// clang-format off
const OracleFunction kOracle[] = {
    // Aggregates and ranking: the only ones that take DISTINCT or OVER.
    {"COUNT", 1, 1, L::Aggregate, "count", R::Number, {A::AnyOrStar}, 1},
    {"SUM", 1, 1, L::Aggregate, "sum", R::Number, {A::Number}, 1},
    {"AVG", 1, 1, L::Aggregate, "avg", R::Number, {A::Number}, 1},
    {"MIN", 1, 1, L::Aggregate, "min", R::LikeArguments, {A::Any}, 1},
    {"MAX", 1, 1, L::Aggregate, "max", R::LikeArguments, {A::Any}, 1},
    {"ROW_NUMBER", 0, 0, L::Ranking, "row_number", R::Number},
    {"RANK", 0, 0, L::Ranking, "rank", R::Number},
    {"DENSE_RANK", 0, 0, L::Ranking, "dense_rank", R::Number},
    // NULL handling and choices.
    {"NVL", 2, 2, L::Nvl, "coalesce", R::LikeArguments},
    {"NVL2", 3, 3, L::Nvl2, nullptr, R::LikeArguments},
    {"COALESCE", 2, 1000, L::Coalesce, "coalesce", R::LikeArguments},
    {"NULLIF", 2, 2, L::NullIf, "nullif", R::LikeArguments},
    {"DECODE", 3, V, L::Decode, nullptr, R::LikeArguments},
    {"GREATEST", 1, 1000, L::Extreme, "ora_greatest", R::LikeArguments},
    {"LEAST", 1, 1000, L::Extreme, "ora_least", R::LikeArguments},
    // Conversions.
    {"TO_CHAR", 1, 2, L::ToChar, "ora_to_char_num", R::Text, {A::Any, A::Format}, 2, "ora_to_char_date", "ora_to_char_text"},
    {"TO_DATE", 1, 2, L::Call, "ora_to_date", R::Date, {A::Text, A::Format}, 2},
    {"TO_NUMBER", 1, 2, L::ToNumber, "ora_to_number", R::Number},
    // Numbers (TRUNC and ROUND take dates too).
    {"TRUNC", 1, 2, L::DateOrNumber, "ora_trunc_num", R::Number, {A::Any, A::Number}, 2, "ora_trunc_date"},
    {"ROUND", 1, 2, L::DateOrNumber, "ora_round_num", R::Number, {A::Any, A::Number}, 2, "ora_round_date"},
    {"MOD", 2, 2, L::Call, "ora_mod", R::Number, {A::Number}, 1},
    {"ABS", 1, 1, L::Call, "abs", R::Number, {A::Number}, 1},
    {"SIGN", 1, 1, L::Call, "sign", R::Number, {A::Number}, 1},
    {"CEIL", 1, 1, L::Call, "ceil", R::Number, {A::Number}, 1},
    {"FLOOR", 1, 1, L::Call, "floor", R::Number, {A::Number}, 1},
    {"SQRT", 1, 1, L::Call, "ora_sqrt", R::Number, {A::Number}, 1},
    {"POWER", 2, 2, L::Call, "ora_power", R::Number, {A::Number}, 1},
    // Texts.
    {"SUBSTR", 2, 3, L::Call, "ora_substr", R::Text, {A::Text, A::Number}, 2},
    {"INSTR", 2, 4, L::Call, "ora_instr", R::Number, {A::Text, A::Text, A::Number}, 3},
    {"LENGTH", 1, 1, L::Call, "ora_length", R::Number, {A::Text}, 1},
    {"UPPER", 1, 1, L::Call, "ora_upper", R::Text, {A::Text}, 1},
    {"LOWER", 1, 1, L::Call, "ora_lower", R::Text, {A::Text}, 1},
    {"INITCAP", 1, 1, L::Call, "ora_initcap", R::Text, {A::Text}, 1},
    {"LTRIM", 1, 2, L::Call, "ora_ltrim", R::Text, {A::Text}, 1},
    {"RTRIM", 1, 2, L::Call, "ora_rtrim", R::Text, {A::Text}, 1},
    {"TRIM", 1, 1, L::Call, "ora_trim", R::Text, {A::Text}, 1},
    {"LPAD", 2, 3, L::Call, "ora_lpad", R::Text, {A::Text, A::Number, A::Text}, 3},
    {"RPAD", 2, 3, L::Call, "ora_rpad", R::Text, {A::Text, A::Number, A::Text}, 3},
    {"REPLACE", 2, 3, L::Call, "ora_replace", R::Text, {A::Text}, 1},
    {"CONCAT", 2, 2, L::Call, "ora_concat", R::Text, {A::Text}, 1},
    {"CHR", 1, 1, L::Call, "ora_chr", R::Text, {A::Number}, 1},
    // Dates.
    {"ADD_MONTHS", 2, 2, L::Call, "ora_add_months", R::Date, {A::Date, A::Number}, 2},
    {"LAST_DAY", 1, 1, L::Call, "ora_last_day", R::Date, {A::Date}, 1},
    {"MONTHS_BETWEEN", 2, 2, L::Call, "ora_months_between", R::Number, {A::Date}, 1},
    // Built-ins and constructs of report statements beyond the first set.
    // CAST(x AS type): the parser hands the type's name in the call's text and its
    // precision and scale (or length) as arguments; the lowering picks the runtime function.
    {"CAST", 1, 3, L::Cast, nullptr, R::Any, {A::Any, A::Number}, 2},
    // TRIM(LEADING|TRAILING|BOTH c FROM s) as the parser writes it: s, c, the side (1, 2, 3).
    {"TRIM FROM", 3, 3, L::Call, "ora_trim_char", R::Text, {A::Text, A::Text, A::Number}, 3},
    {"NEXT_DAY", 2, 2, L::Call, "ora_next_day", R::Date, {A::Date, A::Text}, 2},
    {"BITAND", 2, 2, L::Call, "ora_bitand", R::Number, {A::Number}, 1},
    {"NANVL", 2, 2, L::Call, "ora_nanvl", R::Number, {A::Number}, 1},
    {"REMAINDER", 2, 2, L::Call, "ora_remainder", R::Number, {A::Number}, 1},
    {"LENGTHB", 1, 1, L::Call, "ora_lengthb", R::Number, {A::Text}, 1},
    {"SUBSTRB", 2, 3, L::Call, "ora_substrb", R::Text, {A::Text, A::Number}, 2},
    {"REGEXP_LIKE", 2, 3, L::Predicate, "ora_regexp_like", R::Number, {A::Text}, 1},
    {"REGEXP_SUBSTR", 2, 6, L::Call, "ora_regexp_substr", R::Text, {A::Text, A::Text, A::Number, A::Number, A::Text, A::Number}, 6},
    {"REGEXP_INSTR", 2, 7, L::Call, "ora_regexp_instr", R::Number,
     {A::Text, A::Text, A::Number, A::Number, A::Number, A::Text, A::Number}, 7},
    {"REGEXP_REPLACE", 2, 6, L::Call, "ora_regexp_replace", R::Text, {A::Text, A::Text, A::Text, A::Number, A::Number, A::Text}, 6},
    {"REGEXP_COUNT", 2, 4, L::Call, "ora_regexp_count", R::Number, {A::Text, A::Text, A::Number, A::Text}, 4},
    {"MEDIAN", 1, 1, L::Aggregate, "ora_median", R::Number, {A::Number}, 1},
    // LISTAGG(x [, separator]) WITHIN GROUP (ORDER BY ...) as the parser writes it: x, the
    // separator (NULL when none), then each key and its direction (see ora_listagg).
    {"LISTAGG", 2, V, L::OrderedAggregate, "ora_listagg", R::Text, {A::Text, A::Text, A::Any}, 3},
    {"LNNVL", 1, 1, L::Lnnvl, nullptr, R::Number},
    // The one-argument form reads NLS_TIMESTAMP_FORMAT, which the session does not carry.
    {"TO_TIMESTAMP", 2, 2, L::Call, "ora_to_timestamp", R::Date, {A::Text, A::Format}, 2},
    {"UNISTR", 1, 1, L::Call, "ora_unistr", R::Text, {A::Text}, 1},
    {"TO_MULTI_BYTE", 1, 1, L::Call, "ora_to_multi_byte", R::Text, {A::Text}, 1},
};
// clang-format on

template <typename T, size_t N>
QHash<QString, const T*> indexByName(const T (&table)[N])
{
    QHash<QString, const T*> index;
    index.reserve(static_cast<qsizetype>(N));
    for (const T& entry : table)
        index.insert(QString::fromLatin1(entry.name), &entry);
    return index;
}

}  // namespace

std::span<const RuntimeFunction> runtimeFunctions() { return kRuntime; }

const RuntimeFunction* findRuntimeFunction(const QString& name)
{
    static const QHash<QString, const RuntimeFunction*> index = indexByName(kRuntime);
    return index.value(name, nullptr);
}

const DialectProvision& RuntimeFunction::in(Dialect d) const
{
    static constexpr DialectProvision absent{};
    DialectProvision RuntimeFunction::*const column = targetOf(d).functions;
    return column ? this->*column : absent;
}

std::span<const OracleFunction> oracleFunctions() { return kOracle; }

const OracleFunction* findOracleFunction(const QString& name)
{
    static const QHash<QString, const OracleFunction*> index = indexByName(kOracle);
    return index.value(name, nullptr);
}

FieldType resultType(ResultRule rule)
{
    switch (rule) {
    case ResultRule::Text: return FieldType::String;
    case ResultRule::Number: return FieldType::Float;
    case ResultRule::Date: return FieldType::DateTime;
    case ResultRule::Any:
    case ResultRule::LikeArguments: break;
    }
    return FieldType::Unknown;
}

}  // namespace platform::db::sql
