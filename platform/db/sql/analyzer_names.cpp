// Pass 1 of the analysis: names.

#include "platform/db/sql/analysis.h"
#include "platform/db/sql/diagnostics.h"
#include "platform/db/sql/function_catalogue.h"
#include "platform/db/sql/lexer.h"

#include <QStringList>

#include <cmath>

namespace platform::db::sql::analysis {

namespace {

// Builds the name as the error messages quote it: the parts S, T and C come out as "S"."T"."C",
// each part in its own quotes. Compare dotted(), whose result also becomes the name of a server
// function call.
QString quotedDotted(const std::vector<QString>& parts)
{
    QStringList l;
    for (const QString& p : parts)
        l << (u'"' + p + u'"');
    return l.join(u'.');
}

// Oracle names an unaliased expression column after its text: upper case outside
// quotes and literals, blanks removed.
QString oracleExpressionName(const QString& source)
{
    // The text is rebuilt from tokens, so blanks and line breaks between them vanish by
    // themselves. The case of an unquoted identifier is whatever the lexer put into the token;
    // nothing is upper-cased here, only in the fallback below.
    QString out;
    try {
        for (const Token& t : tokenize(source)) {
            switch (t.kind) {
            case TokenKind::Identifier: out += t.quoted ? (u'"' + t.text + u'"') : t.text; break;
            case TokenKind::String: {
                // The token holds the literal's bare value, so the quotes go back on and inner
                // ones are doubled again: the value it's is written as 'it''s'.
                QString s = t.text;
                s.replace(u'\'', QStringLiteral("''"));
                out += u'\'' + s + u'\'';
                break;
            }
            case TokenKind::Bind: out += u':' + t.text; break;
            case TokenKind::End: break;
            default: out += t.text; break;
            }
        }
    } catch (const TranslationError&) {
        // Text the lexer rejects must still yield a column name. This fallback is coarser: runs of
        // blanks shrink to one instead of vanishing, and literals are upper-cased too.
        return source.simplified().toUpper();
    }
    return out;
}

// The FROM items visible at one query level, linked to the enclosing level for correlated
// subqueries. Lookups walk from the innermost scope outwards. Both pointers are borrowed: the
// items belong to the statement tree and the parent lives on the caller's stack, so a scope must
// not outlive either. Only tables and derived tables are listed, never the join node above them.
struct Scope {
    const Scope* parent = nullptr;
    std::vector<const FromItem*> items;
};

// State of one clause while its expression tree is walked. The first three flags travel down to
// the operands, sawOuter travels back up. Each clause starts with a fresh Ctx, so (+) is refused
// unless the caller sets outerAllowed.
struct Ctx {
    bool outerAllowed = false;  // inside the WHERE clause of the SELECT being planned
    bool underOr = false;
    bool underIn = false;
    bool sawOuter = false;  // set when a (+) column was met
};

// ---- pass 1: names ---------------------------------------------------------------------
// Resolves tables against the catalog and columns against their FROM items, expands *,
// names the result columns, types what names and literals denote, checks the (+) markers
// where they stand and each function call against the function catalogue (known, arity,
// DISTINCT and OVER). Nothing is converted or lowered yet.
class NameResolver {
public:
    NameResolver(const Catalog& catalog, const BindTypes& bindTypes) : catalog_(catalog), bindTypes_(bindTypes) {}

