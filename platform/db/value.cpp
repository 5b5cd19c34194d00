#include "platform/db/value.h"

#include "platform/db/error.h"
#include "platform/db/text_conversions.h"
#include "platform/format/day_count.h"
#include "platform/format/decimal.h"
#include "platform/format/format.h"

#include <QLocale>
#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::db {

namespace {

// Text read as a number: the C form first, then the module's decimal comma, so a
// value typed as "1,5" in a Brazilian session still reads.
std::optional<double> parseNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    double v = t.toDouble(&ok);
    if (ok)
        return v;
    if (t.count(QLatin1Char(',')) == 1 && !t.contains(QLatin1Char('.'))) {
        QString c = t;
        c.replace(QLatin1Char(','), QLatin1Char('.'));
        v = c.toDouble(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

[[noreturn]] void notANumber(const QString& text)
{
    throw Error(ErrorCode::TypeMismatch, QStringLiteral("'%1' não é um valor numérico válido.").arg(text));
}

// A plain decimal text taken apart: its one spelling (see Value::Decimal), its significant
// digits and where the point stands among them (value = 0.D1D2... * 10^pointPos).
struct DecimalText {
    QByteArray spelling;
    std::string significant;
    int pointPos = 0;
    bool whole = true;
};

std::optional<DecimalText> readDecimal(QByteArrayView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    const qsizetype intStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    QByteArrayView intDigits = text.sliced(intStart, i - intStart);
    QByteArrayView fracDigits;
    if (i < text.size() && text[i] == '.') {
        const qsizetype fracStart = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        fracDigits = text.sliced(fracStart, i - fracStart);
    }
    if (i != text.size() || (intDigits.isEmpty() && fracDigits.isEmpty()))
        return std::nullopt;
    while (!intDigits.isEmpty() && intDigits.front() == '0')
        intDigits = intDigits.sliced(1);
    while (!fracDigits.isEmpty() && fracDigits.back() == '0')
        fracDigits.chop(1);

    DecimalText d;
    d.whole = fracDigits.isEmpty();
    d.significant.assign(intDigits.data(), static_cast<std::size_t>(intDigits.size()));
    d.significant.append(fracDigits.data(), static_cast<std::size_t>(fracDigits.size()));
    d.pointPos = static_cast<int>(intDigits.size());
    const std::size_t lead = d.significant.find_first_not_of('0');
    if (lead == std::string::npos) {
        d.significant.clear();
        d.pointPos = 0;
        d.spelling = QByteArrayLiteral("0");
        return d;
    }
    d.significant.erase(0, lead);
    d.pointPos -= static_cast<int>(lead);
    d.significant.erase(d.significant.find_last_not_of('0') + 1);
    if (negative)
        d.spelling += '-';
    d.spelling += intDigits.isEmpty() ? QByteArrayView("0") : intDigits;
    if (!fracDigits.isEmpty()) {
        d.spelling += '.';
        d.spelling += fracDigits;
    }
    return d;
}

// The double of a decimal spelling when it reads its digits back exactly.
std::optional<double> asExactDouble(const DecimalText& d)
{
    double v = 0;
    const char* begin = d.spelling.constData();
    const auto [end, ec] = std::from_chars(begin, begin + d.spelling.size(), v);
    if (ec != std::errc() || end != begin + d.spelling.size())
        return std::nullopt;
    if (d.significant.size() <= 15)  // every decimal of 15 digits survives a double
        return v;
    char buf[40];
    const auto written = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    const std::string_view sci(buf, static_cast<std::size_t>(written.ptr - buf));
    const std::size_t e = sci.find('e');
    std::string mantissa;
    for (const char c : sci.substr(0, e))
        if (c >= '0' && c <= '9')
            mantissa += c;
    mantissa.erase(mantissa.find_last_not_of('0') + 1);
    int exponent = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
    if (mantissa != d.significant || exponent + 1 != d.pointPos)
        return std::nullopt;
    return v;
}

// A whole decimal spelling as a 64-bit integer; nullopt beyond 64 bits.
std::optional<std::int64_t> wholeDecimal(std::string_view digits, bool negative)
{
    unsigned __int128 magnitude = 0;
    for (const char c : digits) {
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        if (magnitude > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        return static_cast<std::int64_t>(-static_cast<__int128>(magnitude));
    if (magnitude > static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

// A decimal rounded half away from zero to a 64-bit integer.
std::int64_t decimalAsInteger(const QByteArray& spelling)
{
    const bool negative = spelling.startsWith('-');
    const std::string_view digits(spelling.constData() + (negative ? 1 : 0),
                                  static_cast<std::size_t>(spelling.size() - (negative ? 1 : 0)));
    const std::size_t point = digits.find('.');
    std::string whole(digits.substr(0, point));
    if (point != std::string_view::npos && digits[point + 1] >= '5') {
        std::size_t k = whole.size();
        while (k > 0 && whole[k - 1] == '9')
            whole[--k] = '0';
        if (k == 0)
            whole.insert(whole.begin(), '1');
        else
            ++whole[k - 1];
    }
    const auto v = wholeDecimal(whole, negative);
    if (!v)
        throw Error(ErrorCode::TypeMismatch,
                    QStringLiteral("O número %1 não cabe num inteiro de 64 bits.").arg(QString::fromLatin1(spelling)));
    return *v;
}

double decimalAsFloat(const QByteArray& spelling) { return format::parsePlainDouble(spelling.constData()); }

}  // namespace

const char* fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return "INTEGER";
    case FieldType::Float: return "FLOAT";
    case FieldType::String: return "STRING";
    case FieldType::Date: return "DATE";
    case FieldType::DateTime: return "DATETIME";
    case FieldType::Blob: return "BLOB";
    case FieldType::Unknown: break;
    }
    return "UNKNOWN";
}

double toDays(const QDate& d) { return format::daysOf(d); }

double toDays(const QDateTime& dt) { return format::daysOf(dt); }

QDateTime fromDays(double days, Qt::TimeSpec spec) { return format::dateTimeOf(days, spec); }

std::int64_t Value::asInteger() const
{
    return std::visit(
        [](const auto& v) -> std::int64_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return v;
            else if constexpr (std::is_same_v<T, double>)
                return static_cast<std::int64_t>(std::llround(v));
            else if constexpr (std::is_same_v<T, QString>) {
                const auto n = parseNumber(v);
                if (!n)
                    notANumber(v);
                return static_cast<std::int64_t>(std::llround(*n));
            } else if constexpr (std::is_same_v<T, DateTimeDays>)
                return static_cast<std::int64_t>(std::trunc(v.days));
            else if constexpr (std::is_same_v<T, Decimal>)
                return decimalAsInteger(v.digits);
            else
                throw Error(ErrorCode::TypeMismatch, QStringLiteral("Um valor binário não pode ser lido como número."));
        },
        storage_);
}

double Value::otherAsFloat() const
{
    return std::visit(
        [](const auto& v) -> double {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0.0;
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return static_cast<double>(v);
            else if constexpr (std::is_same_v<T, double>)
                return v;
            else if constexpr (std::is_same_v<T, QString>) {
                const auto n = parseNumber(v);
                if (!n)
                    notANumber(v);
                return *n;
            } else if constexpr (std::is_same_v<T, DateTimeDays>)
                return v.days;
            else if constexpr (std::is_same_v<T, Decimal>)
                return decimalAsFloat(v.digits);
            else
                throw Error(ErrorCode::TypeMismatch, QStringLiteral("Um valor binário não pode ser lido como número."));
        },
        storage_);
}

QString Value::asString() const
{
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, double>)
                return detail::floatToText(v);
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, DateTimeDays>)
                return detail::daysToText(v.days);
            else if constexpr (std::is_same_v<T, Decimal>) {
                QString digits = QString::fromLatin1(v.digits);
                digits.replace(QLatin1Char('.'), format::moduleSettings().decimalSeparator);
                return digits;
            } else
                return QString::fromUtf8(v);
        },
        storage_);
}

