// Day counts since 30/12/1899 and Qt dates, both ways: across centuries and leap rules,
// before day zero (whole days back, the fraction forward in the day), around midnight, and
// on the days a clock moves for daylight saving (the suite runs this program once more in
// São Paulo's time zone, which kept daylight saving until 2019).

#include "platform/format/day_count.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace platform::format;

namespace {

constexpr double kMs = 1.0 / 86400000.0;

struct Case {
    const char* name;
    QDate date;
    QTime time;
    double days;
};

const Case kCases[] = {
    {"day_zero", QDate(1899, 12, 30), QTime(0, 0), 0.0},
    {"first_of_1900", QDate(1900, 1, 1), QTime(0, 0), 2.0},
    {"1900_is_no_leap_year", QDate(1900, 3, 1), QTime(0, 0), 61.0},
    {"2000_is_a_leap_year", QDate(2000, 2, 29), QTime(0, 0), 36585.0},
    {"2100_is_no_leap_year", QDate(2100, 3, 1), QTime(0, 0), 73110.0},
    {"last_day_of_9999", QDate(9999, 12, 31), QTime(0, 0), 2958465.0},
    {"leap_day_noon", QDate(2024, 2, 29), QTime(12, 0), 45351.5},
    {"quarter_to_midnight", QDate(2024, 1, 15), QTime(18, 0), 45306.75},
    {"last_millisecond_of_a_day", QDate(2024, 1, 15), QTime(23, 59, 59, 999), 45306.0 + 86399999 * kMs},
    {"first_millisecond_of_a_day", QDate(2024, 1, 16), QTime(0, 0, 0, 1), 45307.0 + kMs},
    {"day_zero_at_six", QDate(1899, 12, 30), QTime(6, 0), 0.25},
    {"day_before_zero_at_six", QDate(1899, 12, 29), QTime(6, 0), -1.25},
    {"day_before_zero_last_millisecond", QDate(1899, 12, 29), QTime(23, 59, 59, 999), -1.0 - 86399999 * kMs},
    {"1800_is_no_leap_year", QDate(1800, 2, 28), QTime(12, 0), -36464.5},
    {"seventeenth_century", QDate(1600, 1, 1), QTime(0, 0), -109571.0},
    {"year_one", QDate(1, 1, 1), QTime(18, 0), -693593.75},
};

class DayCountCase : public ::testing::TestWithParam<Case> {};

TEST_P(DayCountCase, ConvertsBothWays)
{
    const Case& c = GetParam();
    EXPECT_DOUBLE_EQ(daysOf(c.date, c.time), c.days);
    EXPECT_DOUBLE_EQ(daysOf(QDateTime(c.date, c.time)), c.days);
    EXPECT_DOUBLE_EQ(daysOf(QDateTime(c.date, c.time, Qt::UTC)), c.days);
    if (c.time == QTime(0, 0)) {
        EXPECT_EQ(daysOf(c.date), c.days);
    }
    const DayParts p = partsOf(c.days);
    EXPECT_EQ(p.date, c.date);
    EXPECT_EQ(p.msecs, c.time.msecsSinceStartOfDay());
    EXPECT_EQ(dateOf(c.days), c.date);
    EXPECT_EQ(dateTimeOf(c.days), QDateTime(c.date, c.time));
    EXPECT_EQ(dateTimeOf(c.days, Qt::UTC), QDateTime(c.date, c.time, Qt::UTC));
}

INSTANTIATE_TEST_SUITE_P(DayCount, DayCountCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DayCount, TimesOfDayRoundToTheMillisecondAndIntoTheNextDay)
{
    struct Rounding {
        const char* name;
        double days;
        int resolutionMs;
        QDate date;
        int msecs;
    };
    const Rounding cases[] = {
        {"under half a millisecond before midnight", 45306.0 + 86399999.6 * kMs, 1, QDate(2024, 1, 16), 0},
        {"under half a millisecond after midnight", 45307.0 + 0.4 * kMs, 1, QDate(2024, 1, 16), 0},
        {"over half a millisecond rounds up", 45307.0 + 1.6 * kMs, 1, QDate(2024, 1, 16), 2},
        // Before day zero the next midnight is the later day, not the earlier.
        {"before day zero, just before midnight", -1.0 - 86399999.6 * kMs, 1, QDate(1899, 12, 30), 0},
        {"before day zero, just before midnight, a century back", -36524.0 - 86399999.6 * kMs, 1, QDate(1799, 12, 31),
         0},
        {"whole seconds", 45306.0 + 59400 * kMs, 1000, QDate(2024, 1, 15), 59000},
        {"whole seconds round up", 45306.0 + 59600 * kMs, 1000, QDate(2024, 1, 15), 60000},
        {"whole seconds into the next day", 45306.0 + 86399500 * kMs, 1000, QDate(2024, 1, 16), 0},
    };
    for (const Rounding& c : cases) {
        SCOPED_TRACE(c.name);
        const DayParts p = partsOf(c.days, c.resolutionMs);
        EXPECT_EQ(p.date, c.date);
        EXPECT_EQ(p.msecs, c.msecs);
    }
    // The date of a count is its whole days, however close the time is to midnight.
    EXPECT_EQ(dateOf(45306.0 + 86399999.6 * kMs), QDate(2024, 1, 15));
    EXPECT_EQ(dateOf(-0.5), QDate(1899, 12, 30));
    EXPECT_EQ(dateOf(-1.5), QDate(1899, 12, 29));
}

TEST(DayCount, CountsThatAreNoDateReadAsNone)
{
    for (double days : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity(), 1e300, -1e300}) {
        SCOPED_TRACE(days);
        EXPECT_FALSE(partsOf(days).date.isValid());
        EXPECT_FALSE(dateOf(days).isValid());
        EXPECT_FALSE(dateTimeOf(days).isValid());
    }
    EXPECT_EQ(daysOf(QDate()), 0.0);
    EXPECT_EQ(daysOf(QDateTime()), 0.0);
    EXPECT_EQ(daysOf(QDate(2024, 1, 15), QTime()), 45306.0);
}