    // Works in place on the tree and stops at the first error by throwing. Tables are resolved
    // before any expression that may name their columns, since column lookup reads
    // FromItem::columns.
    void statement(Statement& st)
    {
        switch (st.kind) {
        case Statement::Kind::Select: query(*st.query, nullptr); break;
        case Statement::Kind::Delete:
        case Statement::Kind::Update:
        case Statement::Kind::Insert: {
            resolveTable(*st.table);
            Scope scope;
            scope.items.push_back(st.table.get());
            if (st.where) {
                Ctx ctx;
                expr(st.where, scope, ctx);
            }
            // INSERT without a column list means all the table's columns in catalog order.
            // columnPos is filled in step, as the check below reads both vectors by the same
            // index; the table's position stands in for the one that was never written.
            if (st.kind == Statement::Kind::Insert && st.columns.empty()) {
                for (const ColumnInfo& c : st.table->columns) {
                    st.columns.push_back(c.name);
                    st.columnPos.push_back(st.table->pos);
                }
            }
            for (size_t i = 0; i < st.columns.size(); ++i)
                if (!findColumn(*st.table, st.columns[i]))
                    throwOracle(st.columnPos[i],
                                QStringLiteral("ORA-00904: \"%1\": identificador inválido").arg(st.columns[i]));
            if (st.kind == Statement::Kind::Insert && st.query) {
                // No parent scope is given, so the source query cannot refer to the target table's
                // columns.
                query(*st.query, nullptr);
                if (st.query->columns.size() != st.columns.size())
                    throwOracle(st.query->pos, QStringLiteral("ORA-00913: valores demais ou de menos"));
            } else {
                // Values pair with columns by index, so the counts must agree. A DELETE that has
                // neither passes as 0 against 0.
                if (st.values.size() != st.columns.size())
                    throwOracle(st.pos, QStringLiteral("ORA-00913: valores demais ou de menos"));
                Scope valueScope;
                // The right side of a SET may read the row being updated, whereas VALUES has no
                // row to read. With the empty scope a bare name there ends in ORA-00904.
                const Scope& vs = st.kind == Statement::Kind::Update ? scope : valueScope;
                for (size_t i = 0; i < st.values.size(); ++i) {
                    Ctx ctx;
                    expr(st.values[i], vs, ctx);
                }
            }
            break;
        }
        case Statement::Kind::Call: {
            // Arguments of a procedure call have no table to refer to. A bare name fails, while a
            // dotted one that matches nothing turns into a function call in resolveColumn.
            Scope empty;
            for (ExprPtr& a : st.values) {
                Ctx ctx;
                expr(a, empty, ctx);
            }
            break;
        }
        case Statement::Kind::Block:
            for (StatementPtr& s : st.body)
                statement(*s);
            break;
        case Statement::Kind::NoOp: break;
        }
    }

private:
    // ---- tables --------------------------------------------------------------------
    void resolveTable(FromItem& f)
    {
        auto cols = catalog_.columns(f.schema, f.name);
        if (!cols) {
            const QString name = f.schema.isEmpty() ? f.name : f.schema + u'.' + f.name;
            throwOracle(f.pos, QStringLiteral("ORA-00942: a tabela ou view não existe: %1").arg(name));
        }
        // The list is rebuilt, not appended to, so resolving the same item again does not
        // duplicate its columns.
        f.columns.clear();
        for (const CatalogColumn& c : *cols)
            f.columns.push_back({c.name, c.type, c.blankPadded});
        f.physical = catalog_.physicalName(f.schema, f.name);
    }

    // Walks one FROM entry depth first and appends its tables and derived tables to leaves from
    // left to right. That order is also the column order of an unqualified * in core().
    void fromItem(FromItem& f, std::vector<const FromItem*>& leaves, const Scope* parent)
    {
        switch (f.kind) {
        case FromItem::Kind::Table:
            resolveTable(f);
            leaves.push_back(&f);
            break;
        case FromItem::Kind::Derived:
            // The derived table is resolved without a parent, so it sees neither its neighbours in
            // FROM nor an enclosing query. It has to run before the next line, because query() is
            // what fills derived->columns.
            query(*f.derived, nullptr);
            f.columns = f.derived->columns;
            leaves.push_back(&f);
            break;
        case FromItem::Kind::Join: {
            fromItem(*f.left, leaves, parent);
            fromItem(*f.right, leaves, parent);
            // The ON condition comes after both sides, when leaves holds their tables. It works on
            // a copy of the list, and through parent it can still reach the enclosing query. Its
            // Ctx leaves outerAllowed off, so (+) in ON raises ORA-30563.
            if (f.on) {
                Scope s;
                s.parent = parent;
                s.items = leaves;
                Ctx ctx;
                expr(f.on, s, ctx);
            }
            break;
        }
        }
    }

