#pragma once
// Errors raised while translating: every message names the position in the statement.

#include "platform/db/error.h"
#include "platform/db/sql/lexer.h"

namespace platform::db::sql {

[[noreturn]] void throwSyntax(const SourcePos& pos, const QString& what);
[[noreturn]] void throwUnsupported(const SourcePos& pos, const QString& what);
// An error Oracle itself reports when it parses the statement (ORA-00942, ORA-00904,
// ORA-01719...): the text keeps Oracle's code first, so the server error text function
// recognises it whatever the target.
// A statement beyond what the translator or the target takes (nesting depth, length).
[[noreturn]] void throwTooComplex(const SourcePos& pos, const QString& what);
[[noreturn]] void throwOracle(const SourcePos& pos, const QString& oraText);

}  // namespace platform::db::sql
