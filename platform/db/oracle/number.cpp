// Oracle's number conversions and arithmetic: implicit text, TO_CHAR number format models,
// TO_NUMBER, ROUND and TRUNC, MOD and REMAINDER, all computed on the decimal digits of the value.

#include "platform/db/oracle/number.h"

#include "platform/format/decimal.h"

#include <QByteArray>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace platform::db::oracle {

using platform::format::DecimalDigits;
using platform::format::shortestDecimalDigits;

// Pads the code to five digits, so 1722 becomes "ORA-01722". The text goes in last, so a percent
// mark inside it is not taken for a placeholder.
void raise(int code, const QString& text)
{
    throw OraError{QStringLiteral("ORA-%1: %2").arg(code, 5, 10, QChar(u'0')).arg(text)};
}

void raiseInvalidNumber() { raise(1722, QStringLiteral("número inválido")); }

void raiseNumericOverflow() { raise(1426, QStringLiteral("estouro numérico")); }

void raiseDivisorIsZero() { raise(1476, QStringLiteral("o divisor é igual a zero")); }

// The argument is written by numberText, which itself raises ORA-01426 for NaN or infinity, so
// such a value ends in that error instead of ORA-01428.
void raiseOutOfRange(double argument)
{
    raise(1428, QStringLiteral("o argumento '%1' está fora da faixa").arg(numberText(argument)));
}

// The size is checked first because the setting may be empty; indexing it then would read past the
// end.
QChar decimalChar(const NlsSettings& s)
{
    return s.nlsNumericCharacters.size() >= 1 ? s.nlsNumericCharacters[0] : QChar(u'.');
}

// Needs a second character: a setting of one character still supplies the decimal character, while
// the group falls back to a comma.
QChar groupChar(const NlsSettings& s)
{
    return s.nlsNumericCharacters.size() >= 2 ? s.nlsNumericCharacters[1] : QChar(u',');
}