    // ---- queries -------------------------------------------------------------------
    void query(Query& q, const Scope* parent)
    {
        std::vector<Scope> scopes;
        scopes.reserve(q.cores.size());
        for (auto& c : q.cores)
            scopes.push_back(core(*c, parent));
        // Result columns: names of the first branch, the first known type of any branch.
        const SelectCore& first = *q.cores.front();
        q.columns = first.resultColumns;
        for (size_t i = 1; i < q.cores.size(); ++i) {
            const auto& rc = q.cores[i]->resultColumns;
            if (rc.size() != q.columns.size())
                throwOracle(q.cores[i]->pos,
                            QStringLiteral(
                                "ORA-01789: o bloco de consulta tem um número incorreto de colunas de resultado"));
            // Only an Unknown type is filled in, never a known one replaced. With NULL in the
            // first branch and 'x' in the second, the column starts Unknown and becomes String;
            // with 1 first it stays Float.
            for (size_t k = 0; k < rc.size(); ++k)
                if (q.columns[k].type == FieldType::Unknown)
                    q.columns[k].type = rc[k].type;
        }
        for (OrderItem& oi : q.orderBy) {
            // A bare name that is a result column's name orders by that column.
            if (oi.expr->kind == ExprKind::Column && oi.expr->parts.size() == 1) {
                for (size_t k = 0; k < q.columns.size(); ++k) {
                    if (q.columns[k].name == oi.expr->parts[0]) {
                        // The first column of that name wins when several share it. Such an item
                        // skips expr() below, so aliasOf and the type are all that is recorded for
                        // it; its source is not set here.
                        oi.aliasOf = static_cast<int>(k);
                        oi.expr->type = q.columns[k].type;
                        break;
                    }
                }
                if (oi.aliasOf >= 0)
                    continue;
            }
            if (oi.expr->kind == ExprKind::Number && !oi.expr->dateLiteral)
                continue;  // position
            Ctx ctx;
            // Anything else is resolved against the tables of the first branch, the one that also
            // names the result columns. That is why the scopes are kept after core() returns.
            expr(oi.expr, scopes.front(), ctx);
        }
    }

    // Resolves one SELECT block and returns its scope for ORDER BY. FROM must come first because
    // it fills scope.items, against which all the later clauses are looked up. The address of
    // scope identifies this level in the (+) check of resolveColumn.
    Scope core(SelectCore& c, const Scope* parent)
    {
        Scope scope;
        scope.parent = parent;
        bool hasJoin = false;
        for (auto& f : c.from) {
            // Looking at the top-level entries is enough, since a nested join sits beneath another
            // join. A join inside a derived table does not count: it belongs to that query.
            hasJoin |= f->kind == FromItem::Kind::Join;
            fromItem(*f, scope.items, parent);
        }
        if (c.where) {
            Ctx ctx;
            ctx.outerAllowed = true;
            expr(c.where, scope, ctx);
            // Set only by markers of this block. Subqueries in WHERE run through core() with a Ctx
            // of their own, so theirs do not show up here.
            if (ctx.sawOuter) {
                if (hasJoin)
                    throwOracle(c.where->pos,
                                QStringLiteral(
                                    "ORA-25156: a sintaxe de junção antiga não pode ser usada com novas junções"));
                c.outerMarks = true;
            }
        }
        for (ExprPtr& g : c.groupBy) {
            Ctx ctx;
            expr(g, scope, ctx);
        }
        if (c.having) {
            Ctx ctx;
            expr(c.having, scope, ctx);
        }
        for (size_t index = 0; index < c.items.size(); ++index) {
            SelectItem& it = c.items[index];
            if (it.star) {
                // Stays null for a plain *, which then expands every item in scope; a qualified
                // star limits the loop below to one item.
                const FromItem* only = nullptr;
                if (!it.starQualifier.empty()) {
                    for (const FromItem* f : scope.items) {
                        const bool byAlias = it.starQualifier.size() == 1 && f->alias == it.starQualifier[0];
                        // SCHEMA.TABLE.* matches only while the table goes by its own name. In
                        // FROM S.EMP E the alias E differs from EMP, so S.EMP.* is refused and E.*
                        // is the valid form.
                        const bool byName = it.starQualifier.size() == 2 && f->schema == it.starQualifier[0]
                                            && f->name == it.starQualifier[1] && f->alias == f->name;
                        if (byAlias || byName)
                            only = f;
                    }
                    if (!only)
                        throwOracle(it.pos, QStringLiteral("ORA-00904: \"%1\": identificador inválido")
                                                .arg(dotted(it.starQualifier)));
                }
                for (const FromItem* f : scope.items) {
                    if (only && f != only)
                        continue;
                    for (const ColumnInfo& col : f->columns) {
                        // Each expanded column becomes a node that looks like a resolved
                        // ALIAS.COLUMN, with the fields resolveColumn would set filled in
                        // directly, because these nodes are not passed to expr().
                        auto e = newExpr(ExprKind::Column, it.pos);
                        e->parts = {f->alias, col.name};
                        e->source = f;
                        e->column = col.name;
                        e->type = col.type;
                        e->blankPadded = col.blankPadded;
                        SelectCore::Output o;
                        // The pointer has to be taken before the move on the next line empties e.
                        // The output owns this node, as no select item holds it.
                        o.expr = e.get();
                        o.owned = std::move(e);
                        o.name = col.name;
                        c.resultColumns.push_back(col);
                        c.outputs.push_back(std::move(o));
                    }
                }
                continue;
            }
            Ctx ctx;
            // Must run before it.expr is read below: resolution may replace the node by a Call,
            // and a pointer taken earlier would dangle. The kind, column name and type are only
            // final after it as well.
            expr(it.expr, scope, ctx);
            QString name = it.alias;
            // A column is named without its qualifier, so E.NAME gives NAME. A dotted name that
            // turned into a function call is no longer a Column and takes its name from the source
            // text.
            if (name.isEmpty())
                name = it.expr->kind == ExprKind::Column ? it.expr->column : oracleExpressionName(it.sourceText);
            SelectCore::Output o;
            o.expr = it.expr.get();
            o.item = static_cast<int>(index);
            o.name = name;
            c.resultColumns.push_back({name, it.expr->type, it.expr->blankPadded});
            c.outputs.push_back(std::move(o));
        }
        return scope;
    }

