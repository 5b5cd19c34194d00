#pragma once
// Typed values that travel between the engine, the drivers and the callers.
//
// Dates and times are counted in days since 1899-12-30, the fraction being the
// time of day (the module's own date-time representation). Every driver stores
// or converts to that count, so day arithmetic works the same everywhere.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <variant>

namespace platform::db {

// Declared type of a parameter or of a result column.
enum class FieldType {
    Unknown,
    Integer,   // whole number (64 bit)
    Float,     // any number (Oracle NUMBER reads as Float, as the original engine did)
    String,    // text
    Date,      // date-time whose time part is expected to be midnight
    DateTime,  // date-time
    Blob,      // binary large object
};

const char* fieldTypeName(FieldType t);  // "INTEGER", "FLOAT", "STRING", "DATE", "DATETIME", "BLOB", "UNKNOWN"

// Days since 1899-12-30 <-> Qt dates (local wall-clock, no time zone arithmetic): the
// engine's names for platform/format/day_count.h.
double toDays(const QDateTime& dt);
double toDays(const QDate& d);
// The date-time of a day count; local time unless another spec is asked for (a UTC one
// needs no time-zone look-up, for callers that only read its fields).
QDateTime fromDays(double days, Qt::TimeSpec spec = Qt::LocalTime);

// A value as the engine hands it over: null, integer, float, text, date-time (days), blob
// or an exact decimal.
//
// A server's exact number (NUMBER keeps 38 digits) is held as a decimal only when neither
// an integer nor a double holds it: numbers that fit 64 bits or whose digits a double reads
// back stay integers and floats, so the common rows cost what they always did.
class Value {
public:
    struct DateTimeDays {
        double days;
    };
    // Plain decimal text in one spelling per value: an optional '-', the integer digits
    // without leading zeros ("0" when there are none) and, when the value has a fraction,
    // '.' and its digits without trailing zeros. No exponent.
    struct Decimal {
        QByteArray digits;
        bool operator==(const Decimal&) const = default;
    };
    using Storage = std::variant<std::monostate, std::int64_t, double, QString, DateTimeDays, QByteArray, Decimal>;

    Value() = default;
    static Value null() { return {}; }
    static Value integer(std::int64_t v) { return Value(Storage(v)); }
    static Value number(double v) { return Value(Storage(v)); }
    static Value text(QString v) { return Value(Storage(std::move(v))); }
    static Value dateTime(double days) { return Value(Storage(DateTimeDays{days})); }
    static Value dateTime(const QDateTime& dt) { return dateTime(toDays(dt)); }
    static Value blob(QByteArray v) { return Value(Storage(std::move(v))); }
    // A number written as plain decimal text ("-12.50", "123456789012345678901234567890"),
    // as an integer when it is whole and fits 64 bits and has more digits than a double
    // keeps, as a float when a double reads its digits back, else as a decimal. Throws
    // platform::db::Error for a text that is no plain decimal number.
    static Value exactNumber(QByteArrayView text);

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(storage_); }
    bool isFloat() const { return std::holds_alternative<double>(storage_); }
    bool isDecimal() const { return std::holds_alternative<Decimal>(storage_); }
    bool isNumber() const { return isInteger() || isFloat() || isDecimal(); }
    bool isText() const { return std::holds_alternative<QString>(storage_); }
    bool isDateTime() const { return std::holds_alternative<DateTimeDays>(storage_); }
    bool isBlob() const { return std::holds_alternative<QByteArray>(storage_); }

    // Conversions follow the original engine: null reads as 0 / "" / empty blob.
    // A text that is no number throws platform::db::Error when read as a number.
    // A decimal reads as the nearest double, as an integer rounded half away from zero
    // (Error when beyond 64 bits), as its digits with the module's decimal separator,
    // and as a double in a QVariant (the report computes in doubles).
    std::int64_t asInteger() const;
    double asFloat() const
    {
        if (const auto* d = std::get_if<double>(&storage_))
            return *d;
        return otherAsFloat();
    }
    QString asString() const;  // dates use the module's short format "dd/mm/yyyy" (+ " hh:nn:ss" when not midnight)
    double asDays() const;     // date-time as days; numbers are taken as days
    QDateTime asDateTime() const;
    QByteArray asBlob() const;
    QVariant toVariant() const;  // null -> invalid QVariant; date-time -> QDateTime
    static Value fromVariant(const QVariant& v);

    // In-place refills, for code that keeps one Value per cell and refills it row after
    // row (a dataset's current row). A text or blob reuses the buffer of the one held when
    // no other Value or copy shares it, so reading row after row allocates nothing.
    void assignNull() { storage_.emplace<std::monostate>(); }
    void assignInteger(std::int64_t v) { storage_ = v; }
    void assignNumber(double v) { storage_ = v; }
    void assignDateTime(double days) { storage_ = DateTimeDays{days}; }
    void assignText(const char* utf8, qsizetype bytes);
    void assignExactNumber(const char* text, qsizetype bytes);
    void assignBlob(const char* data, qsizetype bytes);

    const Storage& storage() const { return storage_; }
    bool operator==(const Value& o) const;

private:
    explicit Value(Storage s) : storage_(std::move(s)) {}
    double otherAsFloat() const;  // asFloat of anything but a float
    Storage storage_;
};

}  // namespace platform::db
