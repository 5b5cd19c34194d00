#include "platform/format/decimal.h"
#include "platform/format/format.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

// Readable QString values in failure messages.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using namespace platform::format;

namespace {

double days(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDate(1899, 12, 30).daysTo(QDate(y, mo, d)) + (h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

FormatSettings pointSettings()
{
    FormatSettings fs;
    fs.decimalSeparator = u'.';
    fs.thousandSeparator = u',';
    return fs;
}

struct FloatCase {
    const char* format;
    double value;
    const char* brazil;  // expected with ',' decimal and '.' thousands
    const char* point;   // expected with '.' decimal and ',' thousands
};

class FormatFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FormatFloatTest, MatchesPictureRules)
{
    const FloatCase& c = GetParam();
    const QString format = QString::fromUtf8(c.format);
    EXPECT_EQ(formatFloat(format, c.value, FormatSettings::brazil()), QString::fromUtf8(c.brazil))
        << "format " << c.format << " value " << c.value;
    EXPECT_EQ(formatFloat(format, c.value, pointSettings()), QString::fromUtf8(c.point))
        << "format " << c.format << " value " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FormatFloatTest,
    ::testing::Values(
        // sections, grouping and the explicit negative section
        FloatCase{"#,0.000;-#,0.000", -1234.5, "-1.234,500", "-1,234.500"},
        FloatCase{"#,0.000;-#,0.000", 1234.5, "1.234,500", "1,234.500"},
        FloatCase{"#,0.000;-#,0.000", 0, "0,000", "0.000"}, FloatCase{"#,0.000;-#,0.000", 0.25, "0,250", "0.250"},
        FloatCase{"#,0.000;-#,0.000", 1234567.0004, "1.234.567,000", "1,234,567.000"},
        FloatCase{"0.00;(0.00)", -5, "(5,00)", "(5.00)"}, FloatCase{"0.00;(0.00);'zero'", 0, "zero", "zero"},
        FloatCase{"0.00;(0.00);'zero'", -0.001, "zero", "zero"}, FloatCase{"0.0;;'nada'", -1.5, "-1,5", "-1.5"},
        FloatCase{"0.00", -0.001, "0,00", "0.00"},
        // literal text and grouping requested anywhere left of the point
        FloatCase{"Total:,0", 1234, "Total:1.234", "Total:1,234"}, FloatCase{"Total:,0", 0, "Total:0", "Total:0"},
        FloatCase{"Total:,0", 1234567, "Total:1.234.567", "Total:1,234,567"},
        FloatCase{"'R$ '#,##0.00", 1234.5, "R$ 1.234,50", "R$ 1,234.50"}, FloatCase{"\"#\"0", 5, "#5", "#5"},
        FloatCase{"00-000", 12345, "12-345", "12-345"}, FloatCase{"0 kg", -3, "-3 kg", "-3 kg"},
        // rounding in decimal, halves away from zero
        FloatCase{"0.00", 2.675, "2,68", "2.68"}, FloatCase{"0.00", -2.675, "-2,68", "-2.68"},
        FloatCase{"0.00", 1.005, "1,01", "1.01"}, FloatCase{"0", 2.5, "3", "3"}, FloatCase{"0", -2.5, "-3", "-3"},
        FloatCase{"0", 0.5, "1", "1"}, FloatCase{"0.000", 9.9996, "10,000", "10.000"},
        FloatCase{"#,##0.00", 999999.999, "1.000.000,00", "1,000,000.00"},
        // optional digits
        FloatCase{"000", 7, "007", "007"}, FloatCase{"0", 1234567, "1234567", "1234567"},
        FloatCase{"#,##0.00", 0.5, "0,50", "0.50"}, FloatCase{"#.##", 0.5, ",5", ".5"}, FloatCase{"0.##", 5, "5", "5"},
        FloatCase{"0.##", 5.1, "5,1", "5.1"}, FloatCase{"0.0#", 5.123, "5,12", "5.12"}, FloatCase{"#", 0, "", ""},
        // exponents
        FloatCase{"0.00E+00", 1234.5, "1,23E+03", "1.23E+03"}, FloatCase{"0.00E-00", 1234.5, "1,23E03", "1.23E03"},
        FloatCase{"0.00E-00", 0.00012345, "1,23E-04", "1.23E-04"}, FloatCase{"00.0e+0", 98765, "98,8e+3", "98.8e+3"},
        // general format
        FloatCase{"", 1234.5, "1234,5", "1234.5"}, FloatCase{"", 0.1 + 0.2, "0,3", "0.3"},
        FloatCase{"", -0.5, "-0,5", "-0.5"}, FloatCase{"", 1e20, "1E20", "1E20"},
        FloatCase{"", 1.5e-7, "1,5E-7", "1.5E-7"}, FloatCase{"#,0", 1.5e21, "1,5E21", "1.5E21"}));

TEST(FloatToStr, UsesFifteenSignificantDigits)
{
    EXPECT_EQ(floatToStr(1.0 / 3, FormatSettings::brazil()), u"0,333333333333333"_qs);
    EXPECT_EQ(floatToStr(123456789012345678.0, pointSettings()), u"1.23456789012346E17"_qs);
    EXPECT_EQ(floatToStr(0.00001, pointSettings()), u"0.00001"_qs);
    EXPECT_EQ(floatToStr(0, pointSettings()), u"0"_qs);
}

TEST(Decimal, ShortestDigitsDropBinaryNoiseButKeepRealDigits)
{
    DecimalDigits noisy = shortestDecimalDigits(0.1 + 0.2);
    EXPECT_EQ(noisy.digits, "3");
    EXPECT_EQ(noisy.pointPos, 0);

    DecimalDigits third = shortestDecimalDigits(1.0 / 3);
    EXPECT_EQ(third.digits, "3333333333333333");

    DecimalDigits big = shortestDecimalDigits(-123456789.125);
    EXPECT_TRUE(big.negative);
    EXPECT_EQ(big.integerPart(), "123456789");
    EXPECT_EQ(big.fractionPart(), "125");
}

TEST(Decimal, RoundingAndTruncationWorkOnTheDecimalDigits)
{
    struct Row {
        double value;
        int decimals;
        double rounded;
        double truncated;
    };
    const Row rows[] = {
        {2.675, 2, 2.68, 2.67}, {-2.675, 2, -2.68, -2.67}, {1234.5, -2, 1200, 1200}, {1250, -2, 1300, 1200},
        {0.004, 2, 0, 0},       {99.995, 2, 100, 99.99},   {-0.5, 0, -1, 0},
    };
    for (const Row& r : rows) {
        DecimalDigits a = shortestDecimalDigits(r.value);
        a.roundToDecimals(r.decimals);
        EXPECT_DOUBLE_EQ(a.toDouble(), r.rounded) << r.value << " round " << r.decimals;
        DecimalDigits b = shortestDecimalDigits(r.value);
        b.truncateToDecimals(r.decimals);
        EXPECT_DOUBLE_EQ(b.toDouble(), r.truncated) << r.value << " trunc " << r.decimals;
        if (b.isZero()) {
            EXPECT_FALSE(b.negative);
        }
    }
}

struct DateCase {
    const char* format;
    const char* expected;
};

class FormatDateTimeTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(FormatDateTimeTest, Brazil)
{
    const double when = days(2024, 3, 5, 14, 7, 9, 45);  // a Tuesday
    EXPECT_EQ(formatDateTime(QString::fromUtf8(GetParam().format), when, FormatSettings::brazil()),
              QString::fromUtf8(GetParam().expected))
        << GetParam().format;
}

INSTANTIATE_TEST_SUITE_P(Patterns, FormatDateTimeTest,
                         ::testing::Values(DateCase{"dd/mm/yyyy", "05/03/2024"}, DateCase{"d/m/yy", "5/3/24"},
                                           DateCase{"DD/MM/YYYY", "05/03/2024"}, DateCase{"yyyymmdd", "20240305"},
                                           DateCase{"hh:nn:ss", "14:07:09"}, DateCase{"hh:mm", "14:07"},
                                           DateCase{"h:n:s", "14:7:9"}, DateCase{"hh:nn:ss.zzz", "14:07:09.045"},
                                           DateCase{"z", "45"}, DateCase{"h:nn am/pm", "2:07 pm"},
                                           DateCase{"hh:nn AM/PM", "02:07 PM"}, DateCase{"h a/p", "2 p"},
                                           DateCase{"mm/yyyy", "03/2024"}, DateCase{"ddd, d mmm", "ter, 5 mar"},
                                           DateCase{"dddd, d 'de' mmmm 'de' yyyy", "terça-feira, 5 de março de 2024"},
                                           DateCase{"ddddd", "05/03/2024"}, DateCase{"c", "05/03/2024 14:07:09"},
                                           DateCase{"tt", "14:07:09"}, DateCase{"\"dia\" d", "dia 5"},
                                           DateCase{"x-d", "x-5"}));

TEST(FormatDateTime, SeparatorsAndNamesComeFromTheSettings)
{
    FormatSettings fs = pointSettings();
    fs.dateSeparator = u'-';
    fs.timeSeparator = u'.';
    const double when = days(2024, 3, 5, 9, 30);
    EXPECT_EQ(formatDateTime(u"dd/mm/yyyy hh:nn"_qs, when, fs), u"05-03-2024 09.30"_qs);
    EXPECT_EQ(formatDateTime(u"dddd mmmm ddd mmm"_qs, when, fs), u"Tuesday March Tue Mar"_qs);
    EXPECT_EQ(formatDateTime(u"h:nn ampm"_qs, days(2024, 3, 5, 0, 5), fs), u"12.05 AM"_qs);
}

TEST(FormatDateTime, MillisecondsRoundIntoTheNextDay)
{
    const double almostMidnight = days(2024, 12, 31) + 0.99999999999;
    EXPECT_EQ(formatDateTime(u"dd/mm/yyyy hh:nn:ss"_qs, almostMidnight, FormatSettings::brazil()),
              u"01/01/2025 00:00:00"_qs);
    EXPECT_EQ(formatDateTime(u"dd/mm/yyyy"_qs, 0, FormatSettings::brazil()), u"30/12/1899"_qs);
    EXPECT_EQ(formatDateTime(u"dd/mm/yyyy hh:nn"_qs, -1.25, FormatSettings::brazil()), u"29/12/1899 06:00"_qs);
}

TEST(DateToStr, ShortDateAndTimeWhenNotMidnight)
{
    const FormatSettings br = FormatSettings::brazil();
    EXPECT_EQ(dateToStr(days(2026, 1, 2, 10, 0), br), u"02/01/2026"_qs);
    EXPECT_EQ(dateTimeToStr(days(2026, 1, 2), br), u"02/01/2026"_qs);
    EXPECT_EQ(dateTimeToStr(days(2026, 1, 2, 10, 5, 1), br), u"02/01/2026 10:05:01"_qs);
    EXPECT_EQ(timeToStr(days(2026, 1, 2, 10, 5, 1), br), u"10:05:01"_qs);
}

TEST(ModuleSettings, DefaultsToDayMonthYearAndCanBeReplaced)
{
    const FormatSettings saved = moduleSettings();
    EXPECT_EQ(moduleSettings().shortDateFormat, u"dd/mm/yyyy"_qs);
    setModuleSettings(FormatSettings::brazil());
    EXPECT_EQ(formatFloat(u"0.0"_qs, 1.25), u"1,3"_qs);
    EXPECT_EQ(dateToStr(days(2026, 12, 15)), u"15/12/2026"_qs);
    EXPECT_DOUBLE_EQ(strToFloat(u"2,5"_qs), 2.5);
    setModuleSettings(saved);
}

// The module's settings by the machine's locale: its separators, the Brazilian ones where
// the machine names none, the short date always day first.
struct LocaleCase {
    const char* name;
    QLocale locale;
    const char* weight;  // 7582.043 as "#,0.000"
    const char* date;    // 05/03/2024 as the short date
};

class ModuleSettingsForTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(ModuleSettingsForTest, SeparatorsOfTheLocaleBrazilianWhereNoneIsNamed)
{
    const FormatSettings fs = moduleSettingsFor(GetParam().locale);
    EXPECT_EQ(formatFloat(u"#,0.000;-#,0.000"_qs, 7582.043, fs), QString::fromUtf8(GetParam().weight));
    EXPECT_EQ(fs.shortDateFormat, u"dd/mm/yyyy"_qs);
    EXPECT_EQ(dateToStr(days(2024, 3, 5), fs), QString::fromUtf8(GetParam().date));
    EXPECT_DOUBLE_EQ(strToFloat(QString::fromUtf8(GetParam().weight).remove(fs.thousandSeparator), fs), 7582.043);
}

INSTANTIATE_TEST_SUITE_P(
    Locales, ModuleSettingsForTest,
    ::testing::Values(LocaleCase{"c", QLocale::c(), "7.582,043", "05/03/2024"},
                      LocaleCase{"posix", QLocale(u"POSIX"_qs), "7.582,043", "05/03/2024"},
                      LocaleCase{"pt_BR", QLocale(QLocale::Portuguese, QLocale::Brazil), "7.582,043", "05/03/2024"},
                      LocaleCase{"en_US", QLocale(QLocale::English, QLocale::UnitedStates), "7,582.043", "05/03/2024"},
                      LocaleCase{"de_DE", QLocale(QLocale::German, QLocale::Germany), "7.582,043", "05.03.2024"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the program's own locale (the test's LC_ALL) gives, from the first use on and again
// after a change: the separators a user of that machine reads.
TEST(ModuleSettings, FollowTheLocaleTheProgramRunsUnder)
{
    const QByteArray lcAll = qgetenv("LC_ALL");
    const char* weight = lcAll == "en_US.UTF-8"                                         ? "7,582.043"
                         : lcAll == "pt_BR.UTF-8" || lcAll == "C.UTF-8" || lcAll == "C" ? "7.582,043"
                                                                                        : nullptr;
    ASSERT_TRUE(weight) << "no expectation for LC_ALL=" << lcAll.constData();
    EXPECT_EQ(formatFloat(u"#,0.000;-#,0.000"_qs, 7582.043), QString::fromUtf8(weight));
    EXPECT_EQ(dateToStr(days(2024, 3, 5)), u"05/03/2024"_qs);

    const FormatSettings saved = moduleSettings();
    setModuleSettings(pointSettings());
    useSystemModuleSettings();
    EXPECT_EQ(formatFloat(u"#,0.000;-#,0.000"_qs, 7582.043), QString::fromUtf8(weight));
    setModuleSettings(saved);
}

TEST(FromLocale, BrazilianLocaleGivesCommaDecimalsAndDayFirstDates)
{
    const FormatSettings fs = FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(fs.decimalSeparator, u',');
    EXPECT_EQ(fs.thousandSeparator, u'.');
    EXPECT_EQ(fs.shortDateFormat, u"dd/mm/yyyy"_qs);
    EXPECT_EQ(fs.dateSeparator, u'/');
    EXPECT_EQ(fs.shortMonthNames.value(1), u"fev"_qs);
    EXPECT_EQ(formatDateTime(u"hh:nn"_qs, days(2024, 1, 1, 17, 45), fs), u"17:45"_qs);

    const FormatSettings us = FormatSettings::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.decimalSeparator, u'.');
    EXPECT_EQ(us.thousandSeparator, u',');
    EXPECT_EQ(formatDateTime(us.shortDateFormat, days(2024, 3, 5), us), u"3/5/24"_qs);
}

struct ParseCase {
    const char* text;
    bool brazil;
    std::optional<double> expected;
};

class StrToFloatTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(StrToFloatTest, ParsesOnlyWellFormedNumbers)
{
    const ParseCase& c = GetParam();
    const FormatSettings fs = c.brazil ? FormatSettings::brazil() : pointSettings();
    const QString text = QString::fromUtf8(c.text);
    std::optional<double> got = tryStrToFloat(text, fs);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (c.expected) {
        EXPECT_DOUBLE_EQ(*got, *c.expected) << c.text;
        EXPECT_DOUBLE_EQ(strToFloat(text, fs), *c.expected);
    } else {
        EXPECT_THROW(strToFloat(text, fs), ConversionError) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToFloatTest,
                         ::testing::Values(ParseCase{"1,5", true, 1.5}, ParseCase{" -2,25 ", true, -2.25},
                                           ParseCase{",5", true, 0.5}, ParseCase{"5,", true, 5.0},
                                           ParseCase{"+7", true, 7.0}, ParseCase{"1e3", true, 1000.0},
                                           ParseCase{"2,5E-2", true, 0.025}, ParseCase{"1.5", true, std::nullopt},
                                           ParseCase{"1.234,5", true, std::nullopt},
                                           ParseCase{"abc", true, std::nullopt}, ParseCase{"", true, std::nullopt},
                                           ParseCase{"-", true, std::nullopt}, ParseCase{",", true, std::nullopt},
                                           ParseCase{"1e", true, std::nullopt}, ParseCase{"12 3", true, std::nullopt},
                                           ParseCase{"1.5", false, 1.5}, ParseCase{"1,5", false, std::nullopt},
                                           ParseCase{"  42  ", false, 42.0}));

TEST(StrToFloat, ErrorNamesTheText)
{
    try {
        strToFloat(u"abc"_qs, FormatSettings::brazil());
        FAIL() << "no exception";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), u"'abc' não é um valor de ponto flutuante válido"_qs);
    }
}

}  // namespace
