#include "platform/format/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include <locale.h>
#include <stdlib.h>

namespace platform::format {

namespace {

locale_t plainLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

void normalise(DecimalDigits& d)
{
    std::size_t first = d.digits.find_first_not_of('0');
    if (first == std::string::npos) {
        d.digits.clear();
        d.pointPos = 0;
        d.negative = false;
        return;
    }
    d.digits.erase(0, first);
    d.pointPos -= static_cast<int>(first);
    std::size_t last = d.digits.find_last_not_of('0');
    d.digits.erase(last + 1);
}

// Parses "d.ddde[+-]xx" or plain "ddd.ddd" text of a non-negative value.
DecimalDigits parseDecimalText(const char* text, const char* end, bool negative)
{
    DecimalDigits d;
    d.negative = negative;
    int pointPos = -1;
    int count = 0;
    const char* p = text;
    for (; p != end && *p != 'e' && *p != 'E'; ++p) {
        if (*p == '.') {
            pointPos = count;
        } else if (*p >= '0' && *p <= '9') {
            d.digits.push_back(*p);
            ++count;
        }
    }
    if (pointPos < 0)
        pointPos = count;
    int exponent = 0;
    if (p != end) {
        ++p;
        if (p != end && *p == '+')
            ++p;
        std::from_chars(p, end, exponent);
    }
    d.pointPos = pointPos + exponent;
    normalise(d);
    if (!d.digits.empty())
        d.negative = negative;
    return d;
}

void roundAt(DecimalDigits& d, int keep)
{
    // keep = number of leading digits that survive
    if (d.digits.empty() || keep >= static_cast<int>(d.digits.size()))
        return;
    if (keep < 0) {
        d.digits.clear();
        normalise(d);
        return;
    }
    bool up = d.digits[keep] >= '5';
    d.digits.erase(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.pointPos += 1;
        } else {
            d.digits[i] += 1;
        }
    }
    bool negative = d.negative;
    normalise(d);
    if (!d.digits.empty())
        d.negative = negative;
}

std::uint64_t orderedBits(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace

void DecimalDigits::roundToDecimals(int decimals) { roundAt(*this, pointPos + decimals); }

void DecimalDigits::roundToSignificant(int count) { roundAt(*this, count); }

void DecimalDigits::truncateToDecimals(int decimals)
{
    int keep = pointPos + decimals;
    if (digits.empty() || keep >= static_cast<int>(digits.size()))
        return;
    bool neg = negative;
    if (keep <= 0)
        digits.clear();
    else
        digits.erase(keep);
    normalise(*this);
    if (!digits.empty())
        negative = neg;
}

std::string DecimalDigits::integerPart() const
{
    if (pointPos <= 0)
        return {};
    std::string s = digits.substr(0, std::min<std::size_t>(digits.size(), pointPos));
    s.append(pointPos - s.size(), '0');
    return s;
}

std::string DecimalDigits::fractionPart() const
{
    if (static_cast<int>(digits.size()) <= pointPos)
        return {};
    if (pointPos >= 0)
        return digits.substr(pointPos);
    return std::string(-pointPos, '0') + digits;
}

double DecimalDigits::toDouble() const
{
    if (digits.empty())
        return 0.0;
    std::string text = (negative ? "-0." : "0.") + digits + "e" + std::to_string(pointPos);
    return parsePlainDouble(text.c_str());
}

double parsePlainDouble(const char* text) { return strtod_l(text, nullptr, plainLocale()); }

PlainNumbersScope::PlainNumbersScope() : previous_(uselocale(plainLocale())) {}

PlainNumbersScope::~PlainNumbersScope() { uselocale(static_cast<locale_t>(previous_)); }

DecimalDigits decimalDigits(double value, int significant)
{
    if (!std::isfinite(value) || value == 0.0)
        return {};
    if (significant < 1)
        significant = 1;
    if (significant > 17)
        significant = 17;
    const double magnitude = std::fabs(value);
    char buf[64];
    if (significant <= 15 && magnitude >= std::numeric_limits<double>::min()) {
        // The shortest digits that read back as the value, when there are no more of them
        // than asked for, are the value rounded to that many digits: the decimal grid of 15
        // digits is coarser than the normal doubles', so no other grid point is nearer.
        // Finding them is much cheaper than the exact rounding below.
        auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
        DecimalDigits d = parseDecimalText(buf, res.ptr, value < 0);
        if (static_cast<int>(d.digits.size()) <= significant)
            return d;
    }
    // Exact rounding of the binary value, as printf's "%.*e" does, without the C library's
    // locale (its decimal point would be the process locale's).
    auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, significant - 1);
    return parseDecimalText(buf, res.ptr, value < 0);
}

DecimalDigits shortestDecimalDigits(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return {};
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
    DecimalDigits shortest = parseDecimalText(buf, res.ptr, value < 0);
    if (shortest.digits.size() <= 15)
        return shortest;
    DecimalDigits fifteen = decimalDigits(value, 15);
    double back = fifteen.toDouble();
    std::uint64_t a = orderedBits(std::fabs(back));
    std::uint64_t b = orderedBits(std::fabs(value));
    std::uint64_t distance = a > b ? a - b : b - a;
    return distance <= 2 ? fifteen : shortest;
}

}  // namespace platform::format