namespace {

[[noreturn]] void raiseBadNumberFormat() { raise(1481, QStringLiteral("modelo de formato de número inválido")); }

QString latin(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

// Writes the magnitude only: the sign is the caller's, and so is swapping the point for another
// decimal character. The exponent is pointPos - 1 because pointPos counts the digits before the
// point: 1234 has pointPos 4 and gives "1.234E+03".
QString scientific(const DecimalDigits& d, int fractionDigits, bool padFraction)
{
    // d.ddd E+xx
    std::string digits = d.digits.empty() ? std::string("0") : d.digits;
    // One digit stands before the point, hence the + 1: digits "12" with four fraction digits
    // become "12000" and print as 1.2000.
    if (padFraction && static_cast<int>(digits.size()) < fractionDigits + 1)
        digits.append(fractionDigits + 1 - digits.size(), '0');
    int exponent = d.isZero() ? 0 : d.pointPos - 1;
    QString out = QString(QChar::fromLatin1(digits[0]));
    if (digits.size() > 1)
        out += u'.' + latin(digits.substr(1));
    out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    // At least two exponent digits; a three-digit exponent such as 100 simply widens the text.
    out += QStringLiteral("%1").arg(std::abs(exponent), 2, 10, QChar(u'0'));
    return out;
}

// Greedy subtraction, which works because the table runs from high to low with the subtractive
// pairs in their places: 1994 takes M, CM, XC, IV and gives "MCMXCIV". Zero or less gives an empty
// text, so formatSpecial checks the range first.
QString roman(int n)
{
    static const struct {
        int value;
        const char* text;
    } table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                 {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString out;
    for (const auto& row : table)
        while (n >= row.value) {
            out += QLatin1StringView(row.text);
            n -= row.value;
        }
    return out;
}

}  // namespace

// A parsed number format model.
struct NumberModel {
    bool fillMode = false;   // FM
    bool blankZero = false;  // B
    enum class Sign { Auto, LeadingS, TrailingS, TrailingMI, Brackets } sign = Sign::Auto;
    // Fixed when the model is parsed, which is why the session's currency is part of the cache key
    // in numberFormat.
    QString currency;  // $ or L, printed just before the digits
    bool hasCurrency = false;
    // Integer part, left to right: '9', '0', or a group separator character.
    QString integer;
    bool hasDecimal = false;
    // Also settled at parsing: a literal point for '.', the session's character for D.
    QChar decimal;
    QString fraction;       // '9' and '0'
    // These digits are stored in the integer part too, so "99V99" has four integer slots and a
    // shift of 2.
    int shift = 0;          // V: digits after it multiply by 10^shift
    bool exponent = false;  // EEEE
    enum class Special { None, Roman, RomanLower, Hex, HexLower, Text } special = Special::None;
    // Counts the X positions plus any zeros written before them.
    int hexWidth = 0;
    bool hexZeroPad = false;
    // Lets appendCharNumber take its short path, which treats the whole integer text as digit
    // slots.
    bool digitsOnly = false;  // nothing but '9' and '0' ("0000", "999999")

    // Counts digit slots only; group separators share the same text and are skipped, so "9,999"
    // has four slots and a size of five.
    int integerDigits() const
    {
        int n = 0;
        for (QChar c : integer)
            if (c == u'9' || c == u'0')
                ++n;
        return n;
    }
};

namespace {

NumberModel parseModelUncached(const QString& format, const NlsSettings& state);

// Reads the model from left to right, one element per turn, and raises ORA-01481 on anything
// unknown or out of place. Elements are matched on the upper-cased copy, while the original text
// is looked at where its case decides the case of the output (RN and X).
NumberModel parseModelUncached(const QString& format, const NlsSettings& state)
{
    NumberModel m;
    const QString f = format;
    const QString upper = f.toUpper();
    int i = 0;
    const int n = f.size();
    auto at = [&](const char* what) { return QStringView(upper).mid(i).startsWith(QLatin1StringView(what)); };

    bool seenDigit = false;
    bool afterDecimal = false;
    bool afterV = false;
    while (i < n) {
        if (at("FM")) {
            m.fillMode = true;
            i += 2;
        } else if (at("TM")) {
            m.special = NumberModel::Special::Text;
            i += 2;
            if (i < n && (upper[i] == u'9' || upper[i] == u'E'))
                ++i;
        } else if (at("RN")) {
            // The case of the first letter decides: "rn" and "rN" give lower case, "RN" and "Rn"
            // upper case.
            m.special = f[i] == u'r' ? NumberModel::Special::RomanLower : NumberModel::Special::Roman;
            i += 2;
        } else if (at("EEEE")) {
            if (!seenDigit || m.exponent)
                raiseBadNumberFormat();
            m.exponent = true;
            i += 4;
        } else if (at("MI")) {
            // MI must be the last element and the model's only sign element; PR follows the same
            // rule.
            if (m.sign != NumberModel::Sign::Auto || i + 2 != n)
                raiseBadNumberFormat();
            m.sign = NumberModel::Sign::TrailingMI;
            i += 2;
        } else if (at("PR")) {
            if (m.sign != NumberModel::Sign::Auto || i + 2 != n)
                raiseBadNumberFormat();
            m.sign = NumberModel::Sign::Brackets;
            i += 2;
        } else if (upper[i] == u'S') {
            if (m.sign != NumberModel::Sign::Auto)
                raiseBadNumberFormat();
            // Before any digit or currency, S is a leading sign; otherwise it has to close the
            // model. "$S99" fails on both counts.
            if (!seenDigit && !m.hasCurrency)
                m.sign = NumberModel::Sign::LeadingS;
            else if (i + 1 == n)
                m.sign = NumberModel::Sign::TrailingS;
            else
                raiseBadNumberFormat();
            ++i;
        } else if (upper[i] == u'B') {
            m.blankZero = true;
            ++i;
        } else if (upper[i] == u'$' || upper[i] == u'L') {
            // Only one currency element is allowed, and its place is not kept: "99$" prints like
            // "$99".
            if (m.hasCurrency)
                raiseBadNumberFormat();
            m.hasCurrency = true;
            m.currency = upper[i] == u'$' ? QStringLiteral("$") : state.nlsCurrency;
            ++i;
        } else if (upper[i] == u'X') {
            if (m.special != NumberModel::Special::Hex && m.special != NumberModel::Special::HexLower) {
                // Leading zeros before the X positions pad the hexadecimal digits.
                if (m.hasDecimal || afterV || m.integer.contains(u'9') || m.integer.contains(u',')
                    || m.integer.contains(groupChar(state)))
                    raiseBadNumberFormat();
                // Zeros read so far were collected as integer digits and now become hexadecimal
                // positions: for "00XX" the width starts at 2 and ends at 4, with zero padding on.
                m.hexZeroPad = !m.integer.isEmpty();
                m.hexWidth = static_cast<int>(m.integer.size());
                m.integer.clear();
            }
            m.special = f[i] == u'x' ? NumberModel::Special::HexLower : NumberModel::Special::Hex;
            ++m.hexWidth;
            ++i;
        } else if (upper[i] == u'9' || upper[i] == u'0') {
            if (m.special == NumberModel::Special::Hex || m.special == NumberModel::Special::HexLower) {
                if (upper[i] != u'0' || m.hexWidth != 0)
                    raiseBadNumberFormat();
                m.hexZeroPad = true;
                ++m.hexWidth;
            } else if (afterV) {
                // A digit after V does two jobs: it raises the power of ten and adds a slot for
                // the extra digit that the multiplication brings into the integer part.
                ++m.shift;
                m.integer += upper[i];
            } else if (afterDecimal) {
                m.fraction += upper[i];
            } else {
                m.integer += upper[i];
            }
            seenDigit = true;
            ++i;
        } else if (upper[i] == u',' || upper[i] == u'G') {
            // A separator needs a digit before it and belongs to the integer part, so it is
            // refused after the decimal character or V.
            if (!seenDigit || afterDecimal || afterV)
                raiseBadNumberFormat();
            // A comma stays a comma whatever the session says; G takes the session's group
            // character.
            m.integer += upper[i] == u',' ? QChar(u',') : groupChar(state);
            ++i;
        } else if (upper[i] == u'.' || upper[i] == u'D') {
            if (afterDecimal || afterV)
                raiseBadNumberFormat();
            afterDecimal = true;
            m.hasDecimal = true;
            m.decimal = upper[i] == u'.' ? QChar(u'.') : decimalChar(state);
            ++i;
        } else if (upper[i] == u'V') {
            // V and a decimal character exclude each other, whichever comes first.
            if (afterDecimal || afterV)
                raiseBadNumberFormat();
            afterV = true;
            ++i;
        } else {
            raiseBadNumberFormat();
        }
    }
    // TM and RN describe the whole output themselves, so digit slots or a decimal character beside
    // them are an error. Hexadecimal models are let through because their X branch does its own
    // checks.
    if (m.special != NumberModel::Special::None && (!m.integer.isEmpty() || m.hasDecimal)
        && m.special != NumberModel::Special::Hex && m.special != NumberModel::Special::HexLower)
        raiseBadNumberFormat();
    // Every element that changes the output beyond blanks, zeros, sign and digits rules the short
    // path out. afterV is tested apart from the shift because a V with no digits after it leaves
    // the shift at 0.
    m.digitsOnly = m.special == NumberModel::Special::None && !m.exponent && m.shift == 0 && !m.hasDecimal
                   && !m.hasCurrency && m.sign == NumberModel::Sign::Auto && !m.blankZero && !m.fillMode
                   && !m.integer.isEmpty() && !afterV;
    // Group separators sit in the integer text as well, so each character is checked.
    for (QChar c : m.integer)
        m.digitsOnly = m.digitsOnly && (c == u'9' || c == u'0');
    return m;
}

QString hashes(int width) { return QString(width, u'#'); }

// FM strips the padding on both sides, including the blank kept for the sign of a positive number.
QString applyFill(const QString& s, bool fillMode) { return fillMode ? s.trimmed() : s; }

// Formats the models that have no digit slots of their own. The caller has already refused NaN and
// infinity, which the integer casts below could not take.
QString formatSpecial(double value, const NumberModel& m)
{
    switch (m.special) {
    case NumberModel::Special::Text: return numberText(value);
    case NumberModel::Special::Roman:
    case NumberModel::Special::RomanLower: {
        // Rounded before the range check, so 3999.4 still prints as 3999.
        double r = roundNumber(value, 0);
        // Fifteen columns fit the longest numeral in the range, 3888 or "MMMDCCCLXXXVIII"; the
        // overflow marks fill the same width.
        if (r < 1 || r > 3999)
            return hashes(15);
        QString text = roman(static_cast<int>(r));
        if (m.special == NumberModel::Special::RomanLower)
            text = text.toLower();
        return m.fillMode ? text : text.rightJustified(15, u' ');
    }
    case NumberModel::Special::Hex:
    case NumberModel::Special::HexLower: {
        // One column more than the hexadecimal positions, left blank where a sign would stand: 255
        // under "XXXX" is "FF" after three blanks.
        const int width = m.hexWidth + 1;
        double r = roundNumber(value, 0);
        // The bound is 2^64; at or beyond it the cast to a 64-bit unsigned integer would be
        // undefined.
        if (r < 0 || r >= 18446744073709551616.0)
            return hashes(width);
        QString text = QString::number(static_cast<qulonglong>(r), 16);
        if (m.special == NumberModel::Special::Hex)
            text = text.toUpper();
        if (text.size() > m.hexWidth)
            return hashes(width);
        if (m.hexZeroPad)
            text = text.rightJustified(m.hexWidth, u'0');
        return m.fillMode ? text : text.rightJustified(width, u' ');
    }
    case NumberModel::Special::None: break;
    }
    return {};
}

}  // namespace

// Builds the text from the shortest decimal digits that identify the double, so 0.1 does not show
// its binary tail. NaN and infinity have no such digits and raise ORA-01426.
QString numberText(double value, QChar decimal)
{
    if (!std::isfinite(value))
        raiseNumericOverflow();
    DecimalDigits d = shortestDecimalDigits(value);
    // Returns before the sign is looked at, so negative zero prints as "0".
    if (d.isZero())
        return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    std::string ip = d.integerPart();
    std::string fp = d.fractionPart();
    // Up to 39 digits, both sides of the point together, are written out: 1e38 has 39 and stays
    // plain, 1e39 has 40 and becomes "1E+39".
    if (static_cast<int>(ip.size() + fp.size()) + 1 > 40) {
        // Too long for the plain form: mantissa and exponent, as the server prints it.
        QString sci = scientific(d, 0, false);
        // scientific writes a point; the exponent contains none, so only the mantissa is touched.
        if (decimal != u'.')
            sci.replace(u'.', decimal);
        return out + sci;
    }
    out += latin(ip);
    if (!fp.empty())
        out += decimal + latin(fp);
    return out;
}

// The model depends on the session's separators and currency too.
std::shared_ptr<const NumberModel> numberFormat(const QString& format, const NlsSettings& state)
{
    // One cache per thread, so no lock is needed. Callers hold a shared pointer, so a model in use
    // outlives the clearing of the cache.
    thread_local QHash<QString, std::shared_ptr<const NumberModel>> cache;
    // The NUL characters keep the parts apart, so that the end of one cannot be read as the start
    // of the next.
    const QString key = format + QChar(0) + state.nlsNumericCharacters + QChar(0) + state.nlsCurrency;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    auto model = std::make_shared<const NumberModel>(parseModelUncached(format, state));  // throws before caching
    // A plain bound on growth: past 256 entries everything is dropped and models are parsed again
    // when next asked for.
    if (cache.size() > 256)
        cache.clear();
    cache.insert(key, model);
    return model;
}

QString toCharNumber(double value, const QString& format, const NlsSettings& state)
{
    if (!std::isfinite(value))
        raiseNumericOverflow();
    return toCharNumber(value, *numberFormat(format, state));
}

// Rounds first, then lays the digits into the model's slots, and adds sign and currency last.
// 1234.5 under "9,999.00" becomes 1234.50, fills four slots around the comma and comes out as "
// 1,234.50", nine columns wide.
QString toCharNumber(double value, const NumberModel& m)
{
    if (!std::isfinite(value))
        raiseNumericOverflow();
    if (m.special != NumberModel::Special::None)
        return formatSpecial(value, m);

    DecimalDigits d = shortestDecimalDigits(value);
    const int fractionDigits = static_cast<int>(m.fraction.size());
    const int digitSlots = m.integerDigits();

    QString body;  // digits, separators and decimal point, without sign and currency
    if (m.exponent) {
        // One digit before the point plus the model's fraction: 12345 under "9.99EEEE" keeps three
        // digits and gives 1.23E+04.
        d.roundToSignificant(1 + fractionDigits);
        body = scientific(d, fractionDigits, true);
        // A fraction written with the model's decimal character.
        if (m.hasDecimal)
            body.replace(1, 1, m.decimal);
        // A sign, a digit, the fraction with its point, and five columns for the exponent. "E+04"
        // needs four of them; the fifth keeps columns aligned when the exponent has three digits.
        int width = 1 + 1 + (fractionDigits > 0 ? 1 + fractionDigits : 0) + 5;
        if (m.hasCurrency)
            width += static_cast<int>(m.currency.size());
        bool negative = d.negative;
        QString core = (m.hasCurrency ? m.currency : QString()) + body;
        QString signed_ = (negative ? QStringLiteral("-") : QStringLiteral(" ")) + core;
        if (m.sign == NumberModel::Sign::LeadingS)
            signed_ = (negative ? u'-' : u'+') + core;
        else if (m.sign == NumberModel::Sign::TrailingS)
            signed_ = core + (negative ? u'-' : u'+');
        else if (m.sign == NumberModel::Sign::TrailingMI)
            signed_ = core + (negative ? u'-' : u' ');
        else if (m.sign == NumberModel::Sign::Brackets)
            signed_ = negative ? u'<' + core + u'>' : u' ' + core + u' ';
        return applyFill(signed_.rightJustified(width, u' '), m.fillMode);
    }

    // Multiplies by moving the decimal point, which is exact: 12.34 under "99V99" goes from
    // pointPos 2 to 4 and prints 1234. It has to come before the rounding, which would otherwise
    // drop the .34.
    if (m.shift > 0 && !d.isZero())
        d.pointPos += m.shift;
    // Rounding can add an integer digit, so it precedes the slot check: 9.99 under "9.9" becomes
    // 10.0, needs two slots and prints "####".
    d.roundToDecimals(m.hasDecimal ? fractionDigits : 0);

    // Width of the field, for padding and for the overflow marks.
    int width = static_cast<int>(m.integer.size()) + (m.hasDecimal ? 1 + fractionDigits : 0);
    if (m.hasCurrency)
        width += static_cast<int>(m.currency.size());
    // Brackets take a column on each side, the other sign forms take one.
    width += m.sign == NumberModel::Sign::Brackets ? 2 : 1;

    std::string intDigits = d.integerPart();
    if (static_cast<int>(intDigits.size()) > digitSlots)
        return hashes(width);

    // Judged after rounding, so 0.004 under "B9.99" counts as zero and prints five blanks.
    const bool zero = d.isZero();
    if (m.blankZero && zero)
        return m.fillMode ? QString() : QString(width, u' ');

    // Fraction digits, trimmed of trailing zeros under FM down to the last '0' of the model.
    std::string frac = d.fractionPart();
    if (static_cast<int>(frac.size()) < fractionDigits)
        frac.append(fractionDigits - frac.size(), '0');
    int keepFraction = fractionDigits;
    if (m.fillMode) {
        // Without a '0' in the fraction lastIndexOf gives -1, so the lower limit is 0 and all
        // trailing zeros may go. "FM99.909" has its last '0' second, so at least two digits stay
        // and 1.5 prints as "1.50".
        int lastZero = static_cast<int>(m.fraction.lastIndexOf(u'0')) + 1;
        while (keepFraction > lastZero && frac[keepFraction - 1] == '0')
            --keepFraction;
    }

    // Integer part: digits align right; a '0' in the model forces zeros from there on.
    int firstZero = -1;
    {
        int slot = 0;
        for (QChar c : m.integer) {
            if (c == u'0' && firstZero < 0 && !m.blankZero)
                firstZero = slot;
            if (c == u'9' || c == u'0')
                ++slot;
        }
    }
    const int L = static_cast<int>(intDigits.size());
    QString integerText;
    bool printed = false;
    int lastSlotPos = -1;
    {
        int slot = 0;
        for (QChar c : m.integer) {
            if (c == u'9' || c == u'0') {
                // Aligns the digits to the right: with four slots and the digits "42", slots 0 and
                // 1 give -2 and -1 and stay empty, slots 2 and 3 take '4' and '2'.
                int idx = slot - (digitSlots - L);
                if (idx >= 0) {
                    integerText += QChar::fromLatin1(intDigits[idx]);
                    printed = true;
                } else if (firstZero >= 0 && slot >= firstZero) {
                    integerText += u'0';
                    printed = true;
                } else {
                    integerText += u' ';
                }
                // Remembered as a position in the text, since separators make it differ from the
                // slot number.
                lastSlotPos = static_cast<int>(integerText.size()) - 1;
                ++slot;
            } else {
                // A separator with nothing printed before it turns into a blank, which keeps the
                // width: 42 under "9,999" shows no comma.
                integerText += printed ? c : QChar(u' ');
            }
        }
    }
    // Nothing at all to show (a zero without fraction digits): the last integer digit is 0.
    if (!printed && keepFraction == 0 && lastSlotPos >= 0 && !(m.blankZero && intDigits.empty()))
        integerText[lastSlotPos] = u'0';

    body = integerText;
    if (m.hasDecimal) {
        // Printed even when FM has removed the whole fraction: 12 under "FM99.99" gives "12.".
        body += m.decimal;
        body += latin(frac.substr(0, keepFraction));
    }

    // Sign and currency float next to the first printed character.
    int lead = 0;
    // The leading blanks are taken off here and put back in front of the sign and currency. -42
    // under "$9,999" has three of them and becomes "-$42" after three blanks, rather than having
    // the sign far from the digits.
    while (lead < body.size() && body[lead] == u' ')
        ++lead;
    const QString pad(lead, u' ');
    const QString core = (m.hasCurrency ? m.currency : QString()) + body.mid(lead);
    const bool negative = d.negative;
    QString out;
    // A positive number gets a blank or a plus in the place of the minus or brackets, so that
    // positive and negative values line up.
    switch (m.sign) {
    case NumberModel::Sign::Auto: out = pad + (negative ? u'-' : u' ') + core; break;
    case NumberModel::Sign::LeadingS: out = pad + (negative ? u'-' : u'+') + core; break;
    case NumberModel::Sign::TrailingS: out = pad + core + (negative ? u'-' : u'+'); break;
    case NumberModel::Sign::TrailingMI: out = pad + core + (negative ? u'-' : u' '); break;
    case NumberModel::Sign::Brackets: out = negative ? pad + u'<' + core + u'>' : pad + u' ' + core + u' '; break;
    }
    return applyFill(out, m.fillMode);
}

namespace {

// TO_NUMBER without a model on a text already trimmed: sign, digits, the session's decimal
// character, an exponent. `at(i)` gives the i-th character as a UTF-16 code unit.
template <typename At>
std::optional<double> readPlainNumber(At at, int n, QChar dec)
{
    // An empty text is no value rather than an error, as Oracle treats the empty string as NULL.
    if (n == 0)
        return std::nullopt;
    // The number is rebuilt with a point, whatever the session's decimal character, because
    // parsePlainDouble is handed that one form.
    std::string plain;
    plain.reserve(static_cast<std::size_t>(n));
    auto isDigit = [&](int k) { return at(k) >= u'0' && at(k) <= u'9'; };
    int i = 0;
    if (at(i) == u'+' || at(i) == u'-')
        plain += static_cast<char>(at(i++));
    int digits = 0;
    while (i < n && isDigit(i)) {
        plain += static_cast<char>(at(i++));
        ++digits;
    }
    if (i < n && at(i) == dec.unicode()) {
        plain += '.';
        ++i;
        while (i < n && isDigit(i)) {
            plain += static_cast<char>(at(i++));
            ++digits;
        }
    }
    // Digits on either side of the decimal character are enough: "5." and ".5" pass, while "-" and
    // "." raise.
    if (digits == 0)
        raiseInvalidNumber();
    if (i < n && (at(i) == u'e' || at(i) == u'E')) {
        plain += 'e';
        ++i;
        if (i < n && (at(i) == u'+' || at(i) == u'-'))
            plain += static_cast<char>(at(i++));
        int expDigits = 0;
        while (i < n && isDigit(i)) {
            plain += static_cast<char>(at(i++));
            ++expDigits;
        }
        // An exponent mark must be followed by a digit, so "1e" and "1e+" raise.
        if (expDigits == 0)
            raiseInvalidNumber();
    }
    // Anything left over is an error, such as a blank inside the number or a group separator,
    // which is not accepted without a model.
    if (i != n)
        raiseInvalidNumber();
    double v = platform::format::parsePlainDouble(plain.c_str());
    // A result beyond the range of a double is reported as an invalid number here, not as an
    // overflow.
    if (!std::isfinite(v))
        raiseInvalidNumber();
    return v;
}

// QChar::isSpace on the ASCII range, which is what QString::trimmed takes away.
bool asciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

// Reads the trimmed text through a lambda, so the same code also serves the byte version below. A
// blank text gives no value.
std::optional<double> toNumber(const QString& text, const NlsSettings& state)
{
    const QString t = text.trimmed();
    return readPlainNumber([&](int k) { return t[k].unicode(); }, static_cast<int>(t.size()), decimalChar(state));
}

// Follows the same rules and raises the same errors as toNumber, but trims by moving two indexes
// and so needs no QString.
std::optional<double> toNumberAscii(std::string_view text, const NlsSettings& state)
{
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && asciiSpace(text[b]))
        ++b;
    while (e > b && asciiSpace(text[e - 1]))
        --e;
    const std::string_view t = text.substr(b, e - b);
    return readPlainNumber([&](int k) { return static_cast<char16_t>(t[static_cast<std::size_t>(k)]); },
                           static_cast<int>(t.size()), decimalChar(state));
}

void appendCharNumber(std::string& out, double value, const NumberModel& m)
{
    // The common case, a whole number under a model of digits alone, written straight: the
    // same steps as below, where nothing rounds, no fraction or sign element applies and a
    // value other than zero always prints a digit.
    if (m.digitsOnly && value != 0 && value == std::trunc(value) && std::fabs(value) < 1e15) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(std::fabs(value)));
        const int length = static_cast<int>(written.ptr - digits);
        const int slotCount = static_cast<int>(m.integer.size());
        if (length > slotCount) {
            // One mark more than the slots, for the sign column, as in toCharNumber.
            out.append(static_cast<std::size_t>(slotCount) + 1, '#');
            return;
        }
        const int firstZero = static_cast<int>(m.integer.indexOf(u'0'));
        // Blanks run up to the model's first '0' or the first digit, whichever comes sooner. -42
        // under "9099": the '0' is at 1 and two slots are free, so one blank, the minus, one zero
        // and the digits give " -042".
        const int blanks = firstZero >= 0 ? std::min(firstZero, slotCount - length) : slotCount - length;
        out.append(static_cast<std::size_t>(blanks), ' ');
        out += value < 0 ? '-' : ' ';
        out.append(static_cast<std::size_t>(slotCount - length - blanks), '0');
        out.append(digits, static_cast<std::size_t>(length));
        return;
    }
    out += toCharNumber(value, m).toStdString();
}

