// The ora_* functions on an SQLite connection: the SQLite side (arguments, results,
// errors, registration) of the Oracle semantics in platform/db/oracle/.

#include "platform/db/oracle/date.h"
#include "platform/db/oracle/number.h"
#include "platform/db/oracle/text.h"
#include "platform/db/sql/function_catalogue.h"
#include "platform/db/sqlite/session_state.h"

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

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

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

QString rawText(sqlite3_value* v)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

// A text written as UTF-8 straight from its bytes; NULL when it would be empty.
void resultUtf8(sqlite3_context* ctx, std::string_view s)
{
    if (s.empty()) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_text64(ctx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// --- text read in place ------------------------------------------------------------------------
//
// Most text reaches these functions as UTF-8 that a QString reads back unchanged: well formed
// (no stray or overlong byte, no surrogate) and not starting with a byte-order mark, which
// QString::fromUtf8 drops. Such a text is cut, trimmed and joined on its own bytes, one
// character being one code point as in the QString road; any other text takes that road.

bool continuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

bool wellFormedUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time.
        std::uint64_t word;
        while (n - i >= sizeof word && (std::memcpy(&word, p + i, sizeof word), (word & 0x8080808080808080ULL) == 0))
            i += sizeof word;
        if (i == n)
            break;
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80;
        unsigned char hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;  // overlong below
            else if (c == 0xED)
                hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;  // overlong below
            else if (c == 0xF4)
                hi = 0x8F;  // beyond U+10FFFF
        } else {
            return false;
        }
        if (n - i < len || p[i + 1] < lo || p[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if (!continuationByte(p[i + k]))
                return false;
        i += len;
    }
    return true;
}

bool startsWithByteOrderMark(std::string_view s) { return s.size() >= 3 && s.compare(0, 3, "\xEF\xBB\xBF") == 0; }

bool ascii(std::string_view s)
{
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool readsBackUnchanged(std::string_view s) { return !startsWithByteOrderMark(s) && wellFormedUtf8(s); }

// A piece cut from a text, as the QString road gives it back: that road rebuilds the piece
// from its code points (QString::fromUcs4), which drops one byte-order mark in front.
void resultPiece(sqlite3_context* ctx, std::string_view piece)
{
    resultUtf8(ctx, startsWithByteOrderMark(piece) ? piece.substr(3) : piece);
}

// The code point at byte i of a well-formed text, and the byte after it.
char32_t codePointAt(std::string_view s, std::size_t& i)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const unsigned char c = p[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t cp = c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (p[i + k] & 0x3F);
    i += len;
    return cp;
}

// Byte offset of the character `count` characters after byte `from` (or the end).
std::size_t advanceChars(std::string_view s, std::size_t from, long long count)
{
    std::size_t i = from;
    while (count > 0 && i < s.size()) {
        ++i;
        while (i < s.size() && continuationByte(static_cast<unsigned char>(s[i])))
            ++i;
        --count;
    }
    return i;
}

long long charCount(std::string_view s)
{
    long long n = 0;
    for (char c : s)
        n += continuationByte(static_cast<unsigned char>(c)) ? 0 : 1;
    return n;
}

// A text argument's UTF-8 when it reads back unchanged; integers are written as the server
// writes them. Not for floats (their text follows the session) nor blobs.
class PlainText {
public:
    explicit PlainText(sqlite3_value* v)
    {
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            const auto written = std::to_chars(digits_, digits_ + sizeof digits_, sqlite3_value_int64(v));
            text_ = std::string_view(digits_, static_cast<std::size_t>(written.ptr - digits_));
            ok_ = true;
            break;
        }
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            text_ = std::string_view(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(v)));
            ok_ = readsBackUnchanged(text_);
            break;
        }
        default: break;
        }
    }
    PlainText(const PlainText&) = delete;
    PlainText& operator=(const PlainText&) = delete;

    bool ok() const { return ok_; }
    std::string_view text() const { return text_; }

private:
    char digits_[24];
    std::string_view text_;
    bool ok_ = false;
};

// A value read as text: numbers the way the server writes them implicitly, with the
// session's decimal character.
QString textArg(sqlite3_context* ctx, sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return numberText(sqlite3_value_double(v), decimalChar(stateOf(ctx)));
    case SQLITE_NULL: return {};
    default: return rawText(v);
    }
}

// A value read as a number; a text is converted as TO_NUMBER does. nullopt for NULL and ''.
std::optional<double> numberArg(sqlite3_value* v, const SessionState& state)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_TEXT: {
        const PlainText plain(v);
        return plain.ok() && ascii(plain.text()) ? toNumberAscii(plain.text(), state) : toNumber(rawText(v), state);
    }
    default: raiseInvalidNumber();
    }
}

// The first two arguments read as numbers, both always read (a text that is no number is
// ORA-01722 whatever the other holds); none when either is NULL or ''.
std::optional<std::pair<double, double>> numberArgs(sqlite3_value** argv, const SessionState& state)
{
    const std::optional<double> a = numberArg(argv[0], state);
    const std::optional<double> b = numberArg(argv[1], state);
    if (!a || !b)
        return std::nullopt;
    return std::pair{*a, *b};
}

// A number argument read (`value`) as the arithmetic takes it: a 64-bit integer SQLite holds
// keeps every digit.
Operand operand(sqlite3_value* v, double value)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return {value, sqlite3_value_int64(v)};
    return value;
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
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: return std::nullopt;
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

// A value read as text, appended as UTF-8 (textArg without the QString where it can).
void appendTextArg(std::string& out, sqlite3_context* ctx, sqlite3_value* v)
{
    const PlainText plain(v);
    if (plain.ok())
        out += plain.text();
    else
        out += textArg(ctx, v).toStdString();
}