// A server's time of day finer than Qt's milliseconds keeps its digits.
TEST(DayCount, FractionsOfADayFinerThanAMillisecond)
{
    const double micro = 1e-6 / 86400;
    EXPECT_DOUBLE_EQ(daysAt(QDate(2024, 1, 15), 0.5 + 250 * micro), 45306.5 + 250 * micro);
    EXPECT_DOUBLE_EQ(daysAt(QDate(1899, 12, 29), 0.25 + 250 * micro), -1.25 - 250 * micro);
    EXPECT_EQ(partsOf(45306.5 + 250 * micro).msecs, 43200000);
}

// A date-time is its wall-clock reading: the zone it is in does not move it, and a day on
// which the clock moves still counts 24 hours.
TEST(DayCount, DaylightSavingDaysCountTheirWallClock)
{
    const QTimeZone saoPaulo("America/Sao_Paulo");
    ASSERT_TRUE(saoPaulo.isValid()) << "tzdata";
    // 04/11/2018 began at 01:00 (midnight was skipped); 16/02/2019 had 23:00-24:00 twice.
    const QDate forward(2018, 11, 4), back(2019, 2, 16);
    EXPECT_DOUBLE_EQ(daysOf(QDateTime(forward, QTime(12, 0), saoPaulo)), daysOf(forward) + 0.5);
    EXPECT_DOUBLE_EQ(daysOf(QDateTime(back, QTime(22, 30), saoPaulo)), daysOf(back) + 22.5 / 24);
    EXPECT_DOUBLE_EQ(daysOf(QDateTime(forward.addDays(1), QTime(12, 0), saoPaulo))
                         - daysOf(QDateTime(forward, QTime(12, 0), saoPaulo)),
                     1.0);

    // In local time (São Paulo's in the suite's second run) every reading of those days
    // counts as read and comes back as it was, but for the hour the clock skipped, which
    // has no local date-time to come back to.
    for (const QDate& day : {forward, back, QDate(2024, 3, 31), QDate(2024, 10, 27)}) {
        for (int minutes = 0; minutes < 24 * 60; minutes += 30) {
            const QDateTime local(day, QTime(minutes / 60, minutes % 60));
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(day.toString(Qt::ISODate)).arg(minutes).toStdString());
            // A reading in the skipped hour is no valid local date-time, but still a reading.
            const double days = daysOf(local);
            EXPECT_DOUBLE_EQ(days, daysOf(day) + minutes / 1440.0);
            if (!local.isValid())
                continue;
            const QDateTime back = dateTimeOf(days);
            EXPECT_EQ(back.date(), day);
            EXPECT_EQ(back.time(), local.time());
        }
    }
}

}  // namespace
