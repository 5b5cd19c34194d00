#pragma once
// Recursive-descent parser of the Oracle statements the module writes.

#include "platform/db/sql/ast.h"

#include <QString>

#include <vector>

namespace platform::db::sql {

struct ParsedStatement {
    StatementPtr statement;
    std::vector<QString> parameters;  // names in order of first appearance
    int depth = 0;                    // the deepest nesting, counted as maxNestingDepth counts it
};

// What a statement may hold. Every pass walks the tree recursively, so nesting is
// bounded: parentheses, function calls, CASE, subqueries, NOT, signs and joins count a
// level each, and a statement nesting deeper than maxNestingDepth, or longer than
// maxStatementLength characters, is refused with TranslationError (Unsupported) naming
// where. Chains of one precedence (a AND b AND ..., a + b - ..., a || b || ...) do not
// nest: any number of terms within the length works. The SQLite target is narrower
// still (its parser keeps a fixed stack): nested calls that can be one are written as one,
// a select list too deep for it is written in layers (emitter.cpp), and a text it would
// still not take is refused the same way, naming the depth, never handed over to fail there.
inline constexpr int maxNestingDepth = 100;
inline constexpr int maxStatementLength = 1 << 20;

// Throws TranslationError: SqlSyntax for malformed text, Unsupported for Oracle
// constructs this translator does not carry to other targets.
ParsedStatement parseStatement(const QString& text);

}  // namespace platform::db::sql