// --- format models kept beside their argument ----------------------------------------------
//
// A TO_CHAR format is nearly always a constant: SQLite keeps the parsed model beside the
// argument for the run of the statement (sqlite3_set_auxdata) and drops it when the argument
// changes. The model's text and the settings it was parsed under are checked again all the
// same, so a kept model is only ever used for the text it was made from.

template <typename Model>
struct KeptFormat {
    std::string text;
    QString numericCharacters;
    QString currency;
    std::shared_ptr<const Model> model;
};

template <typename Model>
void dropKeptFormat(void* p)
{
    delete static_cast<KeptFormat<Model>*>(p);
}

// The date model of argument `arg`; nullptr for an empty format (the result is NULL).
std::shared_ptr<const DateFormat> dateFormatArg(sqlite3_context* ctx, sqlite3_value** argv, int arg)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[arg]));
    const std::string_view text(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[arg])));
    if (const auto* kept = static_cast<KeptFormat<DateFormat>*>(sqlite3_get_auxdata(ctx, arg));
        kept && kept->text == text)
        return kept->model;
    const QString format = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (format.isEmpty())
        return nullptr;
    std::shared_ptr<const DateFormat> model = dateFormat(format);
    sqlite3_set_auxdata(ctx, arg, new KeptFormat<DateFormat>{std::string(text), {}, {}, model},
                        dropKeptFormat<DateFormat>);
    return model;
}

// The number model of argument `arg` under the session's settings; nullptr for an empty format.
std::shared_ptr<const NumberModel> numberFormatArg(sqlite3_context* ctx, sqlite3_value** argv, int arg,
                                                   const SessionState& state)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[arg]));
    const std::string_view text(p ? p : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[arg])));
    if (const auto* kept = static_cast<KeptFormat<NumberModel>*>(sqlite3_get_auxdata(ctx, arg));
        kept && kept->text == text && kept->numericCharacters == state.nlsNumericCharacters
        && kept->currency == state.nlsCurrency)
        return kept->model;
    const QString format = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (format.isEmpty())
        return nullptr;
    std::shared_ptr<const NumberModel> model = numberFormat(format, state);
    sqlite3_set_auxdata(ctx, arg,
                        new KeptFormat<NumberModel>{std::string(text), state.nlsNumericCharacters, state.nlsCurrency,
                                                    model},
                        dropKeptFormat<NumberModel>);
    return model;
}

// TO_CHAR checks the date's range before it reads the model: a model that does not parse is
// reported only for a date in range.
template <typename GetModel>
std::shared_ptr<const DateFormat> dateModel(double days, GetModel&& get)
{
    try {
        return get();
    } catch (const OraError&) {
        splitDays(days);
        throw;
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

std::u32string utf32(std::string_view wellFormed)
{
    std::u32string out;
    for (std::size_t i = 0; i < wellFormed.size();)
        out += codePointAt(wellFormed, i);
    return out;
}

QString fromChars(const std::u32string& s) { return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())); }

// --- the functions ---------------------------------------------------------------------------

void fnConcat(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        std::string out;
        for (int i = 0; i < argc; ++i)
            if (!isNull(argv[i]))
                appendTextArg(out, ctx, argv[i]);
        resultUtf8(ctx, out);
    });
}

void fnNumText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        switch (sqlite3_value_type(argv[0])) {
        case SQLITE_NULL: sqlite3_result_null(ctx); return;
        case SQLITE_FLOAT: {
            // A whole number well inside the exact range prints as the integer it is.
            const double v = sqlite3_value_double(argv[0]);
            if (v == std::trunc(v) && std::fabs(v) < 1e15) {
                char digits[24];
                const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(v));
                resultUtf8(ctx, std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
                return;
            }
            resultText(ctx, textArg(ctx, argv[0]));
            return;
        }
        default: {
            const PlainText plain(argv[0]);
            if (plain.ok())
                resultUtf8(ctx, plain.text());
            else
                resultText(ctx, sqlite3_value_type(argv[0]) == SQLITE_TEXT ? rawText(argv[0]) : textArg(ctx, argv[0]));
        }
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
        const std::shared_ptr<const DateFormat> model = dateModel(*d, [&] { return dateFormat(state.nlsDateFormat); });
        std::string out;
        appendCharDate(out, *d, *model, state);
        resultUtf8(ctx, out);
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
            // A whole number stored as one keeps every digit (a double keeps about 15).
            if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER)
                resultText(ctx, QString::number(sqlite3_value_int64(argv[0])));
            else
                resultText(ctx, numberText(*n, decimalChar(state)));
            return;
        }
        if (!std::isfinite(*n)) {
            // Overflow comes before the model is read; an empty model still gives NULL.
            if (rawText(argv[1]).isEmpty()) {
                sqlite3_result_null(ctx);
                return;
            }
            raiseNumericOverflow();
        }
        const std::shared_ptr<const NumberModel> model = numberFormatArg(ctx, argv, 1, state);
        if (!model) {
            sqlite3_result_null(ctx);
            return;
        }
        std::string out;
        appendCharNumber(out, *n, *model);
        resultUtf8(ctx, out);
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
        const std::shared_ptr<const DateFormat> model = dateModel(*d, [&]() -> std::shared_ptr<const DateFormat> {
            if (argc > 1)
                return dateFormatArg(ctx, argv, 1);
            return state.nlsDateFormat.isEmpty() ? nullptr : dateFormat(state.nlsDateFormat);
        });
        if (!model) {
            sqlite3_result_null(ctx);
            return;
        }
        std::string out;
        appendCharDate(out, *d, *model, state);
        resultUtf8(ctx, out);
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
        std::optional<double> v;
        if (argc > 1) {
            v = toNumber(rawText(argv[0]), rawText(argv[1]), state);
        } else {
            const PlainText plain(argv[0]);
            v = plain.ok() && ascii(plain.text()) ? toNumberAscii(plain.text(), state)
                                                  : toNumber(rawText(argv[0]), state);
        }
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
        (void)argc;
        if (const auto n = numberArgs(argv, stateOf(ctx)))
            resultNumber(ctx, divideNumber(n->first, n->second));
        else
            sqlite3_result_null(ctx);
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
        if (const auto n = numberArgs(argv, state))
            resultNumber(ctx, modNumber(operand(argv[0], n->first), operand(argv[1], n->second)));
        else
            sqlite3_result_null(ctx);
    });
}