    // ---- expressions -----------------------------------------------------------------
    const FromItem* findAlias(const Scope& s, const QString& alias, const Scope** where) const
    {
        for (const Scope* sc = &s; sc; sc = sc->parent)
            for (const FromItem* f : sc->items)
                if (f->alias == alias) {
                    *where = sc;
                    return f;
                }
        return nullptr;
    }

    // Binds a column to its FROM item by the number of name parts. A dotted name that matches no
    // item may still be a function without parentheses, in which case e is replaced by a Call
    // node.
    void resolveColumn(ExprPtr& e, const Scope& s, Ctx& ctx)
    {
        const auto& parts = e->parts;
        const FromItem* item = nullptr;
        const Scope* owner = nullptr;
        QString col;
        if (parts.size() == 1) {
            col = parts[0];
            // The search ends at the first scope with a match, so an inner column hides an outer
            // one of the same name. Two matches within one scope are ambiguous, which is why the
            // inner loop runs on after a hit.
            for (const Scope* sc = &s; sc && !item; sc = sc->parent) {
                for (const FromItem* f : sc->items) {
                    if (findColumn(*f, col)) {
                        if (item)
                            throwOracle(e->pos,
                                        QStringLiteral("ORA-00918: coluna definida de maneira ambígua: %1").arg(col));
                        item = f;
                        owner = sc;
                    }
                }
            }
            if (!item)
                throwOracle(e->pos, QStringLiteral("ORA-00904: \"%1\": identificador inválido").arg(col));
        } else if (parts.size() == 2) {
            item = findAlias(s, parts[0], &owner);
            col = parts[1];
        } else if (parts.size() == 3) {
            for (const Scope* sc = &s; sc && !item; sc = sc->parent)
                for (const FromItem* f : sc->items)
                    if (f->kind == FromItem::Kind::Table && f->schema == parts[0] && f->name == parts[1]
                        && f->alias == f->name) {
                        item = f;
                        owner = sc;
                    }
            col = parts[2];
        } else {
            throwUnsupported(e->pos, QStringLiteral("nome com mais de três partes: %1").arg(dotted(parts)));
        }
        // Reached with two or three parts only, as a bare name has already thrown, so parts.size()
        // - 2 below is in range.
        if (!item) {
            // A table named by its own name while it has an alias is no column either.
            for (const Scope* sc = &s; sc; sc = sc->parent)
                for (const FromItem* f : sc->items)
                    if (f->kind == FromItem::Kind::Table && f->name == parts[parts.size() - 2])
                        throwOracle(e->pos,
                                    QStringLiteral("ORA-00904: %1: identificador inválido").arg(quotedDotted(parts)));
            // SCHEMA.FUNCTION or SCHEMA.PACKAGE.FUNCTION written without parentheses.
            if (e->outerJoin)
                throwOracle(e->pos, QStringLiteral("ORA-00904: \"%1\": identificador inválido").arg(dotted(parts)));
            auto call = newExpr(ExprKind::Call, e->pos);
            // parts refers into the old node, so everything needed from it is read before e is
            // overwritten.
            call->text = dotted(parts);
            call->quotedName = true;
            call->type = catalog_.functionType(call->text);
            e = std::move(call);
            return;
        }
        const ColumnInfo* ci = findColumn(*item, col);
        if (!ci)
            throwOracle(e->pos, QStringLiteral("ORA-00904: %1: identificador inválido").arg(quotedDotted(parts)));
        e->source = item;
        e->column = col;
        e->type = ci->type;
        e->blankPadded = ci->blankPadded;
        if (e->outerJoin) {
            // The marked column must belong to this very SELECT. One found in an enclosing scope
            // has a different owner and is refused even inside WHERE.
            if (!ctx.outerAllowed || owner != &s)
                throwOracle(e->pos, QStringLiteral("ORA-30563: operador de junção externa (+) não permitido aqui"));
            if (ctx.underOr || ctx.underIn)
                throwOracle(e->pos,
                            QStringLiteral(
                                "ORA-01719: operador de junção externa (+) não permitido no operando de OR ou IN"));
            ctx.sawOuter = true;
        }
    }

