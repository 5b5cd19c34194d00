#pragma once
// Oracle's NUMBER semantics on doubles, for any runtime that emulates them: the implicit
// text of a number, TO_CHAR's number format models, TO_NUMBER, ROUND and TRUNC at a number
// of digits, and the arithmetic functions whose result Oracle defines on the decimal digits
// of the operands (MOD, REMAINDER) or whose domain it checks (SQRT, POWER, CAST).
// A double holds 15 significant decimal digits: rounding and modulo are done on those
// digits, never on the binary value, so 2.675 rounds to 2.68 as the NUMBER 2.675 would.
// Errors are raised as OraError (errors.h).

#include "platform/db/oracle/errors.h"
#include "platform/db/oracle/nls.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::db::oracle {

// Implicit NUMBER -> text: "100", "1.5", ".5", "-.5", up to 40 significant digits and no
// exponent for ordinary values, with the session's decimal character, so that TO_NUMBER
// reads it back. A value beyond the number range (infinite) raises ORA-01426.
QString numberText(double value, QChar decimal = QChar(u'.'));

// TO_CHAR(number, fmt) with Oracle's number format models (9 0 . , D G S MI PR B V EEEE X
// RN TM FM $ L); a value wider than the model prints '#' over the model's width and the
// sign. A model that is none raises ORA-01481.
QString toCharNumber(double value, const QString& format, const NlsSettings& nls);

// A number format model parsed once. The model reads the session's group and decimal
// characters and currency when it is parsed: a model parsed under other settings is stale.
struct NumberModel;
std::shared_ptr<const NumberModel> numberFormat(const QString& format, const NlsSettings& nls);
QString toCharNumber(double value, const NumberModel& model);
// The same appended to `out` as UTF-8.
void appendCharNumber(std::string& out, double value, const NumberModel& model);

// TO_NUMBER(text [, fmt]); blanks around are allowed, anything else that is no number
// raises ORA-01722. nullopt for an empty text.
std::optional<double> toNumber(const QString& text, const NlsSettings& nls);
// The same on a text all of whose bytes are ASCII, without a QString.
std::optional<double> toNumberAscii(std::string_view text, const NlsSettings& nls);
std::optional<double> toNumber(const QString& text, const QString& format, const NlsSettings& nls);

// ROUND / TRUNC of a number at `digits` decimals (negative: left of the point), in decimal;
// ROUND takes halves away from zero.
double roundNumber(double value, int digits);
double truncNumber(double value, int digits);

// a / b, never a division of whole numbers; ORA-01476 for b = 0.
double divideNumber(double a, double b);
// A number operand as a runtime holds it: a double, or a whole number it keeps in 64 bits
// (exact past the 2^53 where a double stops holding every whole number).
struct Operand {
    Operand(double v) : value(v) {}
    Operand(double v, std::optional<long long> w) : value(v), whole(w) {}
    double value;
    std::optional<long long> whole;
};
// MOD(a, b): a - b * TRUNC(a / b), exact on the operands' decimal digits
// (MOD(3, 0.000123) = .00003) while the divisor's fit in 128 bits, however large a is; a
// itself for b = 0.
double modNumber(const Operand& a, const Operand& b);
// REMAINDER(a, b): a - b * N, N the integer nearest a / b (the even one at .5), on the
// operands' decimal digits as MOD; ORA-01476 for b = 0.
double remainderNumber(const Operand& a, const Operand& b);
// BITAND(a, b): both truncated toward zero and taken as 128-bit two's complement numbers,
// Oracle's range; ORA-01428 outside -2^127 .. 2^127 - 1. The result is whole: in 64 bits
// when it fits them, else the double nearest it.
Operand bitandNumber(const Operand& a, const Operand& b);
// SQRT; ORA-01428 for a negative.
double sqrtNumber(double value);
// POWER; a negative base with an exponent that is not whole, or zero with a negative one,
// is ORA-01428.
double powerNumber(double base, double exponent);
// CAST(value AS NUMBER(precision, scale)): rounded to the scale; ORA-01438 when more digits
// are left of the point than the precision leaves.
double castNumber(double value, long long precision, long long scale);

}  // namespace platform::db::oracle