void fnSqrt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const std::optional<double> n = numberArg(argv[0], stateOf(ctx));
        if (!n) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumber(ctx, sqrtNumber(*n));
    });
}

void fnPower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (const auto n = numberArgs(argv, stateOf(ctx)))
            resultNumber(ctx, powerNumber(n->first, n->second));
        else
            sqlite3_result_null(ctx);
    });
}

// The character of a code point; none for 0 (a text holds no NUL), a surrogate or a value
// beyond Unicode.
void fnChr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const std::optional<double> n = numberArg(argv[0], stateOf(ctx));
        if (!n) {
            sqlite3_result_null(ctx);
            return;
        }
        const double c = std::trunc(*n);
        if (c < 1 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            raiseOutOfRange(*n);
        const char32_t ch = static_cast<char32_t>(c);
        resultText(ctx, QString::fromUcs4(&ch, 1));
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
        const PlainText plain(argv[0]);
        std::u32string s;
        if (!plain.ok())
            s = chars(textArg(ctx, argv[0]));
        std::optional<long long> pos = integerArg(argv[1], state);
        std::optional<long long> len = argc > 2 ? integerArg(argv[2], state) : std::optional<long long>(LLONG_MAX);
        if (!pos || !len || *len < 1) {
            sqlite3_result_null(ctx);
            return;
        }
        const long long n = plain.ok() ? charCount(plain.text()) : static_cast<long long>(s.size());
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
        if (plain.ok()) {
            const std::string_view t = plain.text();
            const std::size_t from = advanceChars(t, 0, start - 1);
            resultPiece(ctx, t.substr(from, advanceChars(t, from, count) - from));
            return;
        }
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
            for (long long i = *pos - 1; i <= n - m; ++i) {  // not i + m: a huge position would overflow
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

// Oracle changes the case of one character at a time: 'ß' stays 'ß' (QString's own
// conversion would write "SS").
template <bool Upper>
QString caseOfEachCharacter(const QString& s)
{
    std::u32string c = chars(s);
    for (char32_t& ch : c)
        ch = Upper ? QChar::toUpper(ch) : QChar::toLower(ch);
    return fromChars(c);
}

void fnUpper(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] { resultText(ctx, caseOfEachCharacter<true>(textArg(ctx, argv[0]))); });
}

void fnLower(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] { resultText(ctx, caseOfEachCharacter<false>(textArg(ctx, argv[0]))); });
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
        const PlainText plain(argv[0]);
        if (plain.ok()) {
            std::u32string set(U" ");
            if (argc > 1) {
                const PlainText plainSet(argv[1]);
                set = plainSet.ok() ? utf32(plainSet.text()) : chars(textArg(ctx, argv[1]));
            }
            if (set.empty()) {
                sqlite3_result_null(ctx);
                return;
            }
            const std::string_view t = plain.text();
            std::size_t b = 0;
            std::size_t e = t.size();
            if (Side != TrimSide::Right) {
                while (b < e) {
                    std::size_t next = b;
                    if (set.find(codePointAt(t, next)) == std::u32string::npos)
                        break;
                    b = next;
                }
            }
            if (Side != TrimSide::Left) {
                while (e > b) {
                    std::size_t last = e - 1;
                    while (last > b && continuationByte(static_cast<unsigned char>(t[last])))
                        --last;
                    std::size_t after = last;
                    if (set.find(codePointAt(t, after)) == std::u32string::npos)
                        break;
                    e = last;
                }
            }
            resultPiece(ctx, t.substr(b, e - b));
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
        // The width is the text's as a terminal shows it.
        QString text = fromChars(padToWidth(s, n, pad, Left));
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
        // Beyond the 176,544 months from -4713 to 9999 any count leaves the years: the bound
        // only keeps the count an int.
        resultNumber(ctx, addMonths(*d, static_cast<int>(std::max(-200000LL, std::min(200000LL, *n)))));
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

// --- built-ins of report statements beyond the first set ------------------------------------

// TO_TIMESTAMP(text, fmt): TO_DATE whose model may read a fraction of a second (dropped).
void fnToTimestamp(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString text = textArg(ctx, argv[0]);
        const QString format = rawText(argv[1]);
        if (text.isEmpty() || format.isEmpty()) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumber(ctx, toDate(text, format, state, true));
    });
}

// CAST(x AS NUMBER(p, s)): rounded to the scale; a value with more digits left of the point
// than the precision leaves is ORA-01438.
void fnCastNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const std::optional<double> v = numberArg(argv[0], state);
        const std::optional<long long> precision = integerArg(argv[1], state);
        const std::optional<long long> scale = integerArg(argv[2], state);
        if (!v || !precision || !scale) {
            sqlite3_result_null(ctx);
            return;
        }
        const double r = castNumber(*v, *precision, *scale);
        if (*scale <= 0 && std::fabs(r) < 9.0e15)
            sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(r));
        else
            resultNumber(ctx, r);
    });
}

