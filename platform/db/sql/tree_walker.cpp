#include "platform/db/sql/tree_walker.h"

namespace platform::db::sql {

void TreeWalker::statement(Statement& st)
{
    if (st.table)
        fromItem(*st.table);
    if (st.where)
        expression(st.where);
    if (st.query)
        query(*st.query);
    for (ExprPtr& v : st.values)
        expression(v);
    for (StatementPtr& s : st.body)
        statement(*s);
    leaveStatement(st);
}

void TreeWalker::query(Query& q)
{
    for (auto& c : q.cores)
        core(*c);
    for (OrderItem& o : q.orderBy)
        expression(o.expr);
    leaveQuery(q);
}

void TreeWalker::core(SelectCore& c)
{
    for (auto& f : c.from)
        fromItem(*f);
    if (c.where)
        expression(c.where);
    // A planned WHERE clause is spread over the LEFT JOINs and what stays behind.
    for (auto& lj : c.leftJoins)
        for (ExprPtr& o : lj.on)
            expression(o);
    for (ExprPtr& w : c.whereRest)
        expression(w);
    for (ExprPtr& g : c.groupBy)
        expression(g);
    if (c.having)
        expression(c.having);
    for (SelectItem& it : c.items)
        if (it.expr)
            expression(it.expr);
    for (SelectCore::Output& o : c.outputs)
        if (o.owned)
            expression(o.owned);
    leaveCore(c);
}

void TreeWalker::fromItem(FromItem& f)
{
    if (f.derived)
        query(*f.derived);
    if (f.left)
        fromItem(*f.left);
    if (f.right)
        fromItem(*f.right);
    if (f.on)
        expression(f.on);
    leaveFromItem(f);
}

void TreeWalker::expression(ExprPtr& slot)
{
    Expr& e = *slot;
    if (e.over) {
        for (ExprPtr& p : e.over->partitionBy)
            expression(p);
        for (auto& o : e.over->orderBy)
            expression(o.expr);
    }
    for (ExprPtr& a : e.args)
        if (a)
            expression(a);
    if (e.sub)
        query(*e.sub);
    leaveExpression(slot);
}

}  // namespace platform::db::sql