std::optional<double> toNumber(const QString& text, const QString& format, const NlsSettings& state)
{
    // The model is parsed before the text is looked at, so a bad model raises even when the text
    // is blank.
    const std::shared_ptr<const NumberModel> model = numberFormat(format, state);
    const NumberModel& m = *model;
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (m.special == NumberModel::Special::Hex || m.special == NumberModel::Special::HexLower) {
        bool ok = false;
        // Read as unsigned 64-bit; leading zeros in the text count towards the model's width.
        // Beyond 2^53 the returned double is the nearest one it can hold.
        qulonglong v = t.toULongLong(&ok, 16);
        if (!ok || t.size() > m.hexWidth)
            raiseInvalidNumber();
        return static_cast<double>(v);
    }
    if (m.special != NumberModel::Special::None)
        return toNumber(t, state);

    bool negative = false;
    switch (m.sign) {
    // Without a sign element a leading minus is accepted, but a plus is left in place and fails in
    // the digit loop.
    case NumberModel::Sign::Auto:
        if (t.startsWith(u'-')) {
            negative = true;
            t.remove(0, 1);
        }
        break;
    case NumberModel::Sign::LeadingS:
        // An S in the model makes the sign compulsory: "5" under "S9" raises. MI and PR further
        // down accept a text without their mark as positive.
        if (!t.startsWith(u'-') && !t.startsWith(u'+'))
            raiseInvalidNumber();
        negative = t.startsWith(u'-');
        t.remove(0, 1);
        break;
    case NumberModel::Sign::TrailingS:
        if (!t.endsWith(u'-') && !t.endsWith(u'+'))
            raiseInvalidNumber();
        negative = t.endsWith(u'-');
        t.chop(1);
        break;
    case NumberModel::Sign::TrailingMI:
        if (t.endsWith(u'-')) {
            negative = true;
            t.chop(1);
        }
        break;
    case NumberModel::Sign::Brackets:
        if (t.startsWith(u'<') && t.endsWith(u'>')) {
            negative = true;
            t = t.mid(1, t.size() - 2);
        }
        break;
    }
    // Taking the sign away can expose blanks, as in "- 5", so the text is trimmed again.
    t = t.trimmed();
    if (m.hasCurrency) {
        // The currency is optional in the text: "5" reads under "$9" as well as "$5" does.
        if (t.startsWith(m.currency))
            t.remove(0, m.currency.size());
        else if (t.startsWith(u'-') && t.mid(1).startsWith(m.currency) && m.sign == NumberModel::Sign::Auto) {
            negative = true;
            t.remove(0, 1 + m.currency.size());
        }
    }
    // Accepts a minus after the currency, as in "$-5". When a minus was already taken, a second
    // one stays in the text and fails in the digit loop.
    if (!negative && m.sign == NumberModel::Sign::Auto && t.startsWith(u'-')) {
        negative = true;
        t.remove(0, 1);
    }

    // Digits, the model's group separators (dropped) and its decimal character.
    QByteArray plain;
    int intDigits = 0;
    int fracDigits = 0;
    bool afterDecimal = false;
    QString groups;
    for (QChar c : m.integer)
        if (c != u'9' && c != u'0' && !groups.contains(c))
            groups += c;
    for (QChar c : t) {
        if (c >= u'0' && c <= u'9') {
            plain += static_cast<char>(c.unicode());
            (afterDecimal ? fracDigits : intDigits) += 1;
        } else if (m.hasDecimal && !afterDecimal && c == m.decimal) {
            plain += '.';
            afterDecimal = true;
        } else if (!afterDecimal && groups.contains(c) && intDigits > 0) {
            // group separator
        } else {
            raiseInvalidNumber();
        }
    }
    // Fewer digits than the model's slots are fine, more are not: "1.234" under "9.99" raises. The
    // first test refuses a text with no digit at all, such as a lone currency sign.
    if (intDigits + fracDigits == 0 || intDigits > m.integerDigits()
        || fracDigits > static_cast<int>(m.fraction.size()))
        raiseInvalidNumber();
    double v = platform::format::parsePlainDouble(plain.constData());
    // Undoes the multiplication of V: "1234" under "99V99" gives 12.34.
    if (m.shift > 0)
        v /= std::pow(10.0, m.shift);
    return negative ? -v : v;
}

