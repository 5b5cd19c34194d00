#pragma once
// Errors of the Oracle semantics, raised as exceptions that carry Oracle's code in front of
// the text ("ORA-01722: número inválido"). Each runtime turns them into its own errors; the
// code first is what the server error text function recognises.

#include <QString>

namespace platform::db::oracle {

struct OraError {
    QString message;
};

[[noreturn]] void raise(int code, const QString& text);
[[noreturn]] void raiseInvalidNumber();              // ORA-01722
[[noreturn]] void raiseNumericOverflow();            // ORA-01426: a value beyond the number range
[[noreturn]] void raiseYearOutOfRange();             // ORA-01841: a date beyond the years -4713 to 9999
[[noreturn]] void raiseDivisorIsZero();              // ORA-01476
[[noreturn]] void raiseOutOfRange(double argument);  // ORA-01428: an argument outside a function's domain

}  // namespace platform::db::oracle
