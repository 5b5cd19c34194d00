#pragma once
// Internals of the ora_* runtime shared by its translation units: Oracle's number and
// date conversions, written against plain C++ values so the SQLite glue stays thin.

#include "platform/db/sqlite/session_state.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::db::sqlite::oracle {

// An error raised with Oracle's code in front ("ORA-01722: número inválido").
struct OraError {
    QString message;
};
[[noreturn]] void raise(int code, const QString& text);
[[noreturn]] void raiseInvalidNumber();  // ORA-01722
[[noreturn]] void raiseNumericOverflow();  // ORA-01426: a value beyond the number range
[[noreturn]] void raiseYearOutOfRange();   // ORA-01841: a date beyond the years -4713 to 9999

// --- numbers -------------------------------------------------------------------------

// The session's decimal and group characters (NLS_NUMERIC_CHARACTERS).
QChar decimalChar(const SessionState& state);

// Implicit NUMBER -> text: "100", "1.5", ".5", "-.5", with the session's decimal
// character (a point until SET_NLS_PARAMETERS), so that TO_NUMBER reads it back. A value
// beyond the number range (infinite) raises ORA-01426.
QString numberText(double value, QChar decimal = QChar(u'.'));

// TO_CHAR(number, fmt) with Oracle's number format models.
QString toCharNumber(double value, const QString& format, const SessionState& state);

// A number format model parsed once. The model reads the session's group and decimal
// characters and currency when it is parsed: a model parsed under other settings is stale.
struct NumberModel;
std::shared_ptr<const NumberModel> numberFormat(const QString& format, const SessionState& state);
QString toCharNumber(double value, const NumberModel& model);
// The same appended to `out` as UTF-8.
void appendCharNumber(std::string& out, double value, const NumberModel& model);

// TO_NUMBER(text [, fmt]); blanks around are allowed. nullopt for an empty text.
std::optional<double> toNumber(const QString& text, const SessionState& state);
// The same on a text all of whose bytes are ASCII.
std::optional<double> toNumberAscii(std::string_view text, const SessionState& state);
std::optional<double> toNumber(const QString& text, const QString& format, const SessionState& state);

// ROUND / TRUNC of a number at `digits` decimals (negative: left of the point), in decimal.
double roundNumber(double value, int digits);
double truncNumber(double value, int digits);

// --- dates ---------------------------------------------------------------------------

// A date-time broken down to Oracle's DATE precision (whole seconds).
struct DateTimeParts {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
DateTimeParts splitDays(double days);
double joinDays(const DateTimeParts& parts);
double joinDays(const QDate& date, int hour = 0, int minute = 0, int second = 0);

// Names in the session's date language.
struct DateLanguage {
    QStringList months;        // upper case, January first
    QStringList monthsShort;
    QStringList days;          // upper case, Sunday first
    QStringList daysShort;
    QString am;
    QString pm;
};
const DateLanguage& dateLanguage(const SessionState& state);

QString toCharDate(double days, const QString& format, const SessionState& state);

// A date format model parsed once (ORA-01821 for a model that is none); it does not depend
// on the session. Reports format thousands of rows with a handful of models, so callers keep
// the parsed one while its text stays the same.
struct DateFormat;
std::shared_ptr<const DateFormat> dateFormat(const QString& format);
// TO_CHAR(date, fmt) appended to `out` as UTF-8. The session's date language is looked at
// only when the model writes a name (MON, DAY, AM...).
void appendCharDate(std::string& out, double days, const DateFormat& format, const SessionState& state);
// TO_DATE, or TO_TIMESTAMP with `timestamp`: the model may then read a fraction of a second
// (FF, X), which is dropped (a DATE keeps whole seconds).
double toDate(const QString& text, const QString& format, const SessionState& state, bool timestamp = false);

double truncDate(double days, const QString& format);
double roundDate(double days, const QString& format);
double addMonths(double days, int months);
double lastDay(double days);
double monthsBetween(double a, double b);

}  // namespace platform::db::sqlite::oracle