// CAST(x AS VARCHAR2(n) / CHAR(n)): flags 1 for a CHAR (padded with blanks to n), 2 when n
// counts characters rather than bytes. A longer text is ORA-25137, never cut.
void fnCastChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        QString s = textArg(ctx, argv[0]);
        const long long n = integerArg(argv[1], state).value_or(0);
        const long long flags = integerArg(argv[2], state).value_or(0);
        const bool inChars = (flags & 2) != 0;
        auto size = [&](const QString& t) {
            return inChars ? static_cast<long long>(chars(t).size()) : static_cast<long long>(t.toUtf8().size());
        };
        const long long have = size(s);
        if (have > n)
            raise(25137, QStringLiteral("valor de dados fora do intervalo"));
        if (flags & 1)
            s += QString(static_cast<qsizetype>(n - have), u' ');
        resultText(ctx, s);
    });
}

// TRIM(LEADING|TRAILING|BOTH c FROM s): side 1, 2 or 3; c must be one character (ORA-30001).
void fnTrimChar(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const std::u32string s = chars(textArg(ctx, argv[0]));
        const std::u32string c = chars(textArg(ctx, argv[1]));
        const long long side = integerArg(argv[2], state).value_or(3);
        if (c.size() != 1)
            raise(30001, QStringLiteral("o conjunto de corte deve ter apenas um caractere"));
        std::size_t b = 0, e = s.size();
        if (side & 1)
            while (b < e && s[b] == c[0])
                ++b;
        if (side & 2)
            while (e > b && s[e - 1] == c[0])
                --e;
        resultText(ctx, fromChars(s.substr(b, e - b)));
    });
}

// NEXT_DAY(d, day): the first later day of that name in the session's date language (its
// full name or its abbreviation, anything after the abbreviation ignored), at d's time.
void fnNextDay(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const std::optional<double> d = dateArg(argv[0], state);
        const int weekday = weekdayNamed(textArg(ctx, argv[1]), state);
        if (!d) {
            sqlite3_result_null(ctx);
            return;
        }
        resultNumber(ctx, nextDay(*d, weekday));
    });
}

// BITAND(a, b) as bitandNumber takes it; a result within 64 bits stays an integer.
void fnBitand(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const auto n = numberArgs(argv, state);
        if (!n) {
            sqlite3_result_null(ctx);
            return;
        }
        const Operand r = bitandNumber(operand(argv[0], n->first), operand(argv[1], n->second));
        if (r.whole)
            sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(*r.whole));
        else
            resultNumber(ctx, r.value);
    });
}

// NANVL(n, m): m where n is not a number. Values here are Oracle NUMBERs, which have no NaN
// (SQLite makes one NULL): n itself, read as a number.
void fnNanvl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        const std::optional<double> n = numberArg(argv[0], state);
        numberArg(argv[1], state);  // a text that is no number is ORA-01722 all the same
        if (!n)
            sqlite3_result_null(ctx);
        else if (std::isnan(*n))
            sqlite3_result_value(ctx, argv[1]);
        else
            resultNumber(ctx, *n);
    });
}

// REMAINDER(n2, n1): n2 - n1 * N, N the integer nearest n2 / n1 (the even one at .5);
// ORA-01476 for n1 = 0.
void fnRemainder(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        if (const auto n = numberArgs(argv, state))
            resultNumber(ctx, remainderNumber(operand(argv[0], n->first), operand(argv[1], n->second)));
        else
            sqlite3_result_null(ctx);
    });
}

// LENGTHB: the bytes of the text in the database character set (UTF-8).
void fnLengthb(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        const qsizetype n = textArg(ctx, argv[0]).toUtf8().size();
        if (n == 0)
            sqlite3_result_null(ctx);
        else
            sqlite3_result_int64(ctx, n);
    });
}

// SUBSTRB: SUBSTR counting bytes; the bytes of a character cut at either end become blanks.
void fnSubstrb(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (anyNull(argc, argv)) {
            sqlite3_result_null(ctx);
            return;
        }
        const QByteArray s = textArg(ctx, argv[0]).toUtf8();
        const std::optional<long long> pos = integerArg(argv[1], state);
        const std::optional<long long> len = argc > 2 ? integerArg(argv[2], state)
                                                      : std::optional<long long>(LLONG_MAX);
        if (!pos || !len || *len < 1) {
            sqlite3_result_null(ctx);
            return;
        }
        const long long n = s.size();
        long long start = *pos == 0 ? 1 : *pos;
        if (start < 0)
            start = n + start + 1;
        if (start < 1 || start > n) {
            sqlite3_result_null(ctx);
            return;
        }
        const long long count = std::min(*len, n - start + 1);
        std::string piece(s.constData() + start - 1, static_cast<std::size_t>(count));
        std::size_t i = 0;
        while (i < piece.size() && continuationByte(static_cast<unsigned char>(piece[i])))
            piece[i++] = ' ';
        // The last character: complete when its lead byte announces no more bytes than follow.
        std::size_t lead = piece.size();
        while (lead > i && continuationByte(static_cast<unsigned char>(piece[lead - 1])))
            --lead;
        if (lead > i) {
            const auto c = static_cast<unsigned char>(piece[lead - 1]);
            const std::size_t need = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (piece.size() - (lead - 1) < need)
                for (std::size_t k = lead - 1; k < piece.size(); ++k)
                    piece[k] = ' ';
        }
        resultUtf8(ctx, piece);
    });
}

