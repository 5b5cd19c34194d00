#include "platform/db/value.h"

#include "platform/db/error.h"
#include "platform/db/text_conversions.h"
#include "platform/format/day_count.h"

#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <cstring>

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

double toDays(const QDate& d)
{
    return format::daysOf(d);
}

double toDays(const QDateTime& dt)
{
    return format::daysOf(dt);
}

QDateTime fromDays(double days, Qt::TimeSpec spec)
{
    return format::dateTimeOf(days, spec);
}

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
            else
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

QDateTime Value::asDateTime() const
{
    return fromDays(asDays());
}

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
    case QMetaType::UChar:
        return integer(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return integer(static_cast<std::int64_t>(v.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return number(v.toDouble());
    case QMetaType::QDate:
        return dateTime(toDays(v.toDate()));
    case QMetaType::QDateTime:
        return dateTime(v.toDateTime());
    case QMetaType::QByteArray:
        return blob(v.toByteArray());
    case QMetaType::QString:
        return text(v.toString());
    default:
        return text(v.toString());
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

}  // namespace

void Value::assignText(const char* utf8, qsizetype bytes)
{
    // UTF-8 never takes more UTF-16 units than it has bytes, so a buffer of `bytes` units
    // that nobody else shares is refilled where it is.
    auto* s = std::get_if<QString>(&storage_);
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
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        const QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out + i), QByteArrayView(utf8 + i, bytes - i));
        s->truncate(end - s->constData());
    }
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
