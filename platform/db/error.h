#pragma once
// Failures of the engine travel as exceptions (the module's convention).

#include "platform/error/error.h"

#include <QString>

namespace platform::db {

enum class ErrorCode {
    General,
    Connection,        // could not open / lost connection
    ForeignHandle,     // handle belongs to another engine session
    UnknownAlias,      // no Database with that alias
    SqlSyntax,         // statement the translator or the server could not parse
    Unsupported,       // construct the translator refuses (never silently different SQL)
    UnknownParameter,  // bind of a name the statement does not have
    MissingParameter,  // statement parameter with no value
    TypeMismatch,      // value of the wrong type for a parameter or a field read
    UnknownField,      // field name not in the result
    NotOpen,           // dataset operation on a closed dataset
    Server,            // error raised by the database (text holds the server's code and text)
    Cancelled,         // a progress handler asked to stop the statement
};

// message: the technical text (for Server, the server's own text, unchanged); userText:
// the Portuguese text for the user when the message is not one (a SQLite text).
class Error : public platform::Error {
public:
    Error(ErrorCode code, const QString& message, const QString& userText = {})
        : platform::Error(userText, message), code_(code)
    {
    }
    ErrorCode code() const { return code_; }

private:
    ErrorCode code_;
};

// The user's text of an error the database itself raised: its own text when it speaks as
// an Oracle server does ("ORA-nnnnn: ..."), a Portuguese sentence otherwise.
QString serverErrorUserText(const QString& serverMessage);

// The user's text of a connection to the server that was lost or cannot be opened again.
QString unreachableServerText();
// The same when a transaction was open: its changes not yet committed are lost.
QString lostTransactionText();

// Raised by the translator: names the construct and its position (1-based line and column).
class TranslationError : public Error {
public:
    TranslationError(ErrorCode code, const QString& message, int line, int column)
        : Error(code, message), line_(line), column_(column)
    {
    }
    int line() const { return line_; }
    int column() const { return column_; }

private:
    int line_;
    int column_;
};

}  // namespace platform::db
