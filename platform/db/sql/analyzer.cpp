#include "platform/db/sql/analyzer.h"

#include "platform/db/sql/analysis.h"

#include <QStringList>

namespace platform::db::sql {

namespace analysis {

ExprPtr newExpr(ExprKind k, const SourcePos& p)
{
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->pos = p;
    return e;
}

const ColumnInfo* findColumn(const FromItem& f, const QString& name)
{
    for (const ColumnInfo& c : f.columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

QString dotted(const std::vector<QString>& parts)
{
    QStringList l;
    for (const QString& p : parts)
        l << p;
    return l.join(u'.');
}

}  // namespace analysis

void analyzeStatement(Statement& st, const Catalog& catalog, const BindTypes& bindTypes)
{
    analysis::resolveNames(st, catalog, bindTypes);
    analysis::lowerStatement(st);
    analysis::planJoins(st);
}

}  // namespace platform::db::sql
