#pragma once
// Decimal view of a binary double, so that rounding and printing happen on the digits
// a person reads (2.675 rounds to 2.68) instead of on the binary approximation.

#include <string>

namespace platform::format {

// value = (negative ? -1 : 1) * 0.D1D2D3... * 10^pointPos
// digits has no leading and no trailing zeros; it is empty for zero.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int pointPos = 0;

    bool isZero() const { return digits.empty(); }
    // Rounds half away from zero so that at most `decimals` digits follow the point
    // (a negative count rounds to tens, hundreds...).
    void roundToDecimals(int decimals);
    // Rounds half away from zero to at most `count` significant digits.
    void roundToSignificant(int count);
    // Drops the digits after the point (towards zero).
    void truncateToDecimals(int decimals);
    // Integer part as text ("" when the value is below 1) and fraction digits.
    std::string integerPart() const;
    std::string fractionPart() const;
    double toDouble() const;
};

// The value rounded to `significant` decimal digits (the classic 15-digit view of a double).
DecimalDigits decimalDigits(double value, int significant = 15);

// The shortest digits that read back as the same double, except that a value one or two
// units in the last place away from a 15-digit decimal (the noise that 0.1 + 0.2 leaves)
// reads as that decimal.
DecimalDigits shortestDecimalDigits(double value);

// strtod with '.' as the point whatever the C library's locale: the host may run under a
// locale whose decimal mark is ',' (Qt applies the environment's at start-up).
double parsePlainDouble(const char* text);

// While alive, the calling thread's C library reads and prints numbers with '.', for a
// library of others that formats with printf; the process's locale stays the host's.
class PlainNumbersScope {
public:
    PlainNumbersScope();
    ~PlainNumbersScope();
    PlainNumbersScope(const PlainNumbersScope&) = delete;
    PlainNumbersScope& operator=(const PlainNumbersScope&) = delete;

private:
    void* previous_;
};

}  // namespace platform::format
