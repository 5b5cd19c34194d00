#pragma once
// Whether SQLite's own parser takes a text. Its limits are those of the library the
// process runs with (a fixed parser stack, the depth of an expression tree, the number
// of arguments of a function), so the library is asked rather than guessed at.

#include <QString>

namespace platform::db::sqlite {

// Throws TranslationError (Unsupported) with SQLite's reason when the text passes one
// of the parser's limits. Anything else (unknown tables or functions, which the real
// connection has) is left to the connection that runs the statement.
void checkParserLimits(const QString& sql);

}  // namespace platform::db::sqlite
