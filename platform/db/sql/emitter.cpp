#include "platform/db/sql/emitter.h"

#include "platform/db/sql/diagnostics.h"

namespace platform::db::sql {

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

QString Emitter::setOperator(const QString& oracleOp) const
{
    return oracleOp == QLatin1String("MINUS") ? QStringLiteral("EXCEPT") : oracleOp;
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
        return query(*st.query);
    case Statement::Kind::Delete: {
        QString s = QStringLiteral("DELETE FROM ") + st.table->physical + QStringLiteral(" AS ") + quote(st.table->alias);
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
    case Statement::Kind::Call:
        return procedureCall(quote(st.callName), list(st.values));
    case Statement::Kind::NoOp:
        return noOp();
    case Statement::Kind::Block:
        break;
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

QString Emitter::core(const SelectCore& c)
{
    QString s = QStringLiteral("SELECT ");
    if (c.distinct)
        s += QStringLiteral("DISTINCT ");
    for (size_t i = 0; i < c.outputs.size(); ++i) {
        if (i)
            s += QStringLiteral(", ");
        s += expr(*c.outputs[i].expr) + QStringLiteral(" AS ") + quote(c.outputs[i].name);
    }
    s += QStringLiteral(" FROM ");
    if (c.planned) {
        for (size_t i = 0; i < c.innerItems.size(); ++i) {
            if (i)
                s += innerJoinSeparator();
            s += fromItem(*c.innerItems[i]);
        }
        for (const auto& lj : c.leftJoins) {
            s += QStringLiteral(" LEFT JOIN ") + fromItem(*lj.item) + QStringLiteral(" ON ");
            for (size_t i = 0; i < lj.on.size(); ++i) {
                if (i)
                    s += QStringLiteral(" AND ");
                s += expr(*lj.on[i]);
            }
        }
        if (!c.whereRest.empty()) {
            s += QStringLiteral(" WHERE ");
            for (size_t i = 0; i < c.whereRest.size(); ++i) {
                if (i)
                    s += QStringLiteral(" AND ");
                s += expr(*c.whereRest[i]);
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

QString Emitter::fromItem(const FromItem& f)
{
    switch (f.kind) {
    case FromItem::Kind::Table:
        return f.physical + QStringLiteral(" AS ") + quote(f.alias);
    case FromItem::Kind::Derived: {
        QString s = u'(' + query(*f.derived) + u')';
        if (!f.alias.isEmpty())
            s += QStringLiteral(" AS ") + quote(f.alias);
        else if (derivedTablesNeedAlias())
            s += QStringLiteral(" AS ") + quote(QStringLiteral("_derivada_%1").arg(++unnamedDerived_));
        return s;
    }
    case FromItem::Kind::Join: {
        QString s = fromItem(*f.left) + u' ' + f.joinType + QStringLiteral(" JOIN ") + fromItem(*f.right);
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
    switch (e.kind) {
    case ExprKind::Number: {
        QString t = e.text;
        if (t.startsWith(u'.'))
            t.prepend(u'0');
        if (t.endsWith(u'.'))
            t.chop(1);
        return t;
    }
    case ExprKind::String:
        return literal(e.text);
    case ExprKind::Null:
        return QStringLiteral("NULL");
    case ExprKind::Bind:
        return parameterMarker(e.index);
    case ExprKind::Column:
        if (e.source && !e.source->alias.isEmpty())
            return quote(e.source->alias) + u'.' + quote(e.column);
        return quote(e.column);
    case ExprKind::Star:
        return QStringLiteral("*");
    case ExprKind::Unary:
        if (e.text == QLatin1String("NOT"))
            return QStringLiteral("(NOT ") + expr(*e.args[0]) + u')';
        return u'(' + e.text + expr(*e.args[0]) + u')';
    case ExprKind::Binary:
        return u'(' + expr(*e.args[0]) + u' ' + e.text + u' ' + expr(*e.args[1]) + u')';
    case ExprKind::Call: {
        QString s = e.quotedName ? quote(e.text) : runtimeFunction(e.text);
        s += u'(';
        if (e.distinct)
            s += QStringLiteral("DISTINCT ");
        for (size_t i = 0; i < e.args.size(); ++i) {
            if (i)
                s += QStringLiteral(", ");
            s += e.quotedName ? expr(*e.args[i]) : runtimeArgument(e.text, *e.args[i]);
        }
        s += u')';
        if (e.over)
            s += window(*e.over);
        return s;
    }
    case ExprKind::Case: {
        QString s = QStringLiteral("CASE");
        size_t i = 0;
        const size_t end = e.hasElse ? e.args.size() - 1 : e.args.size();
        if (e.decode) {
            const QString operand = expr(*e.args[0]);
            for (i = 1; i + 1 < end; i += 2)
                s += QStringLiteral(" WHEN ") + nullSafeEquals(operand, expr(*e.args[i])) + QStringLiteral(" THEN ")
                     + expr(*e.args[i + 1]);
        } else {
            if (e.hasOperand) {
                s += u' ' + expr(*e.args[0]);
                i = 1;
            }
            for (; i + 1 < end; i += 2)
                s += QStringLiteral(" WHEN ") + expr(*e.args[i]) + QStringLiteral(" THEN ") + expr(*e.args[i + 1]);
        }
        if (e.hasElse)
            s += QStringLiteral(" ELSE ") + expr(*e.args.back());
        return s + QStringLiteral(" END");
    }
    case ExprKind::Between:
        return u'(' + expr(*e.args[0]) + (e.negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "))
               + expr(*e.args[1]) + QStringLiteral(" AND ") + expr(*e.args[2]) + u')';
    case ExprKind::In: {
        QString s = u'(' + expr(*e.args[0]) + (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN ("));
        s += e.sub ? query(*e.sub) : list(e.args, 1);
        return s + QStringLiteral("))");
    }
    case ExprKind::Like: {
        QString s = u'(' + expr(*e.args[0]) + (e.negated ? QStringLiteral(" NOT LIKE ") : QStringLiteral(" LIKE "))
                    + expr(*e.args[1]);
        if (e.args.size() > 2)
            s += QStringLiteral(" ESCAPE ") + expr(*e.args[2]);
        return s + u')';
    }
    case ExprKind::IsNull:
        return u'(' + expr(*e.args[0]) + (e.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
    case ExprKind::Exists:
        return QStringLiteral("EXISTS (") + query(*e.sub) + u')';
    case ExprKind::Subquery:
        return u'(' + query(*e.sub) + u')';
    case ExprKind::TextAsPeer:
        return textAsPeer(expr(*e.args[0]), expr(*e.args[1]));
    case ExprKind::Function: {
        // The analyzer turns every function it knows into a call of the target; one left
        // over has no spelling here, and anything printed in its place runs another statement.
        const QStringList name(e.parts.begin(), e.parts.end());
        throwUnsupported(e.pos, QStringLiteral("função %1 não traduzida").arg(name.join(u'.')));
    }
    case ExprKind::SysFunc:
        throwUnsupported(e.pos, QStringLiteral("função %1 não traduzida").arg(e.text));
    }
    throwUnsupported(e.pos, QStringLiteral("expressão de tipo desconhecido"));
}

QString Emitter::nullSafeEquals(const QString& a, const QString& b) const
{
    return a + QStringLiteral(" IS ") + b;
}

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

QString SqliteEmitter::parameterMarker(int index) const
{
    return u'?' + QString::number(index);
}

// A comma keeps SQLite free to reorder the inner joins (CROSS JOIN would pin the order);
// in SQLite a comma binds like JOIN, so the LEFT JOINs after it see every item.
QString SqliteEmitter::innerJoinSeparator() const
{
    return QStringLiteral(", ");
}

QString SqliteEmitter::procedureCall(const QString& quotedName, const QString& args) const
{
    return QStringLiteral("SELECT ") + quotedName + u'(' + args + u')';
}



QString PostgresEmitter::parameterMarker(int index) const
{
    return u'$' + QString::number(index);
}

// The server reads "a, b LEFT JOIN c ON ..." as a, (b LEFT JOIN c): c's condition could not
// name a. Explicit cross joins keep every item visible to the LEFT JOINs that follow; the
// planner still orders them (the driver raises its join-collapse limits for the module's
// long FROM lists).
QString PostgresEmitter::innerJoinSeparator() const
{
    return QStringLiteral(" CROSS JOIN ");
}

QString PostgresEmitter::runtimeFunction(const QString& name) const
{
    if (name == QLatin1String("char"))
        return QStringLiteral("ora_chr");
    return name;
}

// A parameter joined into a text keeps the type it is bound with (the runtime's text
// functions are typed): its text is made when the statement runs, as Oracle would make it.
QString PostgresEmitter::runtimeArgument(const QString& function, const Expr& arg)
{
    if (arg.kind == ExprKind::Bind && function == QLatin1String("ora_concat"))
        return QStringLiteral("ora_any_text(") + expr(arg) + u')';
    return expr(arg);
}

QString PostgresEmitter::procedureCall(const QString& quotedName, const QString& args) const
{
    return QStringLiteral("SELECT ") + quotedName + u'(' + args + u')';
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
