#pragma once
// Semantic pass over a parsed statement: resolves tables against the catalog and
// columns against their FROM items, infers types, lowers Oracle functions and implicit
// conversions into calls of the target runtime (the ora_* functions), and plans (+)
// outer joins as ANSI left joins. The result is target-neutral; emitters print it.

#include "platform/db/sql/ast.h"
#include "platform/db/sql/translator.h"

namespace platform::db::sql {

void analyzeStatement(Statement& st, const Catalog& catalog, const BindTypes& bindTypes = {});

}  // namespace platform::db::sql
