#pragma once
// The module's date-time: a count of days since 30/12/1899, the fraction being the time of
// day. Before that day the whole days count back while the fraction still counts forward
// within the day: -1.25 is 29/12/1899 06:00 (and -0.25, like 0.25, is 30/12/1899 06:00).
// A date-time is a wall-clock reading, never an instant: no time zone is applied either
// way, so the day a clock moves for daylight saving counts 24 hours like any other.
//
// Every conversion between day counts and Qt dates goes through here.

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace platform::format {

// 30/12/1899, day 0 (inline: the Oracle runtime reads it for every date it writes).
constexpr QDate dayZero() { return QDate::fromJulianDay(2415019); }

// The day count of a date (0 for an invalid one), of a date at a time of day, and of a
// date-time's wall-clock reading (0 for one without a date; a local reading in the hour a
// clock skipped counts as read).
double daysOf(const QDate& date);
double daysOf(const QDate& date, const QTime& time);
double daysOf(const QDateTime& dateTime);
// The day count of a date at a fraction of its day (0 <= fraction < 1), for times of day
// finer than a millisecond (a server's microseconds).
double daysAt(const QDate& date, double dayFraction);

// A day count read back as its date and its time of day in milliseconds, rounded to
// `resolutionMs` (1, or 1000 for whole seconds); a time that rounds up to midnight is the
// start of the next day. The date is invalid for a count that is not finite or lies
// beyond any calendar.
struct DayParts {
    QDate date;
    int msecs = 0;
};
DayParts partsOf(double days, int resolutionMs = 1);

// The date of a day count's whole days, its time of day left out (not rounded).
QDate dateOf(double days);

// The date-time of a day count (partsOf), in local time unless another spec is asked for
// (a UTC one needs no time-zone look-up, for callers that only read its fields). Invalid
// where partsOf's date is.
QDateTime dateTimeOf(double days, Qt::TimeSpec spec = Qt::LocalTime);

}  // namespace platform::format
