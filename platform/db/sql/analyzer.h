#pragma once
// Semantic analysis of a parsed statement, in three passes over the tree:
//  1. names: tables against the catalog, columns against their FROM items, * expanded,
//     result columns named, (+) markers checked where they stand, each function call
//     checked against the function catalogue (function_catalogue.h);
//  2. conversions and lowering (a TreeWalker, children first): types of every expression,
//     Oracle's implicit conversions made explicit, operators and Oracle functions turned
//     into calls of the runtime functions the catalogue names;
//  3. outer-join planning: (+) joins become ANSI left joins in an order that works.
// The result is target-neutral: how a target spells each runtime function is the
// catalogue's, and emitters print the tree.

#include "platform/db/sql/ast.h"
#include "platform/db/sql/translator.h"

namespace platform::db::sql {

void analyzeStatement(Statement& st, const Catalog& catalog, const BindTypes& bindTypes = {});

}  // namespace platform::db::sql