// Works on the shortest decimal digits, so 1.005 is seen as exactly that and not as the slightly
// smaller binary value behind it. NaN and infinity have no digits and pass through unchanged.
double roundNumber(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    DecimalDigits d = shortestDecimalDigits(value);
    d.roundToDecimals(digits);
    return d.toDouble();
}

// Cuts the decimal digits instead of scaling in binary, where 4.35 * 100 falls just below 435 and
// would lose a hundredth.
double truncNumber(double value, int digits)
{
    if (!std::isfinite(value))
        return value;
    DecimalDigits d = shortestDecimalDigits(value);
    d.truncateToDecimals(digits);
    return d.toDouble();
}

// Only a zero divisor is an error here; a quotient too large for a double comes back as infinity
// and raises once it is turned into text.
double divideNumber(double a, double b)
{
    if (b == 0)
        raiseDivisorIsZero();
    return a / b;
}

namespace {

// The __extension__ keyword keeps pedantic builds from warning about a type outside the C++
// standard.
__extension__ using Int128 = __int128;

// An operand's decimal digits: a 64-bit whole number's own, a double's shortest fixed form
// (every digit of a whole double past 2^53).
struct DecimalDigitsOf {
    bool negative = false;
    std::string digits;  // without sign or point
    int places = 0;      // how many of them follow the point
};

// Prefers the exact 64-bit integer where the operand has one, since its double may have lost
// digits past 2^53. The digits keep their leading zero: -0.25 gives "025" with two places and the
// negative flag.
DecimalDigitsOf decimalDigitsOf(const Operand& x)
{
    // Fixed notation of a double can run to well over 300 characters at both ends of its range,
    // which the buffer has to hold.
    char buf[400];
    const auto r = x.whole ? std::to_chars(buf, buf + sizeof buf, *x.whole)
                           : std::to_chars(buf, buf + sizeof buf, x.value, std::chars_format::fixed);
    DecimalDigitsOf d;
    bool afterPoint = false;
    for (const char* c = buf; c < r.ptr; ++c) {
        if (*c == '-')
            d.negative = true;
        else if (*c == '.')
            afterPoint = true;
        else {
            d.digits += *c;
            d.places += afterPoint ? 1 : 0;
        }
    }
    return d;
}

// Magnitudes below this leave room for the digit-by-digit reduction below.
constexpr Int128 kScaledLimit = Int128(1) << 119;

// |x| * 10^places (places at least x's own), when below kScaledLimit and not zero.
std::optional<Int128> scaledMagnitude(const DecimalDigitsOf& x, int places)
{
    // The limit is tested after each digit, so n is below 2^119 before it is multiplied by ten and
    // cannot overflow 128 bits.
    Int128 n = 0;
    for (const char c : x.digits) {
        n = n * 10 + (c - '0');
        if (n >= kScaledLimit)
            return std::nullopt;
    }
    for (int k = x.places; k < places; ++k)
        if ((n *= 10) >= kScaledLimit)
            return std::nullopt;
    // Zero is turned away because callers divide by the result.
    if (n == 0)
        return std::nullopt;
    return n;
}

// |x| * 10^places modulo m (0 < m < 2 * kScaledLimit), a digit at a time: x may be as large
// as a double goes.
Int128 reduced(const DecimalDigitsOf& x, int places, Int128 m)
{
    // The remainder stays below m, under 2^120, so ten times it plus a digit still fits. For 7.5
    // and 0.2 the digits "75" are reduced by 2: 7 leaves 1, then 15 leaves 1, which stands for
    // 0.1.
    Int128 r = 0;
    for (const char c : x.digits)
        r = (r * 10 + (c - '0')) % m;
    for (int k = x.places; k < places; ++k)
        r = r * 10 % m;
    return r;
}

// (negative ? -n : n) / 10^places, rounded once.
double scaledValue(Int128 n, bool negative, int places)
{
    // Builds the decimal text and parses it, because dividing by a power of ten could round a
    // second time.
    std::string digits;
    for (; n > 0; n /= 10)
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    // Pads so that a digit stands before the point: 5 with three places becomes "0005" and then
    // "0.005". Zero, which yields no digits in the loop, gets its digits here.
    if (static_cast<int>(digits.size()) <= places)
        digits.insert(0, static_cast<std::size_t>(places + 1) - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(places), 1, '.');
    if (negative)
        digits.insert(digits.begin(), '-');
    return format::parsePlainDouble(digits.c_str());
}

}  // namespace