    void exprs(std::vector<ExprPtr>& v, const Scope& s, Ctx& ctx, size_t from = 0)
    {
        for (size_t i = from; i < v.size(); ++i)
            expr(v[i], s, ctx);
    }

    // Resolves a tree in place, operands first where there are any. Operators only pass the walk
    // on and get no type here. e is a reference to the owning pointer, because columns and
    // functions may swap in another node.
    void expr(ExprPtr& e, const Scope& s, Ctx& ctx)
    {
        switch (e->kind) {
        case ExprKind::Number: {
            if (e->dateLiteral) {
                e->type = FieldType::DateTime;
                return;
            }
            // Oracle's numbers stay below 1e126; a literal beyond is its overflow error,
            // never an infinity.
            bool ok = false;
            const double v = e->text.toDouble(&ok);
            // The limit is far below that of a double: 1e130 converts without trouble and is still
            // refused. Date literals have returned before this point, so their text is not read as
            // a number.
            if (!ok || !std::isfinite(v) || std::fabs(v) >= 1e126)
                throwOracle(e->pos, QStringLiteral("ORA-01426: estouro numérico"));
            e->type = FieldType::Float;
            return;
        }
        case ExprKind::String:
            e->type = FieldType::String;
            e->blankPadded = true;  // a text literal is a CHAR value
            return;
        case ExprKind::Null: e->type = e->textNull ? FieldType::String : FieldType::Unknown; return;
        case ExprKind::Bind:
            e->type = FieldType::Unknown;
            // The type known for the bind is kept apart in bindType, while type stays Unknown. A
            // bind missing from the map gets Unknown for both.
            e->bindType = bindTypes_.value(e->text, FieldType::Unknown);
            return;
        case ExprKind::Star: return;
        case ExprKind::Call:
        // resolveColumn and function() build Call nodes with their arguments already resolved, so
        // there is nothing left to walk.
        case ExprKind::TextAsPeer: return;  // already analysed
        case ExprKind::Column: resolveColumn(e, s, ctx); return;
        case ExprKind::SysFunc:
            e->type = e->text == QLatin1String("USER") ? FieldType::String : FieldType::DateTime;
            return;
        case ExprKind::Unary: expr(e->args[0], s, ctx); return;
        case ExprKind::Binary: {
            // A copy keeps underOr confined to the operands of this OR; in A AND (B OR C) it holds
            // for B and C but not for A. Since it is a copy, sawOuter has to be merged back, or
            // core() would miss the marker.
            Ctx inner = ctx;
            if (e->binaryOp == BinaryOp::Or)
                inner.underOr = true;
            exprs(e->args, s, inner);
            ctx.sawOuter |= inner.sawOuter;
            return;
        }
        case ExprKind::Case:
        case ExprKind::Between:
        case ExprKind::Like: exprs(e->args, s, ctx); return;
        case ExprKind::In: {
            Ctx inner = ctx;
            inner.underIn = true;
            exprs(e->args, s, inner);
            ctx.sawOuter |= inner.sawOuter;
            if (e->sub) {
                // The current scope becomes the parent, which is what lets the subquery refer to
                // columns of this query.
                query(*e->sub, &s);
                if (e->sub->columns.size() != 1)
                    throwUnsupported(e->pos, QStringLiteral("IN com subconsulta de várias colunas"));
            }
            return;
        }
        case ExprKind::IsNull: expr(e->args[0], s, ctx); return;
        case ExprKind::Exists: query(*e->sub, &s); return;
        case ExprKind::Subquery:
            query(*e->sub, &s);
            if (e->sub->columns.size() != 1)
                throwOracle(e->pos, QStringLiteral("ORA-00913: valores demais"));
            // The type is available only now, after query() has filled the subquery's result
            // columns.
            e->type = e->sub->columns[0].type;
            return;
        case ExprKind::Function: function(e, s, ctx); return;
        }
    }

