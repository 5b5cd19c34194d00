#pragma once
// What the analyzer's passes share (see analyzer.h): helpers on the tree and the passes
// themselves, one translation unit each.

#include "platform/db/sql/ast.h"
#include "platform/db/sql/translator.h"

#include <QString>

#include <vector>

namespace platform::db::sql::analysis {

inline bool isNum(FieldType t) { return t == FieldType::Integer || t == FieldType::Float; }
inline bool isDate(FieldType t) { return t == FieldType::Date || t == FieldType::DateTime; }
inline bool isText(FieldType t) { return t == FieldType::String; }

ExprPtr newExpr(ExprKind k, const SourcePos& p);
const ColumnInfo* findColumn(const FromItem& f, const QString& name);
QString dotted(const std::vector<QString>& parts);

// Pass 1 (analyzer_names.cpp): names, leaf types, the function catalogue's checks.
void resolveNames(Statement& st, const Catalog& catalog, const BindTypes& bindTypes);
// Pass 2 (analyzer_lowering.cpp): types, implicit conversions, lowering to runtime calls.
void lowerStatement(Statement& st);
// Pass 3 (analyzer_joins.cpp): the join plan of every SELECT with (+) markers.
void planJoins(Statement& st);

}  // namespace platform::db::sql::analysis