// The result takes the sign of the dividend: -7 and 3 give -1. A zero divisor returns the
// dividend, as Oracle's MOD does, where remainderNumber raises.
double modNumber(const Operand& a, const Operand& b)
{
    if (b.value == 0)
        return a.value;
    // a - b * TRUNC(a / b) has no more decimals than the operands.
    const DecimalDigitsOf da = decimalDigitsOf(a), db = decimalDigitsOf(b);
    // Both operands are scaled by the same power of ten, which turns the task into one on whole
    // numbers: 0.3 and 0.1 become 3 and 1, and the remainder is exactly 0.
    const int places = std::max(da.places, db.places);
    if (const auto m = scaledMagnitude(db, places))
        return scaledValue(reduced(da, places, *m), da.negative, places);
    // Otherwise in binary, the error of the product rounded back to those decimals.
    const double q = truncNumber(a.value / b.value, 0);
    const double r = a.value - b.value * q;
    return roundNumber(r, places);
}

double remainderNumber(const Operand& a, const Operand& b)
{
    if (b.value == 0)
        raiseDivisorIsZero();
    // On the decimal digits, as NUMBER is decimal (REMAINDER(0.3, 0.1) is 0): the remainder
    // towards zero, moved by one divisor when the nearest quotient is the other one (the even
    // one at .5; the quotient's parity read from the remainder by twice the divisor).
    const DecimalDigitsOf da = decimalDigitsOf(a), db = decimalDigitsOf(b);
    const int places = std::max(da.places, db.places);
    if (const auto m = scaledMagnitude(db, places)) {
        // For 7 and 2 this is 7 mod 4 = 3, so r is 1 and the quotient 3 is odd. As r is exactly
        // half the divisor, the even quotient 4 wins and the result is 1 - 2 = -1. For 5 and 2 it
        // is 1, the quotient 2 is even, and the result stays 1.
        const Int128 twice = reduced(da, places, 2 * *m);
        const Int128 r = twice % *m;
        const bool oddQuotient = twice >= *m;
        const bool other = 2 * r > *m || (2 * r == *m && oddQuotient);
        // Moving by one divisor turns the remainder round: the distance is m - r and the sign is
        // opposite to the dividend's.
        return other ? scaledValue(*m - r, !da.negative, places) : scaledValue(r, da.negative, places);
    }
    // A divisor of more digits than 128 bits hold: below half of it, a is its own remainder.
    if (2 * std::fabs(a.value) < std::fabs(b.value))
        return a.value;
    // Otherwise in binary: what lies below the operands' 15 digits is no part of it.
    const double r = std::remainder(a.value, b.value);
    // std::remainder is exact, so with whole operands there is no decimal error to round away.
    if (a.value == std::trunc(a.value) && b.value == std::trunc(b.value))
        return r;
    const double larger = std::max(std::fabs(a.value), std::fabs(b.value));
    // Keeps 15 significant digits counted from the larger operand: for 123.4 the logarithm's floor
    // is 2, which leaves 12 decimals.
    return roundNumber(r, 14 - static_cast<int>(std::floor(std::log10(larger))));
}

