#include "platform/format/day_count.h"

#include <cmath>
#include <cstdint>

namespace platform::format {

namespace {

constexpr std::int64_t kMsecsPerDay = 86400000;
// About 2.7 billion years either way: far beyond any date, well within a 64-bit count.
constexpr double kMaxDays = 1e12;

bool readable(double days) { return std::isfinite(days) && std::fabs(days) <= kMaxDays; }

}  // namespace

double daysOf(const QDate& date)
{
    if (!date.isValid())
        return 0.0;
    return static_cast<double>(dayZero().daysTo(date));
}

double daysAt(const QDate& date, double dayFraction)
{
    const double day = daysOf(date);
    return day < 0 ? day - dayFraction : day + dayFraction;
}

double daysOf(const QDate& date, const QTime& time)
{
    return daysAt(date, time.isValid() ? static_cast<double>(time.msecsSinceStartOfDay()) / kMsecsPerDay : 0.0);
}

// A local reading the clock skipped (a midnight in Brazil's old daylight-saving springs)
// makes no valid QDateTime, but its date and time are still the reading.
double daysOf(const QDateTime& dateTime) { return daysOf(dateTime.date(), dateTime.time()); }

DayParts partsOf(double days, int resolutionMs)
{
    if (!readable(days))
        return {};
    const double whole = std::trunc(days);
    const double unitsPerDay = static_cast<double>(kMsecsPerDay / resolutionMs);
    std::int64_t ms = std::llround(std::fabs(days - whole) * unitsPerDay) * resolutionMs;
    QDate date = dayZero().addDays(static_cast<qint64>(whole));
    if (ms >= kMsecsPerDay) {  // rounded up to the next midnight
        ms -= kMsecsPerDay;
        date = date.addDays(1);
    }
    return {date, static_cast<int>(ms)};
}

QDate dateOf(double days)
{
    if (!readable(days))
        return {};
    return dayZero().addDays(static_cast<qint64>(std::trunc(days)));
}

QDateTime dateTimeOf(double days, Qt::TimeSpec spec)
{
    const DayParts p = partsOf(days);
    if (!p.date.isValid())
        return {};
    return QDateTime(p.date, QTime::fromMSecsSinceStartOfDay(p.msecs), spec);
}

}  // namespace platform::format