// --- regular expressions: Oracle's REGEXP_* over PCRE2 (QRegularExpression) --------------------
//
// Oracle's match parameter: 'i' ignores case, 'c' keeps it (the last of the two wins), 'n'
// lets '.' match a newline, 'm' makes ^ and $ match at every line, 'x' ignores blanks in the
// pattern; any other letter is ORA-01760. Without 'm', '$' matches only at the very end
// (PCRE2 would also match before a final newline): it is written as \z.

QString endAnchored(const QString& pattern)
{
    QString out;
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            out += c;
            out += pattern[++i];
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
        } else if (c == u'[') {
            inClass = true;
            // A ']' right after '[' or '[^' belongs to the class.
            out += c;
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^')
                out += pattern[++i];
            if (i + 1 < pattern.size() && pattern[i + 1] == u']')
                out += pattern[++i];
            continue;
        } else if (c == u'$') {
            out += QStringLiteral("\\z");
            continue;
        }
        out += c;
    }
    return out;
}

struct KeptRegex {
    QString pattern;
    QString flags;
    QRegularExpression re;
};

void dropKeptRegex(void* p) { delete static_cast<KeptRegex*>(p); }

// The compiled pattern of argument `arg` under the match parameter `flags`, kept beside the
// argument for the statement's run; Oracle's error for a pattern that does not compile.
QRegularExpression regexArg(sqlite3_context* ctx, sqlite3_value** argv, int arg, const QString& flags)
{
    const QString pattern = textArg(ctx, argv[arg]);
    if (auto* kept = static_cast<KeptRegex*>(sqlite3_get_auxdata(ctx, arg));
        kept && kept->pattern == pattern && kept->flags == flags)
        return kept->re;
    // Classes (\w, [[:alpha:]]...) take every letter, accented ones too, as Oracle's do.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    bool multiline = false;
    for (const QChar f : flags) {
        switch (f.unicode()) {
        case u'i': options |= QRegularExpression::CaseInsensitiveOption; break;
        case u'c': options &= ~QRegularExpression::PatternOptions(QRegularExpression::CaseInsensitiveOption); break;
        case u'n': options |= QRegularExpression::DotMatchesEverythingOption; break;
        case u'm':
            multiline = true;
            options |= QRegularExpression::MultilineOption;
            break;
        case u'x': options |= QRegularExpression::ExtendedPatternSyntaxOption; break;
        default: raise(1760, QStringLiteral("argumento inválido para a função"));
        }
    }
    auto* kept = new KeptRegex{pattern, flags, QRegularExpression(multiline ? pattern : endAnchored(pattern), options)};
    if (!kept->re.isValid()) {
        const QString why = kept->re.errorString();
        delete kept;
        if (why.contains(QLatin1String("parenthes")))
            raise(12725, QStringLiteral("parênteses não correspondentes na expressão regular"));
        if (why.contains(QLatin1String("terminating ]")))
            raise(12726, QStringLiteral("colchete não correspondente na expressão regular"));
        if (why.contains(QLatin1String("non-existent subpattern")))
            raise(12727, QStringLiteral("referência retroativa inválida na expressão regular"));
        if (why.contains(QLatin1String("range out of order")))
            raise(12728, QStringLiteral("intervalo inválido na expressão regular"));
        if (why.contains(QLatin1String("POSIX class")))
            raise(12729, QStringLiteral("classe de caracteres inválida na expressão regular"));
        raise(12733, QStringLiteral("expressão regular inválida: %1").arg(why));
    }
    // SQLite may drop the kept one at once: the copy (shared, not compiled again) is returned.
    QRegularExpression re = kept->re;
    sqlite3_set_auxdata(ctx, arg, kept, dropKeptRegex);
    return re;
}

// Positions in Oracle count characters; a QString counts UTF-16 units.
qsizetype unitOffset(const QString& s, long long charPos)
{
    qsizetype i = 0;
    for (long long c = 0; c < charPos && i < s.size(); ++c)
        i += s[i].isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
    return i;
}

long long charOffset(const QString& s, qsizetype unit)
{
    long long c = 0;
    for (qsizetype i = 0; i < unit; ++i)
        if (!s[i].isLowSurrogate())
            ++c;
    return c;
}

// A whole-number argument at least `least` (ORA-01428 below); `fallback` when not given.
long long positiveArg(sqlite3_value** argv, int argc, int arg, long long fallback, long long least,
                      const SessionState& state)
{
    if (arg >= argc)
        return fallback;
    const std::optional<long long> v = integerArg(argv[arg], state);
    if (!v)
        return fallback;
    if (*v < least)
        raise(1428, QStringLiteral("o argumento '%1' está fora da faixa").arg(*v));
    return *v;
}

// A NULL position, occurrence, option or subexpression makes the call NULL, as a NULL
// argument does to Oracle's functions, before any of them is checked.
bool anyNullAt(sqlite3_value** argv, int argc, std::initializer_list<int> args)
{
    return std::any_of(args.begin(), args.end(), [&](int a) { return a < argc && isNull(argv[a]); });
}

QString flagsArg(sqlite3_context* ctx, sqlite3_value** argv, int argc, int arg)
{
    return arg < argc ? textArg(ctx, argv[arg]) : QString();
}

// The occurrence-th match from character position `from` (1-based), or none.
QRegularExpressionMatch nthMatch(const QRegularExpression& re, const QString& s, long long from, long long occurrence)
{
    QRegularExpressionMatchIterator it = re.globalMatch(s, unitOffset(s, from - 1));
    QRegularExpressionMatch m;
    for (long long k = 0; k < occurrence; ++k) {
        if (!it.hasNext())
            return {};
        m = it.next();
    }
    return m;
}

void fnRegexpLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0]) || isNull(argv[1])) {
            sqlite3_result_null(ctx);
            return;
        }
        const QRegularExpression re = regexArg(ctx, argv, 1, flagsArg(ctx, argv, argc, 2));
        sqlite3_result_int(ctx, re.match(textArg(ctx, argv[0])).hasMatch() ? 1 : 0);
    });
}

// REGEXP_SUBSTR(s, pattern, position, occurrence, match, subexpression)
void fnRegexpSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (isNull(argv[0]) || isNull(argv[1]) || anyNullAt(argv, argc, {2, 3, 5})) {
            sqlite3_result_null(ctx);
            return;
        }
        const long long from = positiveArg(argv, argc, 2, 1, 1, state);
        const long long occurrence = positiveArg(argv, argc, 3, 1, 1, state);
        const long long group = positiveArg(argv, argc, 5, 0, 0, state);
        if (group > 9)
            raise(1428, QStringLiteral("o argumento '%1' está fora da faixa").arg(group));
        const QRegularExpression re = regexArg(ctx, argv, 1, flagsArg(ctx, argv, argc, 4));
        const QString s = textArg(ctx, argv[0]);
        const QRegularExpressionMatch m = nthMatch(re, s, from, occurrence);
        resultText(ctx, m.hasMatch() ? m.captured(static_cast<int>(group)) : QString());
    });
}

// REGEXP_INSTR(s, pattern, position, occurrence, return option, match, subexpression): the
// character position of the match (return option 0) or of the character after it (1); 0
// when there is none.
void fnRegexpInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (isNull(argv[0]) || isNull(argv[1]) || anyNullAt(argv, argc, {2, 3, 4, 6})) {
            sqlite3_result_null(ctx);
            return;
        }
        const long long from = positiveArg(argv, argc, 2, 1, 1, state);
        const long long occurrence = positiveArg(argv, argc, 3, 1, 1, state);
        const long long option = positiveArg(argv, argc, 4, 0, 0, state);
        const long long group = positiveArg(argv, argc, 6, 0, 0, state);
        if (option > 1 || group > 9)
            raise(1428, QStringLiteral("o argumento '%1' está fora da faixa").arg(option > 1 ? option : group));
        const QRegularExpression re = regexArg(ctx, argv, 1, flagsArg(ctx, argv, argc, 5));
        const QString s = textArg(ctx, argv[0]);
        const QRegularExpressionMatch m = nthMatch(re, s, from, occurrence);
        const int g = static_cast<int>(group);
        if (!m.hasMatch() || m.capturedStart(g) < 0) {
            sqlite3_result_int(ctx, 0);
            return;
        }
        sqlite3_result_int64(ctx, charOffset(s, option ? m.capturedEnd(g) : m.capturedStart(g)) + 1);
    });
}

// REGEXP_REPLACE(s, pattern, replacement, position, occurrence, match): occurrence 0
// replaces every match; \1 to \9 in the replacement name subexpressions, \\ is a backslash.
void fnRegexpReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (isNull(argv[0]) || anyNullAt(argv, argc, {3, 4})) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString s = textArg(ctx, argv[0]);
        if (isNull(argv[1])) {
            resultText(ctx, s);
            return;
        }
        const QString replacement = argc > 2 ? textArg(ctx, argv[2]) : QString();
        const long long from = positiveArg(argv, argc, 3, 1, 1, state);
        const long long occurrence = positiveArg(argv, argc, 4, 0, 0, state);
        const QRegularExpression re = regexArg(ctx, argv, 1, flagsArg(ctx, argv, argc, 5));
        QString out;
        qsizetype done = 0;
        long long k = 0;
        for (QRegularExpressionMatchIterator it = re.globalMatch(s, unitOffset(s, from - 1)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (occurrence != 0 && ++k != occurrence)
                continue;
            out += QStringView(s).mid(done, m.capturedStart() - done);
            for (qsizetype i = 0; i < replacement.size(); ++i) {
                const QChar c = replacement[i];
                if (c == u'\\' && i + 1 < replacement.size()) {
                    const QChar d = replacement[i + 1];
                    if (d >= u'1' && d <= u'9') {
                        out += m.captured(d.unicode() - u'0');
                        ++i;
                        continue;
                    }
                    if (d == u'\\') {
                        out += d;
                        ++i;
                        continue;
                    }
                }
                out += c;
            }
            done = m.capturedEnd();
            if (occurrence != 0)
                break;
        }
        out += QStringView(s).mid(done);
        resultText(ctx, out);
    });
}

// REGEXP_COUNT(s, pattern, position, match)
void fnRegexpCount(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const SessionState& state = stateOf(ctx);
        if (isNull(argv[0]) || isNull(argv[1]) || anyNullAt(argv, argc, {2})) {
            sqlite3_result_null(ctx);
            return;
        }
        const long long from = positiveArg(argv, argc, 2, 1, 1, state);
        const QRegularExpression re = regexArg(ctx, argv, 1, flagsArg(ctx, argv, argc, 3));
        const QString s = textArg(ctx, argv[0]);
        long long n = 0;
        for (QRegularExpressionMatchIterator it = re.globalMatch(s, unitOffset(s, from - 1)); it.hasNext(); it.next())
            ++n;
        sqlite3_result_int64(ctx, n);
    });
}

