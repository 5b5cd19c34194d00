// The formatting results checked against a table of what the earlier, printf-based
// implementation wrote (format_table.tsv: kind, picture, value as a hexadecimal float,
// text), and the decimal digits against the C library's exact "%.*e" rounding (the program
// runs again under named locales: a comma one would reach the C library's conversions).
#include "platform/format/decimal.h"
#include "platform/format/format.h"

#include <QFile>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using namespace platform::format;

namespace {

// Turns the table's value column back into the double it was written from. The three special
// spellings are matched exactly, sign included. Any other text is read as a hexadecimal float,
// which names a double bit for bit, so no decimal rounding can creep in between the table and the
// formatter.
double tableValue(const QByteArray& text)
{
    if (text == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (text == "inf")
        return std::numeric_limits<double>::infinity();
    if (text == "-inf")
        return -std::numeric_limits<double>::infinity();
    double v = 0;
    // from_chars ignores the C locale, so this parse gives the same value when the program runs
    // under a comma locale. In hex format it expects no "0x" in front of the digits.
    const auto res = std::from_chars(text.constData(), text.constData() + text.size(), v, std::chars_format::hex);
    EXPECT_EQ(res.ec, std::errc()) << text.constData();
    return v;
}

// Every row of the table formatted again; returns the rows read.
int checkTable()
{
    // The environment variable has to name the source root. If the file can't be opened, no row is
    // read and the caller's check on the row count fails as well.
    QFile file(qEnvironmentVariable("KORVO_SOURCE_DIR") + QStringLiteral("/tests/platform/format/format_table.tsv"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    const FormatSettings fs = FormatSettings::brazil();
    int rows = 0, wrong = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        const QList<QByteArray> cols = line.split('\t');
        // A malformed row fails the test but isn't counted in the rows returned.
        if (cols.size() != 4) {
            ADD_FAILURE() << "bad table row: " << line.constData();
            continue;
        }
        ++rows;
        const QString picture = QString::fromUtf8(cols[1]);
        const double value = tableValue(cols[2]);
        QString got;
        // "F" formats with the picture, "S" ignores the picture column, and any other kind is
        // taken as a date and time picture.
        if (cols[0] == "F")
            got = formatFloat(picture, value, fs);
        else if (cols[0] == "S")
            got = floatToStr(value, fs);
        else
            got = formatDateTime(picture, value, fs);
        // The counter goes up just for rows that differ, because && stops at an equal text. The
        // first 20 are printed, and the total is checked after the loop.
        if (got != QString::fromUtf8(cols[3]) && ++wrong <= 20)
            ADD_FAILURE() << cols[0].constData() << " '" << cols[1].constData() << "' " << cols[2].constData()
                          << ": expected '" << cols[3].constData() << "', got '" << got.toStdString() << "'";
    }
    EXPECT_EQ(wrong, 0) << "rows that differ from the table";
    return rows;
}

// The lower bound keeps an empty or cut-off table from passing with nothing compared.
TEST(FormatTable, SameTextsAsThePrintfImplementation) { EXPECT_GT(checkTable(), 10000); }

// The C library's exact rounding to `significant` digits, in the C locale's notation.
DecimalDigits printfDigits(double value, int significant)
{
    char buf[64];
    // The precision of %e counts the digits after the point, hence significant - 1. The sign is
    // left out here and set from the value itself below.
    std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(value));
    DecimalDigits d;
    const char* p = buf;
    // With one significant digit there is no point in the text, so point stays -1 and the digit
    // count stands in for it. Any character that isn't a digit counts as the point, a comma too.
    int point = -1, count = 0;
    for (; *p && *p != 'e'; ++p) {
        if (*p >= '0' && *p <= '9') {
            d.digits.push_back(*p);
            ++count;
        } else {
            point = count;
        }
    }
    // 1234.5 to 3 digits prints as "1.23e+03": digits "123", point after 1, exponent 3, so
    // pointPos is 4 and the number reads 1230.
    d.pointPos = (point < 0 ? count : point) + std::atoi(p + 1);
    // Trailing zeros go, so 1000 is just "1". Zero ends with no digits at all and is then never
    // negative, not even as -0.0.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    d.negative = value < 0 && !d.digits.empty();
    return d;
}

TEST(DecimalDigits, SameDigitsAsTheCLibraryRounding)
{
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    int wrong = 0;
    for (int i = 0; i < 200000; ++i) {
        double v;
        if (i % 4 == 0) {
            std::uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);  // any double at all
            // Random bits can also spell a NaN, an infinity or a zero. Those are skipped, as they
            // have no digits to compare.
            if (!std::isfinite(v) || v == 0)
                continue;
        } else if (i % 4 == 1) {
            v = double(rng() % 100000000) / 1000.0;  // weights with three decimals
        } else {
            v = mantissa(rng) * std::pow(10.0, exponent(rng));
        }
        if (rng() & 1)
            v = -v;
        // 17 significant digits are enough to tell any two doubles apart, so the longest case
        // leaves no room for an approximate result.
        for (int significant : {1, 3, 7, 14, 15, 16, 17}) {
            const DecimalDigits want = printfDigits(v, significant);
            const DecimalDigits got = decimalDigits(v, significant);
            if ((got.digits != want.digits || got.pointPos != want.pointPos || got.negative != want.negative)
                && ++wrong <= 20)
                ADD_FAILURE() << std::hexfloat << v << " to " << significant << " digits: expected " << want.digits
                              << "e" << want.pointPos << ", got " << got.digits << "e" << got.pointPos;
        }
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