double Value::asDays() const
{
    if (const auto* d = std::get_if<DateTimeDays>(&storage_))
        return d->days;
    if (const auto* s = std::get_if<QString>(&storage_)) {
        if (const auto days = detail::textToDays(*s))
            return *days;
        const auto n = parseNumber(*s);
        if (!n)
            throw Error(ErrorCode::TypeMismatch, QStringLiteral("'%1' não é uma data válida.").arg(*s));
        return *n;
    }
    if (isBlob())
        throw Error(ErrorCode::TypeMismatch, QStringLiteral("Um valor binário não pode ser lido como data."));
    return asFloat();
}

QDateTime Value::asDateTime() const { return fromDays(asDays()); }

QByteArray Value::asBlob() const
{
    if (const auto* b = std::get_if<QByteArray>(&storage_))
        return *b;
    if (isNull())
        return {};
    return asString().toUtf8();
}

QVariant Value::toVariant() const
{
    return std::visit(
        [](const auto& v) -> QVariant {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, std::int64_t>)
                return QVariant::fromValue<qlonglong>(v);
            else if constexpr (std::is_same_v<T, DateTimeDays>)
                return fromDays(v.days);
            else if constexpr (std::is_same_v<T, Decimal>)
                return QVariant(decimalAsFloat(v.digits));
            else
                return QVariant::fromValue(v);
        },
        storage_);
}

