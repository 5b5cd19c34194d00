// The ora_* functions on an SQLite connection: the SQLite side (arguments, results,
// errors, registration) of the Oracle semantics in oracle_functions_*.cpp.

#include "platform/db/sqlite/oracle_functions_internal.h"
#include "platform/db/sqlite/session_state.h"
#include "platform/db/sql/function_catalogue.h"

#include <QByteArray>
#include <QDateTime>

#include <sqlite3.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace platform::db::sqlite {

namespace {

using namespace oracle;

// --- which state belongs to which connection -------------------------------------------------

struct Registration {
    SessionState* state;
    std::uint64_t id;
};

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::unordered_map<sqlite3*, Registration>& registry()
{
    static std::unordered_map<sqlite3*, Registration> map;
    return map;
}

// Owned by the connection through ora_user; when the connection closes (or the functions
// are installed again) SQLite destroys it and the connection leaves the registry.
struct Anchor {
    sqlite3* db;
    SessionState* state;
    std::uint64_t id;
};

void destroyAnchor(void* p)
{
    auto* anchor = static_cast<Anchor*>(p);
    {
        std::lock_guard lock(registryMutex());
        auto it = registry().find(anchor->db);
        if (it != registry().end() && it->second.id == anchor->id)
            registry().erase(it);
    }
    delete anchor;
}

// --- arguments and results -----------------------------------------------------------------

const SessionState& stateOf(sqlite3_context* ctx)
{
    static const SessionState defaults;
    auto* s = static_cast<SessionState*>(sqlite3_user_data(ctx));
    return s ? *s : defaults;
}

bool isNull(sqlite3_value* v)
{
    return sqlite3_value_type(v) == SQLITE_NULL;
}

QString rawText(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

// A value read as text: numbers the way the server writes them implicitly, with the
// session's decimal character.
QString textArg(sqlite3_context* ctx, sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return numberText(sqlite3_value_double(v), decimalChar(stateOf(ctx)));
    case SQLITE_NULL:
        return {};
    default:
        return rawText(v);
    }
}

// A value read as a number; a text is converted as TO_NUMBER does. nullopt for NULL and ''.
std::optional<double> numberArg(sqlite3_value* v, const SessionState& state)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_TEXT:
        return toNumber(rawText(v), state);
    default:
        raiseInvalidNumber();
    }
}

// Whole-number argument (positions, lengths, digits): Oracle truncates the fraction.
std::optional<long long> integerArg(sqlite3_value* v, const SessionState& state)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return sqlite3_value_int64(v);
    std::optional<double> d = numberArg(v, state);
    if (!d)
        return std::nullopt;
    double t = std::trunc(*d);
    if (t > 9.0e18)
        return static_cast<long long>(9.0e18);
    if (t < -9.0e18)
        return static_cast<long long>(-9.0e18);
    return static_cast<long long>(t);
}

// A date argument: day counts pass; a text is read with the session's date format.
std::optional<double> dateArg(sqlite3_value* v, const SessionState& state)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
    case SQLITE_NULL:
        return std::nullopt;
    default: {
        QString t = rawText(v);
        if (t.isEmpty())
            return std::nullopt;
        return toDate(t, state.nlsDateFormat, state);
    }
    }
}

void resultText(sqlite3_context* ctx, const QString& s)
{
    if (s.isEmpty()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

// A number beyond the range is Oracle's overflow error, never an infinity that later
// prints as "~".
void resultNumber(sqlite3_context* ctx, double v)
{
    if (!std::isfinite(v))
        raiseNumericOverflow();
    sqlite3_result_double(ctx, v);
}

template <typename F>
void guarded(sqlite3_context* ctx, F&& body)
{
    try {
        body();
    } catch (const OraError& e) {
        const QByteArray u = e.message.toUtf8();
        sqlite3_result_error(ctx, u.constData(), static_cast<int>(u.size()));
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i]))
            return true;
    return false;
}

std::u32string chars(const QString& s)
{
    const QList<uint> ucs = s.toUcs4();
    return std::u32string(ucs.begin(), ucs.end());
}

QString fromChars(const std::u32string& s)
{
    return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size()));
}

// --- the functions ---------------------------------------------------------------------------

void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        QString out;
        for (int i = 0; i < argc; ++i)
            if (!isNull(argv[i]))
                out += textArg(ctx, argv[i]);
        resultText(ctx, out);
    });
}

void fnNumText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL:
            sqlite3_result_null(ctx);
            return;
        case SQLITE_TEXT:
            resultText(ctx, rawText(argv[0]));
            return;
        default:
            resultText(ctx, textArg(ctx, argv[0]));
        }
    });
}

