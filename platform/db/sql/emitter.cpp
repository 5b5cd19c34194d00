#include "platform/db/sql/emitter.h"

#include "platform/db/sql/diagnostics.h"
#include "platform/db/sql/function_catalogue.h"

#include <algorithm>
#include <optional>

#include <QRegularExpression>
#include <QSet>

namespace platform::db::sql {

namespace {

bool isNumber(FieldType t) { return t == FieldType::Integer || t == FieldType::Float; }

// The conjuncts of an AND tree.
void conjuncts(const Expr& e, std::vector<const Expr*>& out)
{
    if (e.kind == ExprKind::Binary && e.binaryOp == BinaryOp::And) {
        for (const ExprPtr& a : e.args)
            conjuncts(*a, out);
        return;
    }
    out.push_back(&e);
}

void sourcesOf(const Expr& e, QSet<const FromItem*>& out);

void sourcesOf(const FromItem& f, QSet<const FromItem*>& out);

void sourcesOf(const Query& q, QSet<const FromItem*>& out)
{
    for (const auto& c : q.cores) {
        for (const auto& o : c->outputs)
            if (o.expr)
                sourcesOf(*o.expr, out);
        for (const auto& f : c->from)
            sourcesOf(*f, out);
        if (c->where)
            sourcesOf(*c->where, out);
        for (const auto& lj : c->leftJoins)
            for (const ExprPtr& on : lj.on)
                sourcesOf(*on, out);
        for (const ExprPtr& w : c->whereRest)
            sourcesOf(*w, out);
        for (const ExprPtr& g : c->groupBy)
            sourcesOf(*g, out);
        if (c->having)
            sourcesOf(*c->having, out);
    }
    for (const OrderItem& o : q.orderBy)
        if (o.expr)
            sourcesOf(*o.expr, out);
}

void sourcesOf(const FromItem& f, QSet<const FromItem*>& out)
{
    if (f.derived)
        sourcesOf(*f.derived, out);
    if (f.left)
        sourcesOf(*f.left, out);
    if (f.right)
        sourcesOf(*f.right, out);
    if (f.on)
        sourcesOf(*f.on, out);
}

// Every FROM item a column of the expression belongs to, its subqueries included.
void sourcesOf(const Expr& e, QSet<const FromItem*>& out)
{
    if (e.kind == ExprKind::Column && e.source)
        out.insert(e.source);
    for (const ExprPtr& a : e.args)
        sourcesOf(*a, out);
    if (e.sub)
        sourcesOf(*e.sub, out);
    if (e.over) {
        for (const ExprPtr& p : e.over->partitionBy)
            sourcesOf(*p, out);
        for (const auto& o : e.over->orderBy)
            sourcesOf(*o.expr, out);
    }
}

// The columns of `item` the expression names, its subqueries included.
void columnsOf(const Expr& e, const FromItem* item, QStringList& out)
{
    if (e.kind == ExprKind::Column && e.source == item)
        out << e.column;
    for (const ExprPtr& a : e.args)
        columnsOf(*a, item, out);
    if (e.sub) {
        QSet<const FromItem*> any;
        sourcesOf(*e.sub, any);
        if (any.contains(item))
            out << QString();  // named inside a subquery: not followed here
    }
}

bool isAggregateCall(const Expr& e)
{
    static const QSet<QString> names = {QStringLiteral("count"),      QStringLiteral("sum"),
                                        QStringLiteral("avg"),        QStringLiteral("min"),
                                        QStringLiteral("max"),        QStringLiteral("ora_median"),
                                        QStringLiteral("ora_listagg")};
    return e.kind == ExprKind::Call && (e.over || e.distinct || (!e.quotedName && names.contains(e.text)));
}

// An aggregate or window function at the expression's own level (subqueries are their own).
bool aggregates(const Expr& e)
{
    if (isAggregateCall(e))
        return true;
    for (const ExprPtr& a : e.args)
        if (aggregates(*a))
            return true;
    return false;
}

}  // namespace

QStringList Emitter::statements(const Statement& st)
{
    QStringList out;
    if (st.kind == Statement::Kind::Block) {
        for (const StatementPtr& s : st.body)
            out << statement(*s);
        if (out.isEmpty())
            out << noOp();
    } else {
        out << statement(st);
    }
    return out;
}

QString Emitter::setOperator(SetOp op) const
{
    switch (op) {
    case SetOp::Minus: return QStringLiteral("EXCEPT");
    case SetOp::Union:
    case SetOp::UnionAll:
    case SetOp::Intersect: return QLatin1String(spelling(op));
    }
    return {};
}

QString Emitter::runtimeFunction(const QString& name, const SourcePos& pos) const
{
    const RuntimeFunction* f = findRuntimeFunction(name);
    if (!f)
        throwUnsupported(pos, QStringLiteral("função %1 fora do catálogo de funções").arg(name));
    const DialectProvision& p = f->in(dialect());
    switch (p.how) {
    case Provision::Registered: return name;
    case Provision::Builtin: return p.builtin ? QString::fromLatin1(p.builtin) : name;
    case Provision::Helper:
    case Provision::Absent: break;
    }
    throwUnsupported(pos, QStringLiteral("função %1 sem equivalente neste banco de dados").arg(name));
}

QString Emitter::quote(const QString& ident) const
{
    if (!ident.contains(u'"')) {
        QString s;
        s.reserve(ident.size() + 2);
        s += u'"';
        s += ident;
        s += u'"';
        return s;
    }
    QString s = ident;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString Emitter::literal(const QString& text) const
{
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

QString Emitter::statement(const Statement& st)
{
    switch (st.kind) {
    case Statement::Kind::Select:
        if (layered_)
            if (QString s = layeredQuery(*st.query); !s.isEmpty())
                return s;
        return query(*st.query);
    case Statement::Kind::Delete: {
        QString s = QStringLiteral("DELETE FROM ") + st.table->physical + QStringLiteral(" AS ")
                    + quote(st.table->alias);
        if (st.where)
            s += QStringLiteral(" WHERE ") + expr(*st.where);
        return s;
    }
    case Statement::Kind::Update: {
        QString s = QStringLiteral("UPDATE ") + st.table->physical + QStringLiteral(" AS ") + quote(st.table->alias)
                    + QStringLiteral(" SET ");
        for (size_t i = 0; i < st.columns.size(); ++i) {
            if (i)
                s += QStringLiteral(", ");
            s += quote(st.columns[i]) + QStringLiteral(" = ") + expr(*st.values[i]);
        }
        if (st.where)
            s += QStringLiteral(" WHERE ") + expr(*st.where);
        return s;
    }
    case Statement::Kind::Insert: {
        QString s = QStringLiteral("INSERT INTO ") + st.table->physical + QStringLiteral(" (");
        for (size_t i = 0; i < st.columns.size(); ++i) {
            if (i)
                s += QStringLiteral(", ");
            s += quote(st.columns[i]);
        }
        s += QStringLiteral(") ");
        if (st.query)
            s += query(*st.query);
        else
            s += QStringLiteral("VALUES (") + list(st.values) + u')';
        return s;
    }
    case Statement::Kind::Call: return procedureCall(quote(st.callName), list(st.values));
    case Statement::Kind::NoOp: return noOp();
    case Statement::Kind::Block: break;
    }
    return noOp();
}

QString Emitter::query(const Query& q)
{
    QString s;
    for (size_t i = 0; i < q.cores.size(); ++i) {
        if (i)
            s += u' ' + setOperator(q.setOps[i - 1]) + u' ';
        s += core(*q.cores[i]);
    }
    if (!q.orderBy.empty()) {
        s += QStringLiteral(" ORDER BY ");
        for (size_t i = 0; i < q.orderBy.size(); ++i) {
            const OrderItem& oi = q.orderBy[i];
            if (i)
                s += QStringLiteral(", ");
            QString term;
            if (oi.aliasOf >= 0)
                term = quote(q.columns[static_cast<size_t>(oi.aliasOf)].name);
            else if (oi.expr->dateLiteral)
                term = u'(' + expr(*oi.expr) + QStringLiteral(" + 0)");  // a constant, not a position
            else
                term = expr(*oi.expr);
            s += orderTerm(term, oi.desc, oi.nulls);
        }
    }
    return s;
}

// Oracle sorts NULLs as the largest value: last ascending, first descending.
QString Emitter::orderTerm(const QString& term, bool desc, int nulls) const
{
    QString s = term;
    if (desc)
        s += QStringLiteral(" DESC");
    const bool nullsFirst = nulls == 1 || (nulls == 0 && desc);
    s += nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
    return s;
}

QString Emitter::core(const SelectCore& c, const std::vector<const Expr*>* values)
{
    // Inlined derived tables first: the select list may name their columns.
    QHash<const FromItem*, InlinedDerived> inlined;
    if (c.planned && inlinesOuterJoinedDerivedJoins())
        for (const auto& lj : c.leftJoins) {
            InlinedDerived d;
            if (prepareInline(lj, d))
                inlined.insert(lj.item, std::move(d));
        }
    QString s = QStringLiteral("SELECT ");
    if (values) {
        for (size_t i = 0; i < values->size(); ++i) {
            if (i)
                s += QStringLiteral(", ");
            s += expr(*(*values)[i]) + QStringLiteral(" AS ") + layerColumn(i);
        }
    } else {
        if (c.distinct)
            s += QStringLiteral("DISTINCT ");
        for (size_t i = 0; i < c.outputs.size(); ++i) {
            if (i)
                s += QStringLiteral(", ");
            s += expr(*c.outputs[i].expr) + QStringLiteral(" AS ") + quote(c.outputs[i].name);
        }
    }
    s += QStringLiteral(" FROM ");
    if (c.planned) {
        for (size_t i = 0; i < c.innerItems.size(); ++i) {
            if (i)
                s += innerJoinSeparator();
            s += fromItem(*c.innerItems[i]);
        }
        for (const auto& lj : c.leftJoins) {
            if (const auto d = inlined.constFind(lj.item); d != inlined.cend()) {
                s += inlinedJoins(lj, *d);
                continue;
            }
            s += QStringLiteral(" LEFT JOIN ") + fromItem(*lj.item) + QStringLiteral(" ON ");
            for (size_t i = 0; i < lj.on.size(); ++i) {
                if (i)
                    s += QStringLiteral(" AND ");
                s += operand(*lj.on[i], Prec::And);
            }
        }
        if (!c.whereRest.empty()) {
            s += QStringLiteral(" WHERE ");
            for (size_t i = 0; i < c.whereRest.size(); ++i) {
                if (i)
                    s += QStringLiteral(" AND ");
                s += operand(*c.whereRest[i], Prec::And);
            }
        }
    } else {
        for (size_t i = 0; i < c.from.size(); ++i) {
            if (i)
                s += innerJoinSeparator();
            s += fromItem(*c.from[i]);
        }
        if (c.where)
            s += QStringLiteral(" WHERE ") + expr(*c.where);
    }
    if (!c.groupBy.empty()) {
        // Oracle groups by a number literal as a constant; SQLite would read it as a
        // column position.
        s += QStringLiteral(" GROUP BY ");
        for (size_t i = 0; i < c.groupBy.size(); ++i) {
            if (i)
                s += QStringLiteral(", ");
            const Expr& g = *c.groupBy[i];
            s += g.kind == ExprKind::Number ? u'(' + expr(g) + QStringLiteral(" + 0)") : expr(g);
        }
    }
    if (c.having)
        s += QStringLiteral(" HAVING ") + expr(*c.having);
    return s;
}

// An outer-joined derived table D = (SELECT ... FROM t1, ..., tn WHERE w1 AND ... AND wk),
// a plain inner join of tables, is built whole by a target that cannot merge it into the
// outer query (SQLite materialises the right side of a LEFT JOIN that is a join): its cost
// then follows the tables, not the rows that match. It is written instead as outer joins
// of its own tables, each under a name of its own ("D.t1"), so every table is reached
// through its indexes from the rows that need it:
//
//   LEFT JOIN t1 ON <D's outer condition> AND <the w on t1 alone> AND EXISTS (SELECT 1 FROM t2, ..., tn WHERE <the other w>)
//   LEFT JOIN t2 ON <t1 matched> AND <the w completed by t2> AND EXISTS (SELECT 1 FROM t3, ..., tn WHERE ...)
//   ...
//
// t1, the anchor, is the table whose column the outer condition compares by equality;
// every column of D the condition names must be a plain column of it. A row of t_i joins
// only when the rest of the inner join can be completed from it, so the rows are exactly
// those of the inner join (each combination once), and none at all (every t_i null) when
// D has no row for the outer row. D's columns become their expressions, null when t1 did
// not match, as D's columns are.
bool Emitter::prepareInline(const SelectCore::LeftJoin& lj, InlinedDerived& out)
{
    const FromItem& f = *lj.item;
    if (f.kind != FromItem::Kind::Derived || !f.derived || f.alias.isEmpty())
        return false;
    const Query& q = *f.derived;
    if (q.cores.size() != 1 || !q.orderBy.empty())
        return false;
    const SelectCore& c = *q.cores[0];
    if (c.distinct || !c.groupBy.empty() || c.having || c.planned || c.from.size() < 2)
        return false;
    QSet<const FromItem*> tables;
    for (const auto& t : c.from) {
        if (t->kind != FromItem::Kind::Table)
            return false;
        tables.insert(t.get());
    }
    for (const auto& o : c.outputs)
        if (!o.expr || aggregates(*o.expr))
            return false;
    std::vector<const Expr*> where;
    if (c.where)
        conjuncts(*c.where, where);
    for (const Expr* w : where)
        if (aggregates(*w))
            return false;
    auto output = [&](const QString& name) -> const Expr* {
        for (const auto& o : c.outputs)
            if (o.name == name)
                return o.expr;
        return nullptr;
    };

    // The anchor and its guard column, from the outer condition.
    const FromItem* anchor = nullptr;
    QString guardColumn;
    for (const ExprPtr& on : lj.on) {
        QStringList names;
        columnsOf(*on, &f, names);
        for (const QString& name : names) {
            const Expr* o = name.isEmpty() ? nullptr : output(name);
            if (!o || o->kind != ExprKind::Column || !tables.contains(o->source))
                return false;
            if (anchor && anchor != o->source)
                return false;
            anchor = o->source;
        }
        if (on->kind == ExprKind::Binary && on->binaryOp == BinaryOp::Equal && on->args.size() == 2
            && guardColumn.isEmpty())
            for (const ExprPtr& side : on->args)
                if (side->kind == ExprKind::Column && side->source == &f)
                    guardColumn = output(side->column)->column;
    }
    if (!anchor || guardColumn.isEmpty())
        return false;

    out.order.push_back(anchor);
    for (const auto& t : c.from)
        if (t.get() != anchor)
            out.order.push_back(t.get());
    out.placed.assign(out.order.size(), {});
    for (const Expr* w : where) {
        QSet<const FromItem*> used;
        sourcesOf(*w, used);
        std::size_t at = 0;
        for (std::size_t i = 0; i < out.order.size(); ++i)
            if (used.contains(out.order[i]))
                at = i;
        out.placed[at].push_back(w);
    }
    for (const FromItem* t : out.order)
        renamed_.insert(t, quote(f.alias + u'.' + t->alias));
    out.guard = renamed_.value(anchor) + u'.' + quote(guardColumn);
    QHash<QString, QString> columns;
    for (const auto& o : c.outputs) {
        const QString text = expr(*o.expr);
        if (o.expr->kind == ExprKind::Column && tables.contains(o.expr->source))
            columns.insert(o.name, text);
        else
            columns.insert(o.name, QStringLiteral("CASE WHEN ") + out.guard + QStringLiteral(" IS NULL THEN NULL ELSE ")
                                       + text + QStringLiteral(" END"));
    }
    inlined_.insert(&f, columns);
    return true;
}

QString Emitter::inlinedJoins(const SelectCore::LeftJoin& lj, const InlinedDerived& d)
{
    QString s;
    const std::size_t n = d.order.size();
    for (std::size_t i = 0; i < n; ++i) {
        const FromItem* t = d.order[i];
        QStringList conditions;
        if (i == 0)
            for (const ExprPtr& on : lj.on)
                conditions << operand(*on, Prec::And);
        else
            conditions << d.guard + QStringLiteral(" IS NOT NULL");
        for (const Expr* w : d.placed[i])
            conditions << operand(*w, Prec::And);
        if (i + 1 < n) {
            QString rest = QStringLiteral("EXISTS (SELECT 1 FROM ");
            QStringList tail;
            for (std::size_t j = i + 1; j < n; ++j) {
                if (j > i + 1)
                    rest += QStringLiteral(", ");
                rest += d.order[j]->physical + QStringLiteral(" AS ") + renamed_.value(d.order[j]);
                for (const Expr* w : d.placed[j])
                    tail << operand(*w, Prec::And);
            }
            if (!tail.isEmpty())
                rest += QStringLiteral(" WHERE ") + tail.join(QStringLiteral(" AND "));
            conditions << rest + u')';
        }
        s += QStringLiteral(" LEFT JOIN ") + t->physical + QStringLiteral(" AS ") + renamed_.value(t)
             + QStringLiteral(" ON ") + conditions.join(QStringLiteral(" AND "));
    }
    return s;
}

QString Emitter::fromItem(const FromItem& f)
{
    switch (f.kind) {
    case FromItem::Kind::Table: return f.physical + QStringLiteral(" AS ") + quote(f.alias);
    case FromItem::Kind::Derived: {
        QString s = u'(' + query(*f.derived) + u')';
        if (!f.alias.isEmpty())
            s += QStringLiteral(" AS ") + quote(f.alias);
        else if (derivedTablesNeedAlias())
            s += QStringLiteral(" AS ") + quote(QStringLiteral("_derivada_%1").arg(++unnamedDerived_));
        return s;
    }
    case FromItem::Kind::Join: {
        QString s = fromItem(*f.left) + u' ' + QLatin1String(spelling(f.joinType)) + QStringLiteral(" JOIN ")
                    + fromItem(*f.right);
        if (f.on)
            s += QStringLiteral(" ON ") + expr(*f.on);
        return s;
    }
    }
    return {};
}

QString Emitter::list(const std::vector<ExprPtr>& v, size_t from, size_t to)
{
    QString s;
    for (size_t i = from; i < v.size() && i < to; ++i) {
        if (i > from)
            s += QStringLiteral(", ");
        s += expr(*v[i]);
    }
    return s;
}

QString Emitter::window(const WindowSpec& w)
{
    QString s = QStringLiteral(" OVER (");
    if (!w.partitionBy.empty())
        s += QStringLiteral("PARTITION BY ") + list(w.partitionBy);
    if (!w.orderBy.empty()) {
        if (!w.partitionBy.empty())
            s += u' ';
        s += QStringLiteral("ORDER BY ");
        for (size_t i = 0; i < w.orderBy.size(); ++i) {
            if (i)
                s += QStringLiteral(", ");
            s += orderTerm(expr(*w.orderBy[i].expr), w.orderBy[i].desc, w.orderBy[i].nulls);
        }
    }
    return s + u')';
}

QString Emitter::expr(const Expr& e)
{
    if (!hoisted_.isEmpty())
        if (const auto h = hoisted_.constFind(&e); h != hoisted_.cend())
            return *h;
    switch (e.kind) {
    case ExprKind::Number: {
        QString t = e.text;
        if (t.startsWith(u'.'))
            t.prepend(u'0');
        if (t.endsWith(u'.'))
            t.chop(1);
        // A date literal before 1899 is a negative day count: "- -1", never "--1".
        return t.startsWith(u'-') ? u'(' + t + u')' : t;
    }
    case ExprKind::String: return literal(e.text);
    case ExprKind::Null: return typedNull(e.type);
    case ExprKind::Bind: return parameterMarker(e.index);
    case ExprKind::Column:
        if (e.source && !renamed_.isEmpty()) {
            if (const auto d = inlined_.constFind(e.source); d != inlined_.cend())
                if (const auto c = d->constFind(e.column); c != d->cend())
                    return *c;
            if (const auto r = renamed_.constFind(e.source); r != renamed_.cend())
                return *r + u'.' + quote(e.column);
        }
        if (e.source && !e.source->alias.isEmpty())
            return quote(e.source->alias) + u'.' + quote(e.column);
        return quote(e.column);
    case ExprKind::Star: return QStringLiteral("*");
    case ExprKind::Unary: {
        const QLatin1String op(spelling(e.unaryOp));
        switch (e.unaryOp) {
        case UnaryOp::Not: return op + u' ' + operand(*e.args[0], Prec::Not);
        case UnaryOp::Minus:
        case UnaryOp::Plus: {
            // "- -x", never "--x", which would start a comment.
            const QString x = operand(*e.args[0], Prec::Sign);
            return x.startsWith(u'-') || x.startsWith(u'+') ? op + u' ' + x : op + x;
        }
        }
        return {};
    }
    case ExprKind::Binary: return chain(e);
    case ExprKind::Call: {
        const QString name = e.quotedName ? quote(e.text) : callName(e);
        QStringList args;
        const bool regroupable = !e.distinct && !e.over && !e.quotedName && isRegroupable(e.text);
        if (regroupable) {
            for (const Expr* a : flattenedArguments(e))
                args << runtimeArgument(e.text, *a);
        } else {
            for (const ExprPtr& a : e.args)
                args << (e.quotedName ? expr(*a) : runtimeArgument(e.text, *a));
        }
        QString s;
        if (e.text == QLatin1String("ora_listagg"))
            s = orderedAggregate(name, args);
        else if (regroupable)
            s = regroupedCall(name, args);
        else
            s = name + u'(' + (e.distinct ? QStringLiteral("DISTINCT ") : QString()) + args.join(QStringLiteral(", "))
                + u')';
        if (e.over)
            s += window(*e.over);
        return s;
    }
    case ExprKind::Case: {
        QString s = QStringLiteral("CASE");
        if (e.hasOperand && !e.decode) {
            s += u' ' + expr(*e.args[0]);
            for (size_t i = 1; i + 1 < e.args.size(); i += 2)
                s += QStringLiteral(" WHEN ") + expr(*e.args[i]) + QStringLiteral(" THEN ") + expr(*e.args[i + 1]);
            if (e.hasElse)
                s += QStringLiteral(" ELSE ") + expr(*e.args.back());
            return s + QStringLiteral(" END");
        }
        // CASE WHEN a THEN x ELSE CASE WHEN b THEN y ELSE z END END is CASE WHEN a THEN x
        // WHEN b THEN y ELSE z END: the same tests in the same order. A DECODE is such a CASE
        // too (each search value a test of its own), so a chain of them in their defaults,
        // as reports write their tables of codes, is one CASE however long it is.
        const Expr* c = &e;
        while (true) {
            const size_t end = c->hasElse ? c->args.size() - 1 : c->args.size();
            if (c->decode) {
                const QString operand = this->operand(*c->args[0], Prec::Comparison + 1);
                for (size_t i = 1; i + 1 < end; i += 2)
                    s += QStringLiteral(" WHEN ")
                         + nullSafeEquals(operand, this->operand(*c->args[i], Prec::Comparison + 1))
                         + QStringLiteral(" THEN ") + expr(*c->args[i + 1]);
            } else {
                for (size_t i = 0; i + 1 < end; i += 2)
                    s += QStringLiteral(" WHEN ") + expr(*c->args[i]) + QStringLiteral(" THEN ")
                         + expr(*c->args[i + 1]);
            }
            if (!c->hasElse)
                break;
            const Expr& rest = *c->args.back();
            if (rest.kind != ExprKind::Case || (rest.hasOperand && !rest.decode) || hoisted_.contains(&rest)) {
                s += QStringLiteral(" ELSE ") + expr(rest);
                break;
            }
            c = &rest;
        }
        return s + QStringLiteral(" END");
    }
    case ExprKind::Between:
        return operand(*e.args[0], Prec::Comparison + 1)
               + (e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "))
               + operand(*e.args[1], Prec::Comparison + 1) + QStringLiteral(" AND ")
               + operand(*e.args[2], Prec::Comparison + 1);
    case ExprKind::In: {
        QString s = operand(*e.args[0], Prec::Comparison + 1)
                    + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN ("));
        s += e.sub ? query(*e.sub) : list(e.args, 1);
        return s + u')';
    }
    case ExprKind::Like: {
        QString s = operand(*e.args[0], Prec::Comparison + 1)
                    + (e.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
                    + operand(*e.args[1], Prec::Comparison + 1);
        if (e.args.size() > 2)
            s += QStringLiteral(" ESCAPE ") + operand(*e.args[2], Prec::Comparison + 1);
        return s;
    }
    case ExprKind::IsNull:
        return operand(*e.args[0], Prec::Comparison + 1)
               + (e.negated ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL"));
    case ExprKind::Exists: return QStringLiteral("EXISTS (") + query(*e.sub) + u')';
    case ExprKind::Subquery: return u'(' + query(*e.sub) + u')';
    case ExprKind::TextAsPeer:
        // A target may print the text as it is, where the node stands for an atom.
        return textAsPeer(operand(*e.args[0], Prec::Atom), expr(*e.args[1]));
    case ExprKind::Function: {
        // The analyzer turns every function it knows into a call of the target; one left
        // over has no spelling here, and anything printed in its place runs another statement.
        const QStringList name(e.parts.begin(), e.parts.end());
        throwUnsupported(e.pos, QStringLiteral("função %1 não traduzida").arg(name.join(u'.')));
    }
    case ExprKind::SysFunc: throwUnsupported(e.pos, QStringLiteral("função %1 não traduzida").arg(e.text));
    }
    throwUnsupported(e.pos, QStringLiteral("expressão de tipo desconhecido"));
}

// ---- layers ----------------------------------------------------------------------------
// A select list nesting deeper than the target's parser takes (SQLite's stack holds about
// a hundred entries; a call costs it up to five) is written in layers, each a common table
// expression over the one below:
//
//   WITH "_camada_2" AS (SELECT <the deepest parts> AS "_v1", ... FROM <the FROM, WHERE,
//                        GROUP BY and HAVING as they are>),
//        "_camada_1" AS (SELECT <the middle parts, on "_camada_2"'s columns> FROM "_camada_2")
//   SELECT [DISTINCT] <the outer parts, on "_camada_1"'s columns> AS <the names> FROM "_camada_1"
//   ORDER BY ...
//
// Each row of a layer is a row of the select list, so every part is computed for the
// same rows, as often, as in the nest. A part is taken down only from where the nest
// evaluates it for every row: through the arguments of a function (all evaluated before
// the call), of an operator and a sign, never from a branch of a CASE or a later argument
// of coalesce, which the nest may never evaluate (and which could raise an error there).
// A column is taken down from anywhere (reading it raises nothing). Aggregates, window
// functions, subqueries and anything else stay whole in the layer below, where the
// statement's own FROM is. What cannot be split so is written as it is, and refused.

namespace {

constexpr int layerBudget = 70;  // of the parser's stack, for one layer's expressions

// What a node costs the parser's stack above its operands, at most.
int parserCost(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Call: return 5;
    case ExprKind::Case: return 6;
    case ExprKind::Unary: return 2;
    case ExprKind::Subquery:
    case ExprKind::Exists: return 10;
    default: return 3;
    }
}

int nestCost(const Expr& e)
{
    int deepest = 0;
    for (const ExprPtr& a : e.args)
        deepest = std::max(deepest, nestCost(*a));
    return e.args.empty() && !e.sub ? 0 : deepest + parserCost(e);
}

// Nothing of a row in it: it may stay in any layer.
bool readsNoRow(const Expr& e)
{
    if (e.kind == ExprKind::Column || e.sub || isAggregateCall(e) || e.kind == ExprKind::Star)
        return false;
    return std::all_of(e.args.begin(), e.args.end(), [](const ExprPtr& a) { return readsNoRow(*a); });
}

// A node whose operands are all evaluated whenever it is.
bool evaluatesEveryOperand(const Expr& e)
{
    if (e.kind == ExprKind::Call)
        return !isAggregateCall(e);
    if (e.kind == ExprKind::Unary)
        return e.unaryOp != UnaryOp::Not;
    if (e.kind == ExprKind::Binary)
        return e.binaryOp == BinaryOp::Add || e.binaryOp == BinaryOp::Subtract || e.binaryOp == BinaryOp::Multiply;
    return false;
}

}  // namespace

QString Emitter::layerColumn(size_t index) const { return quote(QStringLiteral("_v%1").arg(index + 1)); }

// Splits `e` at `cost` of the layer's budget: what goes down becomes a value of the layer
// below (`down`), named in `refs`. False when a part would have to go down from where the
// nest may not evaluate it.
bool Emitter::splitLayer(const Expr& e, int cost, bool conditional, const QString& below,
                         std::vector<const Expr*>& down, QHash<const Expr*, QString>& refs) const
{
    if (readsNoRow(e) && cost + nestCost(e) <= layerBudget)
        return true;
    if (cost + parserCost(e) <= layerBudget && evaluatesEveryOperand(e)) {
        const bool onlyFirst = e.kind == ExprKind::Call && e.text == QLatin1String("coalesce");
        for (size_t i = 0; i < e.args.size(); ++i)
            if (!splitLayer(*e.args[i], cost + parserCost(e), conditional || (onlyFirst && i > 0), below, down, refs))
                return false;
        return true;
    }
    if (conditional && e.kind != ExprKind::Column)
        return false;
    refs.insert(&e, below + u'.' + layerColumn(down.size()));
    down.push_back(&e);
    return true;
}

QString Emitter::layeredQuery(const Query& q)
{
    std::vector<const Expr*> orderValues;
    for (const OrderItem& oi : q.orderBy)
        if (oi.aliasOf < 0 && oi.expr->kind != ExprKind::Number)
            orderValues.push_back(oi.expr.get());
    if (!orderValues.empty() && q.cores.size() != 1)
        return {};  // a compound's order names its columns

    struct Layer {
        QString name;
        std::vector<const Expr*> values;
        QHash<const Expr*, QString> refs;  // its parts computed by the layer below
    };
    QStringList tables;
    QString body;
    QHash<const Expr*, QString> orderRefs;
    bool anyLayered = false;
    for (size_t ci = 0; ci < q.cores.size(); ++ci) {
        const SelectCore& c = *q.cores[ci];
        std::vector<Layer> layers(1);
        for (const auto& o : c.outputs)
            layers[0].values.push_back(o.expr);
        if (ci == 0)
            layers[0].values.insert(layers[0].values.end(), orderValues.begin(), orderValues.end());
        while (true) {
            Layer& top = layers.back();
            const bool fits = std::all_of(top.values.begin(), top.values.end(),
                                          [](const Expr* v) { return nestCost(*v) <= layerBudget; });
            if (fits)
                break;
            Layer next;
            next.name = quote(QStringLiteral("_camada_%1").arg(++layerTables_));
            for (const Expr* v : top.values)
                if (!splitLayer(*v, 0, false, next.name, next.values, top.refs))
                    return {};
            const bool allDown = next.values.size() == top.values.size()
                                 && std::all_of(top.values.begin(), top.values.end(),
                                                [&](const Expr* v) { return top.refs.contains(v); });
            if (next.values.empty() || allDown)
                return {};  // nothing could be kept above: no layer makes it shallower
            layers.push_back(std::move(next));
        }
        if (ci)
            body += u' ' + setOperator(q.setOps[ci - 1]) + u' ';
        if (layers.size() == 1) {
            body += core(c);
            continue;
        }
        anyLayered = true;
        // The bottom layer reads the statement's FROM; each above reads the one below.
        const size_t n = layers.size();
        tables << layers[n - 1].name + QStringLiteral(" AS (") + core(c, &layers[n - 1].values) + u')';
        for (size_t k = n - 2; k >= 1; --k) {
            hoisted_ = layers[k].refs;
            QString s = QStringLiteral("SELECT ");
            for (size_t i = 0; i < layers[k].values.size(); ++i)
                s += (i ? QStringLiteral(", ") : QString()) + expr(*layers[k].values[i]) + QStringLiteral(" AS ")
                     + layerColumn(i);
            tables << layers[k].name + QStringLiteral(" AS (") + s + QStringLiteral(" FROM ") + layers[k + 1].name
                          + u')';
        }
        hoisted_ = layers[0].refs;
        QString s = QStringLiteral("SELECT ");
        if (c.distinct)
            s += QStringLiteral("DISTINCT ");
        for (size_t i = 0; i < c.outputs.size(); ++i)
            s += (i ? QStringLiteral(", ") : QString()) + expr(*c.outputs[i].expr) + QStringLiteral(" AS ")
                 + quote(c.outputs[i].name);
        body += s + QStringLiteral(" FROM ") + layers[1].name;
        if (ci == 0)
            orderRefs = layers[0].refs;
        hoisted_.clear();
    }
    if (!anyLayered)
        return {};
    QString s = QStringLiteral("WITH ") + tables.join(QStringLiteral(", ")) + u' ' + body;
    if (!q.orderBy.empty()) {
        hoisted_ = orderRefs;
        s += QStringLiteral(" ORDER BY ");
        for (size_t i = 0; i < q.orderBy.size(); ++i) {
            const OrderItem& oi = q.orderBy[i];
            s += (i ? QStringLiteral(", ") : QString())
                 + orderTerm(oi.aliasOf >= 0 ? quote(q.columns[static_cast<size_t>(oi.aliasOf)].name) : expr(*oi.expr),
                             oi.desc, oi.nulls);
        }
        hoisted_.clear();
    }
    return s;
}

QString Emitter::orderedAggregate(const QString& name, const QStringList& args) const
{
    return name + u'(' + args.join(QStringLiteral(", ")) + u')';
}

QString Emitter::callName(const Expr& call) const { return runtimeFunction(call.text, call.pos); }

QString Emitter::typedNull(FieldType) const { return QStringLiteral("NULL"); }

QString Emitter::nullSafeEquals(const QString& a, const QString& b) const { return a + QStringLiteral(" IS ") + b; }

// The translation is made for the kinds of the values bound: a peer of unknown kind is a
// NULL (or a value the caller did not type), decided when the statement runs.
QString Emitter::textAsPeer(const QString& text, const QString& peer) const
{
    return QStringLiteral("CASE WHEN typeof(") + peer + QStringLiteral(") IN ('integer', 'real') THEN ")
           + runtimeFunction(QStringLiteral("ora_to_number")) + u'(' + text + QStringLiteral(") ELSE ") + text
           + QStringLiteral(" END");
}

QString Emitter::runtimeArgument(const QString& function, const Expr& arg)
{
    (void)function;
    return expr(arg);
}

// Binding strength of what expr() prints for a node, in the target's grammar (the same
// order in SQLite and PostgreSQL for everything printed here).
int Emitter::precedence(const Expr& e)
{
    switch (e.kind) {
    case ExprKind::Unary:
        switch (e.unaryOp) {
        case UnaryOp::Not: return Prec::Not;
        case UnaryOp::Minus:
        case UnaryOp::Plus: return Prec::Sign;
        }
        return Prec::Sign;
    case ExprKind::Binary:
        switch (e.binaryOp) {
        case BinaryOp::Or: return Prec::Or;
        case BinaryOp::And: return Prec::And;
        case BinaryOp::Add:
        case BinaryOp::Subtract: return Prec::Additive;
        case BinaryOp::Multiply:
        case BinaryOp::Divide: return Prec::Multiplicative;
        case BinaryOp::Equal:
        case BinaryOp::NotEqual:
        case BinaryOp::Less:
        case BinaryOp::Greater:
        case BinaryOp::LessEqual:
        case BinaryOp::GreaterEqual:
        case BinaryOp::Concat:  // lowered by the analyzer: chain() refuses one left over
            return Prec::Comparison;
        }
        return Prec::Comparison;
    case ExprKind::Between:
    case ExprKind::In:
    case ExprKind::Like:
    case ExprKind::IsNull: return Prec::Comparison;
    default: return Prec::Atom;
    }
}

// The node printed so that it binds at least as tightly as `least`: in parentheses only
// when it would not. Needless parentheses cost the target's parser a stack level each.
QString Emitter::operand(const Expr& e, int least)
{
    const QString s = expr(e);
    return precedence(e) < least ? u'(' + s + u')' : s;
}

// A chain a op b op c ...: the first operand may bind like the chain itself (a chain is
// taken left to right), the others must bind tighter, so a written a - (b - c) keeps
// its parentheses. Comparisons take operands tighter than any comparison.
//
// A target evaluates a long chain as a nest as deep as the chain (SQLite refuses an
// expression deeper than 1000), so a chain longer than chainGroup terms is printed as
// groups of chainGroup terms, and groups of groups: the depth grows with the logarithm
// of the length. AND, OR, + and * regroup freely; a group that follows a minus has the
// signs inside it turned over (a - b + c = a - (b - c)).
QString Emitter::chain(const Expr& e)
{
    const int prec = precedence(e);
    if (prec == Prec::Comparison) {
        const QLatin1String op(spelling(e.binaryOp));
        if (e.args.size() != 2 || !e.ops.empty() || !isComparison(e.binaryOp))
            throwUnsupported(e.pos, QStringLiteral("operador %1 não traduzido").arg(op));
        return operand(*e.args[0], prec + 1) + u' ' + op + u' ' + operand(*e.args[1], prec + 1);
    }
    // a + (b + c) written (b + c) + a needs no parentheses, and a nested sum or product
    // costs the target's parser no level: the two numbers added are the same.
    if (e.args.size() == 2 && (e.op(0) == BinaryOp::Add || e.op(0) == BinaryOp::Multiply) && isNumber(e.args[0]->type)
        && isNumber(e.args[1]->type) && precedence(*e.args[1]) == prec && precedence(*e.args[0]) != prec)
        return operand(*e.args[1], prec) + u' ' + QLatin1String(spelling(e.op(0))) + u' '
               + operand(*e.args[0], prec + 1);
    using Term = std::pair<std::optional<BinaryOp>, QString>;  // the operator before the term (none before the first)
    std::vector<Term> terms;
    terms.reserve(e.args.size());
    terms.emplace_back(std::nullopt, operand(*e.args[0], prec));
    for (size_t i = 1; i < e.args.size(); ++i)
        terms.emplace_back(e.op(i - 1), operand(*e.args[i], prec + 1));
    while (terms.size() > chainGroup) {
        std::vector<Term> groups;
        for (size_t g = 0; g < terms.size(); g += chainGroup) {
            const size_t end = std::min(terms.size(), g + chainGroup);
            if (end - g == 1) {
                groups.push_back(std::move(terms[g]));
                continue;
            }
            const bool turn = terms[g].first == BinaryOp::Subtract;
            QString text = u'(' + terms[g].second;
            for (size_t k = g + 1; k < end; ++k) {
                BinaryOp op = *terms[k].first;
                if (turn)
                    op = op == BinaryOp::Subtract ? BinaryOp::Add : op == BinaryOp::Add ? BinaryOp::Subtract : op;
                text += u' ' + QLatin1String(spelling(op)) + u' ' + terms[k].second;
            }
            groups.emplace_back(terms[g].first, text + u')');
        }
        terms = std::move(groups);
    }
    QString s = terms[0].second;
    for (size_t i = 1; i < terms.size(); ++i)
        s += u' ' + QLatin1String(spelling(*terms[i].first)) + u' ' + terms[i].second;
    return s;
}

// Runtime functions whose arguments can be split into nested calls of the same function
// without changing the result (the catalogue says which): a target caps the number of
// arguments (SQLite at 127).
bool Emitter::isRegroupable(const QString& runtimeName)
{
    const RuntimeFunction* f = findRuntimeFunction(runtimeName);
    return f && f->nests;
}

// The arguments of a call of such a function with the calls of the same function among
// them opened up: coalesce(a, coalesce(b, c)) is coalesce(a, b, c), as NVL(NVL(a, b), c)
// is, and a || (b || c) one concatenation. A call the target must see nested costs its
// parser a stack level per argument list it is in. A call a layer below computes stays
// that layer's column.
std::vector<const Expr*> Emitter::flattenedArguments(const Expr& call) const
{
    std::vector<const Expr*> out;
    std::vector<const Expr*> pending;  // right to left, the next one at the back
    for (auto a = call.args.rbegin(); a != call.args.rend(); ++a)
        pending.push_back(a->get());
    while (!pending.empty()) {
        const Expr* a = pending.back();
        pending.pop_back();
        if (a->kind == ExprKind::Call && a->text == call.text && !a->quotedName && !a->distinct && !a->over
            && !hoisted_.contains(a)) {
            for (auto b = a->args.rbegin(); b != a->args.rend(); ++b)
                pending.push_back(b->get());
            continue;
        }
        out.push_back(a);
    }
    return out;
}

QString Emitter::regroupedCall(const QString& name, QStringList args) const
{
    while (static_cast<size_t>(args.size()) > maxCallArguments) {
        QStringList groups;
        for (qsizetype g = 0; g < args.size(); g += static_cast<qsizetype>(maxCallArguments)) {
            const QStringList part = args.mid(g, static_cast<qsizetype>(maxCallArguments));
            groups << (part.size() == 1 ? part.front() : name + u'(' + part.join(QStringLiteral(", ")) + u')');
        }
        args = std::move(groups);
    }
    return name + u'(' + args.join(QStringLiteral(", ")) + u')';
}

QString SqliteEmitter::parameterMarker(int index) const { return u'?' + QString::number(index); }

// A comma keeps SQLite free to reorder the inner joins (CROSS JOIN would pin the order);
// in SQLite a comma binds like JOIN, so the LEFT JOINs after it see every item.
QString SqliteEmitter::innerJoinSeparator() const { return QStringLiteral(", "); }

QString SqliteEmitter::procedureCall(const QString& quotedName, const QString& args) const
{
    return QStringLiteral("SELECT ") + quotedName + u'(' + args + u')';
}

QString PostgresEmitter::parameterMarker(int index) const { return u'$' + QString::number(index); }

// The server reads "a, b LEFT JOIN c ON ..." as a, (b LEFT JOIN c): c's condition could not
// name a. Explicit cross joins keep every item visible to the LEFT JOINs that follow; the
// planner still orders them (the driver raises its join-collapse limits for the module's
// long FROM lists).
QString PostgresEmitter::innerJoinSeparator() const { return QStringLiteral(" CROSS JOIN "); }

// A parameter joined into a text keeps the type it is bound with (the runtime's text
// functions are typed): its text is made when the statement runs, as Oracle would make it.
// A CHAR column joined into a text keeps its trailing blanks, as in Oracle: the server
// drops them when it turns a bpchar into text, its output form keeps them (and a NULL
// becomes '', which the join ignores as it ignores NULL).
QString PostgresEmitter::runtimeArgument(const QString& function, const Expr& arg)
{
    if (function == QLatin1String("ora_concat")) {
        if (arg.kind == ExprKind::Bind)
            return QStringLiteral("ora_any_text(") + expr(arg) + u')';
        if (arg.kind == ExprKind::Column && arg.blankPadded)
            return QStringLiteral("format('%s', ") + expr(arg) + u')';
    }
    return expr(arg);
}

QString PostgresEmitter::procedureCall(const QString& quotedName, const QString& args) const
{
    return QStringLiteral("SELECT ") + quotedName + u'(' + args + u')';
}

// The server orders inside the aggregate: string_agg(x, separator ORDER BY keys), its
// result held to a VARCHAR2's 4000 bytes as the embedded runtime holds it.
QString PostgresEmitter::orderedAggregate(const QString& name, const QStringList& args) const
{
    QStringList keys;
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        const int direction = args[i + 1].toInt();
        keys << orderTerm(args[i], (direction & 1) != 0, direction >> 1);
    }
    return runtimeFunction(QStringLiteral("ora_listagg_limit")) + u'(' + name + u'(' + args[0] + QStringLiteral(", ")
           + args[1] + QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", ")) + QStringLiteral("))");
}

// TO_CHAR by a model written in the statement that needs neither the embedded runtime's
// number writer nor the session's names goes to a function the planner inlines whatever
// the value is (the general ones read their value in two branches, and the planner does not
// inline a function that would compute a costly argument twice).
QString PostgresEmitter::callName(const Expr& call) const
{
    if (call.args.size() == 2 && call.args[1]->kind == ExprKind::String) {
        const QString model = call.args[1]->text;
        static const QRegularExpression digits(QStringLiteral("^[09]+$"));
        static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\""));
        if (call.text == QLatin1String("ora_to_char_num") && digits.match(model).hasMatch())
            return QStringLiteral("ora_to_char_digits");
        if (call.text == QLatin1String("ora_to_char_date")) {
            const QString elements = QString(model).remove(quoted).toUpper();
            if (!elements.contains(QLatin1String("MON")) && !elements.contains(QLatin1String("DAY"))
                && !elements.contains(QLatin1String("DY")))
                return QStringLiteral("ora_to_char_date_plain");
        }
    }
    return Emitter::callName(call);
}

QString PostgresEmitter::typedNull(FieldType type) const
{
    if (type == FieldType::Float || type == FieldType::DateTime)
        return QStringLiteral("CAST(NULL AS double precision)");
    return QStringLiteral("NULL");
}

QString PostgresEmitter::nullSafeEquals(const QString& a, const QString& b) const
{
    return a + QStringLiteral(" IS NOT DISTINCT FROM ") + b;
}

// Values travel typed: a peer of unknown kind is bound to NULL, and any comparison with it
// is unknown, whichever way the text is read. The text stays as it is.
QString PostgresEmitter::textAsPeer(const QString& text, const QString& peer) const
{
    (void)peer;
    return text;
}

}  // namespace platform::db::sql