// UNISTR: \XXXX (a UTF-16 code unit in hexadecimal) and \\; anything else after a
// backslash is ORA-30186.
void fnUnistr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        const QString s = textArg(ctx, argv[0]);
        QString out;
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] != u'\\') {
                out += s[i];
                continue;
            }
            if (i + 1 < s.size() && s[i + 1] == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
            const QStringView digits = QStringView(s).mid(i + 1, 4);
            const bool hex = digits.size() == 4 && std::all_of(digits.begin(), digits.end(), [](QChar c) {
                                 return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')
                                        || (c >= u'A' && c <= u'F');
                             });
            if (!hex)
                raise(30186,
                      QStringLiteral("'\\' deve ser seguido de quatro caracteres hexadecimais ou de outro '\\'"));
            out += QChar(static_cast<char16_t>(digits.toUInt(nullptr, 16)));
            i += 4;
        }
        // A surrogate without its pair is no character: the replacement character stands for it.
        for (qsizetype k = 0; k < out.size(); ++k) {
            if (out[k].isHighSurrogate() && k + 1 < out.size() && out[k + 1].isLowSurrogate())
                ++k;
            else if (out[k].isSurrogate())
                out[k] = QChar::ReplacementCharacter;
        }
        resultText(ctx, out);
    });
}

// TO_MULTI_BYTE: each single-byte character that has a full-width form takes it (ASCII
// '!' to '~' to U+FF01..U+FF5E, the blank to the ideographic space).
void fnToMultiByte(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        if (isNull(argv[0])) {
            sqlite3_result_null(ctx);
            return;
        }
        QString s = textArg(ctx, argv[0]);
        for (QChar& c : s) {
            if (c >= u'!' && c <= u'~')
                c = QChar(static_cast<char16_t>(c.unicode() - u'!' + 0xFF01));
            else if (c == u' ')
                c = QChar(static_cast<char16_t>(0x3000));
        }
        resultText(ctx, s);
    });
}

// --- aggregates ------------------------------------------------------------------------------

// MEDIAN: the middle value of the numbers of the group (NULLs left out), the mean of the two
// middle ones for an even count; NULL for none. A window function as well: the frame's
// values are kept, one removed as the frame leaves it, and the median is found again only
// when they changed (a frame of the whole partition asks for it on every row).
struct MedianState {
    std::vector<double>* values;
    bool known;  // `median` is that of `values`
    double median;
};

MedianState& medianState(sqlite3_context* ctx)
{
    auto* st = static_cast<MedianState*>(sqlite3_aggregate_context(ctx, sizeof(MedianState)));
    if (!st)
        throw std::bad_alloc();
    if (!st->values)
        st->values = new std::vector<double>();
    return *st;
}

void medianStep(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const std::optional<double> v = numberArg(argv[0], stateOf(ctx));
        MedianState& st = medianState(ctx);
        if (v) {
            st.values->push_back(*v);
            st.known = false;
        }
    });
}

void medianInverse(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        const std::optional<double> v = numberArg(argv[0], stateOf(ctx));
        MedianState& st = medianState(ctx);
        if (v)
            if (const auto it = std::find(st.values->begin(), st.values->end(), *v); it != st.values->end()) {
                st.values->erase(it);
                st.known = false;
            }
    });
}

void medianResult(sqlite3_context* ctx, bool final)
{
    auto* st = static_cast<MedianState*>(sqlite3_aggregate_context(ctx, 0));
    guarded(ctx, [&] {
        if (!st || !st->values || st->values->empty()) {
            sqlite3_result_null(ctx);
            return;
        }
        if (!st->known) {
            std::vector<double> values = *st->values;
            const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
            std::nth_element(values.begin(), mid, values.end());
            st->median = values.size() % 2 == 0 ? (*mid + *std::max_element(values.begin(), mid)) / 2 : *mid;
            st->known = true;
        }
        sqlite3_result_double(ctx, st->median);
    });
    if (final && st) {
        delete st->values;
        st->values = nullptr;
    }
}

void medianValue(sqlite3_context* ctx) { medianResult(ctx, false); }

void medianFinal(sqlite3_context* ctx) { medianResult(ctx, true); }

// LISTAGG(x, separator) WITHIN GROUP (ORDER BY ...): arguments x, the separator, then per
// key the key and its direction (1 DESC, 2 NULLS FIRST, 4 NULLS LAST; Oracle's default puts
// NULLs last ascending and first descending). NULL values are left out; the result holds at
// most 4000 bytes (ORA-01489 beyond).
struct ListaggRow {
    std::string value;
    std::vector<sqlite3_value*> keys;
};

struct ListaggState {
    std::vector<ListaggRow>* rows;
    std::string* separator;
    std::vector<int>* directions;
};

