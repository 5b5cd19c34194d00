#pragma once
// Oracle's DATE semantics on day counts, for any runtime that emulates them. A date is a
// count of days since 30/12/1899 (platform/format/day_count.h), the fraction being the time
// of day, kept to whole seconds as Oracle's DATE keeps them. Here the count is linear on
// both sides of day zero: -1.25 is 28/12/1899 18:00, six hours before 29/12/1899, which is
// how the arithmetic of a statement (date - 1.25) reads it.
// Dates run from the year -4713 to 9999; a count beyond them raises ORA-01841. Errors are
// raised as OraError (errors.h).

#include "platform/db/oracle/errors.h"
#include "platform/db/oracle/nls.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace platform::db::oracle {

// A date-time broken down to Oracle's DATE precision (whole seconds, rounded).
struct DateTimeParts {
    QDate date;
    int hour = 0;
    int minute = 0;
    int second = 0;
};
DateTimeParts splitDays(double days);
double joinDays(const DateTimeParts& parts);
double joinDays(const QDate& date, int hour = 0, int minute = 0, int second = 0);

// Month and day names in the session's date language (NLS_DATE_LANGUAGE; American names
// unless it is Brazilian Portuguese).
struct DateLanguage {
    QStringList months;  // upper case, January first
    QStringList monthsShort;
    QStringList days;  // upper case, Sunday first
    QStringList daysShort;
    QString am;
    QString pm;
};
const DateLanguage& dateLanguage(const NlsSettings& nls);

// TO_CHAR(date, fmt) with Oracle's date format models (DD MM YYYY YY RR MON MONTH DY DAY
// HH HH12 HH24 MI SS AM PM D DDD J Q WW IW..., quoted text, punctuation, FM, FX, TH and SP
// suffixes); ORA-01821 for a model that is none.
QString toCharDate(double days, const QString& format, const NlsSettings& nls);

// A date format model parsed once (ORA-01821 for a model that is none); it does not depend
// on the session. Reports format thousands of rows with a handful of models, so callers keep
// the parsed one while its text stays the same.
struct DateFormat;
std::shared_ptr<const DateFormat> dateFormat(const QString& format);
// TO_CHAR(date, fmt) appended to `out` as UTF-8. The session's date language is looked at
// only when the model writes a name (MON, DAY, AM...).
void appendCharDate(std::string& out, double days, const DateFormat& format, const NlsSettings& nls);
// TO_DATE, or TO_TIMESTAMP with `timestamp`: the model may then read a fraction of a second
// (FF, X), which is dropped (a DATE keeps whole seconds). Errors as Oracle's reader raises
// them (ORA-01843, ORA-01858, ORA-01861, ORA-01830...).
double toDate(const QString& text, const QString& format, const NlsSettings& nls, bool timestamp = false);

// TRUNC / ROUND(date, unit) by every unit model (DD, MM, YYYY, Q, IW, WW, W, DAY, CC, HH,
// MI...); ORA-01821 for one that is none.
double truncDate(double days, const QString& format);
double roundDate(double days, const QString& format);
// ADD_MONTHS, LAST_DAY, MONTHS_BETWEEN as Oracle defines them at the ends of months.
double addMonths(double days, int months);
double lastDay(double days);
double monthsBetween(double a, double b);

// NEXT_DAY's day name read in the session's date language: its full name or its
// abbreviation, anything after the abbreviation ignored. 0 for Sunday to 6; ORA-01846 for
// a name that is none.
int weekdayNamed(const QString& name, const NlsSettings& nls);
// NEXT_DAY: the first day after `days` that falls on `weekday` (0 Sunday), at its time.
double nextDay(double days, int weekday);

}  // namespace platform::db::oracle
