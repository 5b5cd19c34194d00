// Pass 3 of the analysis: outer-join planning.

#include "platform/db/sql/analysis.h"
#include "platform/db/sql/diagnostics.h"
#include "platform/db/sql/tree_walker.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <map>

namespace platform::db::sql::analysis {

namespace {

// Every column of a tree, nested queries included.
class ColumnVisitor final : public TreeWalker {
public:
    explicit ColumnVisitor(std::function<void(Expr&)> fn) : fn_(std::move(fn)) {}

protected:
    void leaveExpression(ExprPtr& e) override
    {
        if (e->kind == ExprKind::Column)
            fn_(*e);
    }

private:
    std::function<void(Expr&)> fn_;
};

// ---- pass 3: outer-join planning -------------------------------------------------------
// Every SELECT whose WHERE clause holds (+) markers gets its join plan: the items joined
// by the WHERE clause, then LEFT JOINs in an order where each ON sees every item it names.
class OuterJoinPlanner final : public TreeWalker {
protected:
    void leaveCore(SelectCore& c) override
    {
        if (c.outerMarks)
            planOuterJoins(c);
    }

private:
    void planOuterJoins(SelectCore& c)
    {
        // A WHERE clause with (+) markers has no ANSI joins beside it: every FROM item is a leaf.
        std::vector<const FromItem*> items;
        for (const auto& f : c.from)
            items.push_back(f.get());
        std::vector<ExprPtr> conjuncts;
        std::function<void(ExprPtr&)> split = [&](ExprPtr& e) {
            if (e->kind == ExprKind::Binary && e->binaryOp == BinaryOp::And) {
                for (ExprPtr& a : e->args)
                    split(a);
            } else {
                conjuncts.push_back(std::move(e));
            }
        };
        split(c.where);
        c.where.reset();

        const QSet<const FromItem*> local(items.begin(), items.end());
        QHash<const FromItem*, QSet<const FromItem*>> deps;
        std::map<const FromItem*, std::vector<ExprPtr>> ons;
        for (ExprPtr& conj : conjuncts) {
            QSet<const FromItem*> outer, plain;
            const Expr* firstOuter = nullptr;
            // (+) markers of this level only: those inside subqueries belong to them.
            std::function<void(Expr&)> walk = [&](Expr& e) {
                if (e.kind == ExprKind::Column && e.source) {
                    if (e.outerJoin) {
                        outer.insert(e.source);
                        if (!firstOuter)
                            firstOuter = &e;
                    } else if (local.contains(e.source)) {
                        plain.insert(e.source);
                    }
                }
                for (ExprPtr& a : e.args)
                    if (a)
                        walk(*a);
                if (e.sub)
                    ColumnVisitor([&](Expr& inner) {
                        if (inner.source && local.contains(inner.source))
                            plain.insert(inner.source);
                    }).query(*e.sub);
                if (e.over) {
                    for (ExprPtr& p : e.over->partitionBy)
                        walk(*p);
                    for (auto& o : e.over->orderBy)
                        walk(*o.expr);
                }
            };
            walk(*conj);
            if (outer.isEmpty()) {
                c.whereRest.push_back(std::move(conj));
                continue;
            }
            if (outer.size() > 1)
                throwOracle(conj->pos,
                            QStringLiteral(
                                "ORA-01468: um predicado pode referenciar apenas uma tabela com junção externa"));
            const FromItem* b = *outer.begin();
            if (plain.contains(b))
                throwOracle(
                    firstOuter->pos,
                    QStringLiteral("ORA-01416: a tabela %1 não pode ter junção externa consigo mesma").arg(b->alias));
            deps[b].unite(plain);
            ons[b].push_back(std::move(conj));
        }

        // Inner items keep their written order; outer-joined items follow, each after
        // every item its ON refers to.
        for (const FromItem* f : items)
            if (!ons.contains(f))
                c.innerItems.push_back(f);
        QSet<const FromItem*> placed(c.innerItems.begin(), c.innerItems.end());
        std::vector<const FromItem*> pending;
        for (const FromItem* f : items)
            if (ons.contains(f))
                pending.push_back(f);
        while (!pending.empty()) {
            auto it = std::find_if(pending.begin(), pending.end(), [&](const FromItem* f) {
                for (const FromItem* d : deps.value(f))
                    if (!placed.contains(d))
                        return false;
                return true;
            });
            if (it == pending.end())
                throwOracle((*pending.front()).pos,
                            QStringLiteral("ORA-01416: duas tabelas não podem ser externamente unidas uma à outra"));
            const FromItem* f = *it;
            pending.erase(it);
            placed.insert(f);
            c.leftJoins.push_back({f, std::move(ons[f])});
        }
        if (c.innerItems.empty())
            throwOracle(c.pos, QStringLiteral("ORA-01416: duas tabelas não podem ser externamente unidas uma à outra"));
        c.planned = true;
    }
};

}  // namespace

void planJoins(Statement& st) { OuterJoinPlanner().statement(st); }

}  // namespace platform::db::sql::analysis