    [[noreturn]] void badArgs(const Expr& e, const QString& fn) const
    {
        throwOracle(e.pos, QStringLiteral("ORA-00909: número inválido de argumentos: %1").arg(fn));
    }

    // Checks a call against the catalogue and resolves its arguments. The order of the checks
    // decides which error is reported when a call has several. Dotted names skip the catalogue and
    // become Call nodes.
    void function(ExprPtr& e, const Scope& s, Ctx& ctx)
    {
        const SourcePos pos = e->pos;
        if (e->parts.size() > 1) {
            // Server function or package function: a target function named by the
            // upper-case dotted Oracle name.
            if (e->over || e->distinct)
                throwUnsupported(pos, QStringLiteral("OVER/DISTINCT em função do servidor"));
            exprs(e->args, s, ctx);
            auto call = newExpr(ExprKind::Call, pos);
            call->text = dotted(e->parts);
            call->quotedName = true;
            // The arguments are resolved first and then moved over. The old node goes away only at
            // the assignment below, after its parts and arguments have been used.
            call->args = std::move(e->args);
            call->type = catalog_.functionType(call->text);
            e = std::move(call);
            return;
        }
        const QString& fn = e->parts[0];
        const OracleFunction* f = findOracleFunction(fn);
        // An unknown function with DISTINCT or OVER ends here as well, before its arguments are
        // looked at.
        if ((e->distinct || e->over) && !(f && f->windowed()))
            throwUnsupported(pos, QStringLiteral("%1 com DISTINCT ou OVER").arg(fn));
        if (e->over) {
            // A separate context, so (+) is not accepted inside a window even when the call stands
            // in WHERE.
            Ctx wctx;
            exprs(e->over->partitionBy, s, wctx);
            for (auto& o : e->over->orderBy)
                expr(o.expr, s, wctx);
        }
        // DECODE's arguments are counted before they are resolved, every other function's after.
        if (f && f->rule == LoweringRule::Decode && !f->acceptsArgs(static_cast<int>(e->args.size())))
            badArgs(*e, fn);
        exprs(e->args, s, ctx);
        // Checked after the arguments, so an invalid column inside an unknown function is reported
        // before the function itself.
        if (!f)
            throwUnsupported(pos, QStringLiteral("função %1").arg(fn));
        std::vector<ExprPtr>& a = e->args;
        if (!f->acceptsArgs(static_cast<int>(a.size())))
            badArgs(*e, fn);
        // A star counts as one argument for the arity check above; here it is refused wherever the
        // catalogue does not explicitly allow it for that position.
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i]->kind == ExprKind::Star && f->argKind(i) != ArgKind::AnyOrStar)
                badArgs(*e, fn);
        if (f->rule == LoweringRule::Ranking && !e->over)
            throwOracle(pos, QStringLiteral("ORA-30484: especificação de janela ausente para esta função: %1").arg(fn));
    }

    // Both are held by reference, so the caller's objects must outlive the resolver. resolveNames
    // uses it as a temporary within one expression.
    const Catalog& catalog_;
    const BindTypes& bindTypes_;
};

}  // namespace

void resolveNames(Statement& st, const Catalog& catalog, const BindTypes& bindTypes)
{
    NameResolver(catalog, bindTypes).statement(st);
}

}  // namespace platform::db::sql::analysis