// Works in 128 bits so that operands beyond 64 bits keep their bits. Negative numbers act as two's
// complement: -1 and 255 give 255.
Operand bitandNumber(const Operand& a, const Operand& b)
{
    // A double that large is a whole number, converted exactly.
    auto wide = [](const Operand& x) -> Int128 {
        if (x.whole)
            return *x.whole;
        constexpr double kLimit = 170141183460469231731687303715884105728.0;  // 2^127
        // Any fraction is dropped towards zero before the bits are taken.
        const double t = std::trunc(x.value);
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused too.
        if (!(t >= -kLimit && t < kLimit))
            raiseOutOfRange(x.value);
        return static_cast<Int128>(t);
    };
    const Int128 r = wide(a) & wide(b);
    // A result that fits 64 bits carries its exact integer along with the double; a larger one has
    // only the double.
    if (r >= std::numeric_limits<long long>::min() && r <= std::numeric_limits<long long>::max())
        return {static_cast<double>(r), static_cast<long long>(r)};
    return static_cast<double>(r);
}

double sqrtNumber(double value)
{
    if (value < 0)
        raiseOutOfRange(value);
    return std::sqrt(value);
}

double powerNumber(double base, double exponent)
{
    // Both cases have no real result: a fractional power of a negative base, and zero to a
    // negative power. A negative base with a whole exponent is fine: -2 to the 3 is -8.
    if ((base < 0 && exponent != std::trunc(exponent)) || (base == 0 && exponent < 0))
        raiseOutOfRange(base);
    return std::pow(base, exponent);
}

// Rounds to the scale first and then checks the size, since rounding can push a value over the
// limit. With precision 5 and scale 2 the limit is 10^3: 999.994 becomes 999.99 and passes,
// 999.996 becomes 1000 and raises ORA-01438.
double castNumber(double value, long long precision, long long scale)
{
    const double r = roundNumber(value, static_cast<int>(scale));
    if (std::fabs(r) >= std::pow(10.0, static_cast<double>(precision - scale)))
        raise(1438, QStringLiteral("valor maior que a precisão especificada permitida para esta coluna"));
    return r;
}

}  // namespace platform::db::oracle