Value Value::fromVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar: return integer(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: return integer(static_cast<std::int64_t>(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return number(v.toDouble());
    case QMetaType::QDate: return dateTime(toDays(v.toDate()));
    case QMetaType::QDateTime: return dateTime(v.toDateTime());
    case QMetaType::QByteArray: return blob(v.toByteArray());
    case QMetaType::QString: return text(v.toString());
    default: return text(v.toString());
    }
}

namespace {

// Widens the ASCII bytes at the start of `in` into `out`; returns how many there were.
qsizetype widenAscii(const char* in, qsizetype n, char16_t* out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(bytes) != 0)
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; i < n && static_cast<unsigned char>(in[i]) < 0x80; ++i)
        out[i] = static_cast<unsigned char>(in[i]);
    return i;
}

// Whether the ASCII text `in` of n bytes is the n units of `text`.
bool sameAscii(const char* in, qsizetype n, const QChar* text)
{
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        if (c >= 0x80 || text[i].unicode() != c)
            return false;
    }
    return true;
}

}  // namespace

void Value::assignText(const char* utf8, qsizetype bytes)
{
    auto* s = std::get_if<QString>(&storage_);
    // Down a column the same names and codes come back row after row: the text already
    // held is kept, still shared with whoever took it, instead of a new copy made.
    if (s && bytes > 0 && s->size() == bytes && sameAscii(utf8, bytes, s->constData()))
        return;
    // UTF-8 never takes more UTF-16 units than it has bytes, so a buffer of `bytes` units
    // that nobody else shares is refilled where it is.
    if (!s || !s->isDetached() || s->capacity() < bytes) {
        storage_ = QString::fromUtf8(utf8, bytes);
        return;
    }
    if (s->size() != bytes)
        s->resize(bytes);
    auto* out = reinterpret_cast<char16_t*>(s->data());
    // Stored texts are mostly ASCII: widened here; the rest goes through Qt's decoder,
    // which keeps a byte order mark and replaces bad bytes as QString::fromUtf8 does.
    const qsizetype i = widenAscii(utf8, bytes, out);
    if (i < bytes) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out + i),
                                                  QByteArrayView(utf8 + i, bytes - i));
        s->truncate(end - s->constData());
    }
}

Value Value::exactNumber(QByteArrayView text)
{
    Value v;
    v.assignExactNumber(text.data(), text.size());
    return v;
}

void Value::assignExactNumber(const char* text, qsizetype bytes)
{
    auto d = readDecimal(QByteArrayView(text, bytes));
    if (!d)
        notANumber(QString::fromUtf8(text, bytes));
    if (const auto f = asExactDouble(*d)) {
        storage_ = *f;
        return;
    }
    if (d->whole) {
        const bool negative = d->spelling.startsWith('-');
        const std::string_view digits(d->spelling.constData() + (negative ? 1 : 0),
                                      static_cast<std::size_t>(d->spelling.size() - (negative ? 1 : 0)));
        if (const auto i = wholeDecimal(digits, negative)) {
            storage_ = *i;
            return;
        }
    }
    storage_ = Decimal{std::move(d->spelling)};
}

void Value::assignBlob(const char* data, qsizetype bytes)
{
    if (auto* b = std::get_if<QByteArray>(&storage_); b && b->isDetached() && b->capacity() >= bytes) {
        b->resize(bytes);
        if (bytes > 0)
            std::memcpy(b->data(), data, static_cast<std::size_t>(bytes));
        return;
    }
    storage_ = QByteArray(data, bytes);
}

bool Value::operator==(const Value& o) const
{
    if (storage_.index() != o.storage_.index())
        return false;
    return std::visit(
        [&o](const auto& v) -> bool {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else if constexpr (std::is_same_v<T, DateTimeDays>)
                return v.days == std::get<DateTimeDays>(o.storage_).days;
            else
                return v == std::get<T>(o.storage_);
        },
        storage_);
}

}  // namespace platform::db