// Oracle's order of two keys: numbers by value, texts by their bytes (binary), a number
// before a text.
int compareKeys(sqlite3_value* a, sqlite3_value* b)
{
    const int ta = sqlite3_value_type(a), tb = sqlite3_value_type(b);
    const bool na = ta == SQLITE_INTEGER || ta == SQLITE_FLOAT, nb = tb == SQLITE_INTEGER || tb == SQLITE_FLOAT;
    if (na && nb) {
        const double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (na != nb)
        return na ? -1 : 1;
    const std::string_view x(reinterpret_cast<const char*>(sqlite3_value_text(a)),
                             static_cast<std::size_t>(sqlite3_value_bytes(a)));
    const std::string_view y(reinterpret_cast<const char*>(sqlite3_value_text(b)),
                             static_cast<std::size_t>(sqlite3_value_bytes(b)));
    return x.compare(y);
}

void listaggStep(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    guarded(ctx, [&] {
        auto* st = static_cast<ListaggState*>(sqlite3_aggregate_context(ctx, sizeof(ListaggState)));
        if (!st)
            throw std::bad_alloc();
        if (!st->rows) {
            st->rows = new std::vector<ListaggRow>();
            st->separator = new std::string();
            st->directions = new std::vector<int>();
            if (!isNull(argv[1]))
                appendTextArg(*st->separator, ctx, argv[1]);
            for (int i = 3; i < argc; i += 2)
                st->directions->push_back(sqlite3_value_int(argv[i]));
        }
        if (isNull(argv[0]))
            return;
        ListaggRow row;
        appendTextArg(row.value, ctx, argv[0]);
        for (int i = 2; i < argc; i += 2) {
            sqlite3_value* k = sqlite3_value_dup(argv[i]);
            if (!k)
                throw std::bad_alloc();
            row.keys.push_back(k);
        }
        st->rows->push_back(std::move(row));
    });
}

void listaggFinal(sqlite3_context* ctx)
{
    auto* st = static_cast<ListaggState*>(sqlite3_aggregate_context(ctx, 0));
    if (!st || !st->rows) {
        sqlite3_result_null(ctx);
        return;
    }
    std::unique_ptr<std::vector<ListaggRow>> rows(st->rows);
    std::unique_ptr<std::string> separator(st->separator);
    std::unique_ptr<std::vector<int>> directions(st->directions);
    st->rows = nullptr;
    guarded(ctx, [&] {
        std::stable_sort(rows->begin(), rows->end(), [&](const ListaggRow& x, const ListaggRow& y) {
            for (std::size_t k = 0; k < x.keys.size(); ++k) {
                const int d = (*directions)[k];
                const bool desc = d & 1;
                const bool nullsFirst = (d & 2) || (!(d & 4) && desc);
                const bool xn = isNull(x.keys[k]), yn = isNull(y.keys[k]);
                if (xn || yn) {
                    if (xn == yn)
                        continue;
                    return xn == nullsFirst;
                }
                const int c = compareKeys(x.keys[k], y.keys[k]);
                if (c != 0)
                    return desc ? c > 0 : c < 0;
            }
            return false;
        });
        std::string out;
        for (std::size_t i = 0; i < rows->size(); ++i) {
            if (i)
                out += *separator;
            out += (*rows)[i].value;
            if (static_cast<long long>(out.size()) > kMaxTextBytes)
                raise(1489, QStringLiteral("o resultado da concatenação de string é muito longo"));
        }
        resultUtf8(ctx, out);
    });
    for (ListaggRow& r : *rows)
        for (sqlite3_value* k : r.keys)
            sqlite3_value_free(k);
}

using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);

// How a function's results depend on more than its arguments.
enum class Purity {
    Pure,      // the arguments alone
    Session,   // the session's NLS settings too (numbers given as text, date formats)
    Volatile,  // the clock, the user, an error raised on purpose
};

// The SQLite implementations of the runtime functions; which exist and how many arguments
// each takes is the function catalogue's (platform/db/sql/function_catalogue.h).
struct Implementation {
    const char* name;
    Fn fn;  // nullptr for an aggregate
    Purity purity;
    // An aggregate: its step and final, and for a window function its value and inverse.
    Fn step = nullptr;
    void (*final)(sqlite3_context*) = nullptr;
    void (*value)(sqlite3_context*) = nullptr;
    Fn inverse = nullptr;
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
    {"ora_sqrt", fnSqrt, Purity::Session},
    {"ora_power", fnPower, Purity::Session},
    {"ora_chr", fnChr, Purity::Session},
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
    {"ora_to_timestamp", fnToTimestamp, Purity::Session},
    {"ora_cast_number", fnCastNumber, Purity::Session},
    {"ora_cast_char", fnCastChar, Purity::Session},
    {"ora_trim_char", fnTrimChar, Purity::Session},
    {"ora_next_day", fnNextDay, Purity::Session},
    {"ora_bitand", fnBitand, Purity::Session},
    {"ora_nanvl", fnNanvl, Purity::Session},
    {"ora_remainder", fnRemainder, Purity::Session},
    {"ora_lengthb", fnLengthb, Purity::Session},
    {"ora_substrb", fnSubstrb, Purity::Session},
    {"ora_regexp_like", fnRegexpLike, Purity::Session},
    {"ora_regexp_substr", fnRegexpSubstr, Purity::Session},
    {"ora_regexp_instr", fnRegexpInstr, Purity::Session},
    {"ora_regexp_replace", fnRegexpReplace, Purity::Session},
    {"ora_regexp_count", fnRegexpCount, Purity::Session},
    {"ora_unistr", fnUnistr, Purity::Session},
    {"ora_to_multi_byte", fnToMultiByte, Purity::Session},
    {"ora_median", nullptr, Purity::Session, medianStep, medianFinal, medianValue, medianInverse},
    {"ora_listagg", nullptr, Purity::Session, listaggStep, listaggFinal},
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
    const int flags = SQLITE_UTF8 | (impl.purity == Purity::Volatile ? 0 : SQLITE_DETERMINISTIC)
                      | (impl.purity == Purity::Session ? SQLITE_DIRECTONLY : 0);
    if (destroy && f.maxArgs != f.minArgs)
        throw std::logic_error(std::string("one owner of user data per registration: ") + f.name);
    auto create = [&](int n) {
        if (impl.value)
            return sqlite3_create_window_function(db, f.name, n, flags, userData, impl.step, impl.final, impl.value,
                                                  impl.inverse, destroy);
        return sqlite3_create_function_v2(db, f.name, n, flags, userData, impl.fn, impl.step, impl.final, destroy);
    };
    if (f.maxArgs == sql::kVariadic) {
        check(create(-1), db, f.name);
        return;
    }
    for (int n = f.minArgs; n <= f.maxArgs; ++n)
        check(create(n), db, f.name);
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