void fnDateText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
            resultText(ctx, rawText(argv[0]));
            return;
        }
        std::optional<double> d = dateArg(argv[0], state);
        if (!d) {
            sqlite3_result_null(ctx);
            return;
        }
        resultText(ctx, toCharDate(*d, state.nlsDateFormat, state));
    });
}

void fnToCharNum(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        std::optional<double> n = numberArg(argv[0], state);
        if (!n) {
            sqlite3_result_null(ctx);
            return;
        }
        if (argc == 1) {
            resultText(ctx, numberText(*n, decimalChar(state)));
            return;
        }
        const QString format = rawText(argv[1]);
        resultText(ctx, format.isEmpty() ? QString() : toCharNumber(*n, format, state));
    });
}

void fnToCharDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        std::optional<double> d = dateArg(argv[0], state);
        if (!d) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString format = argc > 1 ? rawText(argv[1]) : state.nlsDateFormat;
        resultText(ctx, format.isEmpty() ? QString() : toCharDate(*d, format, state));
    });
}

void fnToCharText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] { resultText(ctx, textArg(ctx, argv[0])); });
}

void fnToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString format = argc > 1 ? rawText(argv[1]) : state.nlsDateFormat;
        QString text;
        if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
            text = rawText(argv[0]);
        } else {
            // A date given to TO_DATE goes through its text in the session's format first.
            text = toCharDate(sqlite3_value_double(argv[0]), state.nlsDateFormat, state);
        }
        if (text.isEmpty() || format.isEmpty()) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumber(ctx, toDate(text, format, state));
    });
}

void fnToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const int type = sqlite3_value_type(argv[0]);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
        if (type == SQLITE_BLOB)
            raiseInvalidNumber();
        std::optional<double> v = argc > 1 ? toNumber(rawText(argv[0]), rawText(argv[1]), state)
                                           : toNumber(rawText(argv[0]), state);
        if (v)
            resultNumber(ctx, *v);
        else
            sqlite3_result_null(ctx);
    });
}

template <double (*Op)(double, const QString&)>
void fnDateUnit(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        std::optional<double> d = dateArg(argv[0], state);
        if (!d) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumber(ctx, Op(*d, argc > 1 ? rawText(argv[1]) : QString()));
    });
}

template <double (*Op)(double, int)>
void fnNumberDigits(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        std::optional<double> n = numberArg(argv[0], state);
        std::optional<long long> digits = argc > 1 ? integerArg(argv[1], state) : std::optional<long long>(0);
        if (!n || !digits) {
            sqlite3_result_null(ctx);
            return;
        }
        const long long clamped = std::max(-400LL, std::min(400LL, *digits));
        resultNumber(ctx, Op(*n, static_cast<int>(clamped)));
    });
}

void fnDiv(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        std::optional<double> a = numberArg(argv[0], state);
        std::optional<double> b = numberArg(argv[1], state);
        (void)argc;
        if (!a || !b) {
            sqlite3_result_null(ctx);
            return;
        }
        if (*b == 0)
            raise(1476, QStringLiteral("o divisor é igual a zero"));
        resultNumber(ctx, *a / *b);
    });
}

void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
            const sqlite3_int64 a = sqlite3_value_int64(argv[0]);
            const sqlite3_int64 b = sqlite3_value_int64(argv[1]);
            if (b == 0 || (b == -1))
                sqlite3_result_int64(ctx, b == 0 ? a : 0);
            else
                sqlite3_result_int64(ctx, a % b);
            return;
        }
        std::optional<double> a = numberArg(argv[0], state);
        std::optional<double> b = numberArg(argv[1], state);
        if (!a || !b) {
            sqlite3_result_null(ctx);
            return;
        }
        if (*b == 0) {
            resultNumber(ctx, *a);
            return;
        }
        // a - b * TRUNC(a / b), taken back to the decimal digits the operands show.
        const double q = truncNumber(*a / *b, 0);
        const double r = *a - *b * q;
        resultNumber(ctx, roundNumber(r, 15 - static_cast<int>(std::ceil(std::log10(std::max(std::fabs(*a), 1e-300))))));
    });
}

void fnSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const std::u32string s = chars(textArg(ctx, argv[0]));
        std::optional<long long> pos = integerArg(argv[1], state);
        std::optional<long long> len = argc > 2 ? integerArg(argv[2], state) : std::optional<long long>(LLONG_MAX);
        if (!pos || !len || *len < 1) {
            sqlite3_result_null(ctx);
            return;
        }
        const long long n = static_cast<long long>(s.size());
        long long start = *pos;
        if (start == 0)
            start = 1;
        if (start < 0)
            start = n + start + 1;
        if (start < 1 || start > n) {
            sqlite3_result_null(ctx);
            return;
        }
        const long long count = std::min(*len, n - start + 1);
        resultText(ctx, fromChars(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count))));
    });
}

void fnInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const std::u32string s = chars(textArg(ctx, argv[0]));
        const std::u32string sub = chars(textArg(ctx, argv[1]));
        std::optional<long long> pos = argc > 2 ? integerArg(argv[2], state) : std::optional<long long>(1);
        std::optional<long long> occ = argc > 3 ? integerArg(argv[3], state) : std::optional<long long>(1);
        if (!pos || !occ || sub.empty() || s.empty()) {
            sqlite3_result_null(ctx);
            return;
        }
        if (*occ < 1)
            raise(1428, QStringLiteral("o argumento '%1' está fora da faixa").arg(*occ));
        const long long n = static_cast<long long>(s.size());
        const long long m = static_cast<long long>(sub.size());
        long long found = 0;
        long long seen = 0;
        if (*pos > 0) {
            for (long long i = *pos - 1; i + m <= n; ++i) {
                if (s.compare(static_cast<std::size_t>(i), static_cast<std::size_t>(m), sub) == 0 && ++seen == *occ) {
                    found = i + 1;
                    break;
                }
            }
        } else if (*pos < 0) {
            // Backwards: the match starts at or before the position counted from the end.
            for (long long i = std::min(n + *pos, n - m); i >= 0; --i) {
                if (s.compare(static_cast<std::size_t>(i), static_cast<std::size_t>(m), sub) == 0 && ++seen == *occ) {
                    found = i + 1;
                    break;
                }
            }
        }
        sqlite3_result_int64(ctx, found);
    });
}

void fnLength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        const std::u32string s = chars(textArg(ctx, argv[0]));
        if (s.empty())
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(s.size()));
    });
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] { resultText(ctx, textArg(ctx, argv[0]).toUpper()); });
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] { resultText(ctx, textArg(ctx, argv[0]).toLower()); });
}

void fnInitcap(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        // Words are runs of letters and digits; each starts upper case, the rest lower.
        QString s = textArg(ctx, argv[0]);
        bool start = true;
        QString out;
        out.reserve(s.size());
        for (QChar c : s) {
            if (c.isLetterOrNumber()) {
                out += start ? c.toUpper() : c.toLower();
                start = false;
            } else {
                out += c;
                start = true;
            }
        }
        resultText(ctx, out);
    });
}

enum class TrimSide { Left, Right, Both };

template <TrimSide Side>
void fnTrim(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const std::u32string s = chars(textArg(ctx, argv[0]));
        const std::u32string set = argc > 1 ? chars(textArg(ctx, argv[1])) : std::u32string(U" ");
        if (set.empty()) {
            sqlite3_result_null(ctx);
            return;
        }
        std::size_t b = 0;
        std::size_t e = s.size();
        if (Side != TrimSide::Right)
            while (b < e && set.find(s[b]) != std::u32string::npos)
                ++b;
        if (Side != TrimSide::Left)
            while (e > b && set.find(s[e - 1]) != std::u32string::npos)
                --e;
        resultText(ctx, fromChars(s.substr(b, e - b)));
    });
}

constexpr long long kMaxTextBytes = 4000;

template <bool Left>
void fnPad(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const std::u32string s = chars(textArg(ctx, argv[0]));
        std::optional<long long> width = integerArg(argv[1], state);
        const std::u32string pad = argc > 2 ? chars(textArg(ctx, argv[2])) : std::u32string(U" ");
        if (!width || *width < 1 || pad.empty()) {
            sqlite3_result_null(ctx);
            return;
        }
        // A text in a statement holds at most 4000 bytes: a wider pad is cut there, as the
        // server does, instead of building megabytes per row.
        const std::size_t n = static_cast<std::size_t>(std::min(*width, kMaxTextBytes));
        std::u32string out;
        if (s.size() >= n) {
            out = s.substr(0, n);
        } else {
            std::u32string fill;
            while (fill.size() < n - s.size())
                fill += pad;
            fill.resize(n - s.size());
            out = Left ? fill + s : s + fill;
        }
        QString text = fromChars(out);
        while (text.toUtf8().size() > kMaxTextBytes)
            text.chop(text.back().isLowSurrogate() ? 2 : 1);
        resultText(ctx, text);
    });
}

void fnReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        QString s = textArg(ctx, argv[0]);
        const QString from = textArg(ctx, argv[1]);
        const QString to = argc > 2 ? textArg(ctx, argv[2]) : QString();
        if (!from.isEmpty())
            s.replace(from, to);
        resultText(ctx, s);
    });
}

void fnSysdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    guarded(ctx, [&] {
        // A DATE holds whole seconds.
        const QDateTime now = QDateTime::currentDateTime();
        const QTime t = now.time();
        resultNumber(ctx, joinDays(now.date(), t.hour(), t.minute(), t.second()));
    });
}

void fnUser(sqlite3_context* ctx, int, sqlite3_value**)
{
    guarded(ctx, [&] {
        auto* anchor = static_cast<Anchor*>(sqlite3_user_data(ctx));
        resultText(ctx, anchor && anchor->state ? anchor->state->user : QString());
    });
}

void fnAddMonths(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        std::optional<double> d = dateArg(argv[0], state);
        std::optional<long long> n = integerArg(argv[1], state);
        if (!d || !n) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumber(ctx, addMonths(*d, static_cast<int>(std::max(-120000LL, std::min(120000LL, *n)))));
    });
}

void fnLastDay(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        std::optional<double> d = dateArg(argv[0], stateOf(ctx));
        if (d)
            resultNumber(ctx, lastDay(*d));
        else
            sqlite3_result_null(ctx);
    });
}

void fnMonthsBetween(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        std::optional<double> a = dateArg(argv[0], state);
        std::optional<double> b = dateArg(argv[1], state);
        if (a && b)
            resultNumber(ctx, monthsBetween(*a, *b));
        else
            sqlite3_result_null(ctx);
    });
}

// GREATEST / LEAST compare in the type of the first argument.
template <bool Greatest>
void fnExtreme(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (argc == 0 || anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const int type = sqlite3_value_type(argv[0]);
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            int best = 0;
            double bestValue = *numberArg(argv[0], state);
            bool converted = false;
            for (int i = 1; i < argc; ++i) {
                std::optional<double> v = numberArg(argv[i], state);
                if (!v) {
                    sqlite3_result_null(ctx);
                    return;
                }
                if (Greatest ? *v > bestValue : *v < bestValue) {
                    best = i;
                    bestValue = *v;
                    converted = sqlite3_value_type(argv[i]) == SQLITE_TEXT;
                }
            }
            if (converted)
                resultNumber(ctx, bestValue);
            else
                sqlite3_result_value(ctx, argv[best]);
            return;
        }
        QByteArray bestText = textArg(ctx, argv[0]).toUtf8();
        for (int i = 1; i < argc; ++i) {
            QByteArray t = textArg(ctx, argv[i]).toUtf8();
            if (Greatest ? t > bestText : t < bestText)
                bestText = t;
        }
        resultText(ctx, QString::fromUtf8(bestText));
    });
}

void fnRaise(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        std::optional<long long> code = integerArg(argv[0], stateOf(ctx));
        const long long c = code ? (*code < 0 ? -*code : *code) : 20000;
        raise(static_cast<int>(std::min(c, 99999LL)), textArg(ctx, argv[1]));
    });
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// How a function's results depend on more than its arguments.
enum class Purity {
    Pure,     // the arguments alone
    Session,  // the session's NLS settings too (numbers given as text, date formats)
    Volatile, // the clock, the user, an error raised on purpose
};

// The SQLite implementations of the runtime functions; which exist and how many arguments
// each takes is the function catalogue's (platform/db/sql/function_catalogue.h).
struct Implementation {
    const char* name;
    Fn fn;
    Purity purity;
};

