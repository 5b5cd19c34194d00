#pragma once
// Recursive-descent parser of the Oracle statements the module writes.

#include "platform/db/sql/ast.h"

#include <QString>

#include <vector>

namespace platform::db::sql {

struct ParsedStatement {
    StatementPtr statement;
    std::vector<QString> parameters;  // names in order of first appearance
};

// Throws TranslationError: SqlSyntax for malformed text, Unsupported for Oracle
// constructs this translator does not carry to other targets.
ParsedStatement parseStatement(const QString& text);

}  // namespace platform::db::sql
