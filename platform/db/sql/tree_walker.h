#pragma once
// Walking a statement's tree: every query, FROM item and expression, nested queries
// included, in one fixed order. The analyzer's passes after name resolution are walkers:
// each overrides the hooks it needs and sees children before their parents, so a hook may
// replace the expression it is given.

#include "platform/db/sql/ast.h"

namespace platform::db::sql {

class TreeWalker {
public:
    virtual ~TreeWalker() = default;

    void statement(Statement& st);
    void query(Query& q);
    void core(SelectCore& c);
    void fromItem(FromItem& f);
    // The expression in `slot` after its window, arguments and subquery.
    void expression(ExprPtr& slot);

protected:
    // After the children of each node; defaults do nothing.
    virtual void leaveExpression(ExprPtr& slot) { (void)slot; }
    virtual void leaveFromItem(FromItem& f) { (void)f; }
    virtual void leaveCore(SelectCore& c) { (void)c; }
    virtual void leaveQuery(Query& q) { (void)q; }
    virtual void leaveStatement(Statement& st) { (void)st; }
};

}  // namespace platform::db::sql