const Implementation kImplementations[] = {
    {"ora_concat", fnConcat, Purity::Pure},
    {"ora_num_text", fnNumText, Purity::Pure},
    {"ora_date_text", fnDateText, Purity::Session},
    {"ora_to_char_num", fnToCharNum, Purity::Session},
    {"ora_to_char_date", fnToCharDate, Purity::Session},
    {"ora_to_char_text", fnToCharText, Purity::Pure},
    {"ora_to_date", fnToDate, Purity::Session},
    {"ora_to_number", fnToNumber, Purity::Session},
    {"ora_trunc_date", fnDateUnit<truncDate>, Purity::Session},
    {"ora_round_date", fnDateUnit<roundDate>, Purity::Session},
    {"ora_trunc_num", fnNumberDigits<truncNumber>, Purity::Session},
    {"ora_round_num", fnNumberDigits<roundNumber>, Purity::Session},
    {"ora_div", fnDiv, Purity::Session},
    {"ora_mod", fnMod, Purity::Session},
    {"ora_substr", fnSubstr, Purity::Session},
    {"ora_instr", fnInstr, Purity::Session},
    {"ora_length", fnLength, Purity::Pure},
    {"ora_upper", fnUpper, Purity::Pure},
    {"ora_lower", fnLower, Purity::Pure},
    {"ora_initcap", fnInitcap, Purity::Pure},
    {"ora_ltrim", fnTrim<TrimSide::Left>, Purity::Pure},
    {"ora_rtrim", fnTrim<TrimSide::Right>, Purity::Pure},
    {"ora_trim", fnTrim<TrimSide::Both>, Purity::Pure},
    {"ora_lpad", fnPad<true>, Purity::Session},
    {"ora_rpad", fnPad<false>, Purity::Session},
    {"ora_replace", fnReplace, Purity::Pure},
    {"ora_add_months", fnAddMonths, Purity::Session},
    {"ora_last_day", fnLastDay, Purity::Session},
    {"ora_months_between", fnMonthsBetween, Purity::Session},
    {"ora_greatest", fnExtreme<true>, Purity::Session},
    {"ora_least", fnExtreme<false>, Purity::Session},
    {"ora_sysdate", fnSysdate, Purity::Volatile},
    {"ora_raise", fnRaise, Purity::Volatile},
    {"ora_user", fnUser, Purity::Volatile},  // its user data is the connection's anchor
};

std::atomic<std::uint64_t> nextRegistrationId{1};

void check(int rc, sqlite3* db, const char* name)
{
    if (rc != SQLITE_OK)
        throw std::runtime_error(std::string("cannot register ") + name + ": " + sqlite3_errmsg(db));
}

const Implementation* implementation(const char* name)
{
    for (const Implementation& i : kImplementations)
        if (std::strcmp(i.name, name) == 0)
            return &i;
    return nullptr;
}

// Registers one runtime function under every arity the catalogue gives it.
void registerFunction(sqlite3* db, const sql::RuntimeFunction& f, const Implementation& impl, void* userData,
                      void (*destroy)(void*))
{
    // Functions that read the session's NLS settings (numbers given as text, date formats)
    // give the same result for the same arguments within one statement, since the settings
    // only change between statements. Declaring them deterministic lets the planner factor
    // out calls on bind values (ora_to_number(?1)) and push conditions into views; DIRECTONLY
    // keeps them out of indexes, views and triggers, where a later NLS change would make a
    // stored result stale.
    const int flags = SQLITE_UTF8
                      | (impl.purity == Purity::Volatile ? 0 : SQLITE_DETERMINISTIC)
                      | (impl.purity == Purity::Session ? SQLITE_DIRECTONLY : 0);
    if (destroy && f.maxArgs != f.minArgs)
        throw std::logic_error(std::string("one owner of user data per registration: ") + f.name);
    if (f.maxArgs == sql::kVariadic) {
        check(sqlite3_create_function_v2(db, f.name, -1, flags, userData, impl.fn, nullptr, nullptr, destroy), db, f.name);
        return;
    }
    for (int n = f.minArgs; n <= f.maxArgs; ++n)
        check(sqlite3_create_function_v2(db, f.name, n, flags, userData, impl.fn, nullptr, nullptr, destroy), db, f.name);
}

}  // namespace

void installOracleFunctions(sqlite3* db, SessionState* state)
{
    // Every function the catalogue says this runtime registers has its implementation here,
    // and no implementation is left out of the catalogue.
    const sql::RuntimeFunction* user = nullptr;
    size_t registered = 0;
    for (const sql::RuntimeFunction& f : sql::runtimeFunctions()) {
        if (f.sqlite.how != sql::Provision::Registered)
            continue;
        const Implementation* impl = implementation(f.name);
        if (!impl)
            throw std::logic_error(std::string("no SQLite implementation of the runtime function ") + f.name);
        ++registered;
        if (impl->fn == fnUser)
            user = &f;
        else
            registerFunction(db, f, *impl, state, nullptr);
    }
    if (registered != std::size(kImplementations) || !user)
        throw std::logic_error("the SQLite runtime implements functions the function catalogue does not list");

    const std::uint64_t id = nextRegistrationId++;
    {
        std::lock_guard lock(registryMutex());
        registry()[db] = Registration{state, id};
    }
    // ora_user owns the connection's anchor: SQLite destroys it when the connection closes
    // (and itself if the registration fails).
    auto* anchor = new Anchor{db, state, id};
    registerFunction(db, *user, *implementation(user->name), anchor, destroyAnchor);
}

SessionState* sessionState(sqlite3* db)
{
    std::lock_guard lock(registryMutex());
    auto it = registry().find(db);
    return it == registry().end() ? nullptr : it->second.state;
}

}  // namespace platform::db::sqlite
