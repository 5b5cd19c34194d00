#include "platform/db/sql/analyzer.h"

#include "platform/db/sql/diagnostics.h"
#include "platform/db/sql/function_catalogue.h"
#include "platform/db/sql/parser.h"
#include "platform/db/sql/tree_walker.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace platform::db::sql {

namespace {

bool isNum(FieldType t) { return t == FieldType::Integer || t == FieldType::Float; }
bool isDate(FieldType t) { return t == FieldType::Date || t == FieldType::DateTime; }
bool isText(FieldType t) { return t == FieldType::String; }

ExprPtr newExpr(ExprKind k, const SourcePos& p)
{
    auto e = std::make_unique<Expr>();
    e->kind = k;
    e->pos = p;
    return e;
}

ExprPtr runtimeCall(const QString& fn, std::vector<ExprPtr> args, FieldType type, const SourcePos& p)
{
    auto e = newExpr(ExprKind::Call, p);
    e->text = fn;
    e->args = std::move(args);
    e->type = type;
    return e;
}

ExprPtr wrap(const char* fn, ExprPtr a, FieldType type)
{
    const SourcePos p = a->pos;
    std::vector<ExprPtr> args;
    args.push_back(std::move(a));
    return runtimeCall(QString::fromLatin1(fn), std::move(args), type, p);
}

bool isNullLiteral(const Expr& e) { return e.kind == ExprKind::Null; }

// Implicit conversion to text, as Oracle does when a number or a date meets a text context.
ExprPtr toText(ExprPtr e)
{
    if (isNum(e->type))
        return wrap("ora_num_text", std::move(e), FieldType::String);
    if (isDate(e->type))
        return wrap("ora_date_text", std::move(e), FieldType::String);
    return e;
}

// Implicit conversion to a number: a text (or a parameter, whose value may arrive as
// text) goes through TO_NUMBER, which fails with ORA-01722 as Oracle does.
ExprPtr toNumber(ExprPtr e)
{
    if (isText(e->type) || e->kind == ExprKind::Bind)
        return wrap("ora_to_number", std::move(e), FieldType::Float);
    return e;
}

ExprPtr toType(ExprPtr e, FieldType target)
{
    if (isNullLiteral(*e) || e->type == target)
        return e;
    if (isText(target))
        return toText(std::move(e));
    if (isNum(target)) {
        if (isText(e->type) || e->kind == ExprKind::Bind)
            return wrap("ora_to_number", std::move(e), FieldType::Float);
        if (isDate(e->type))
            return wrap("ora_to_number", wrap("ora_date_text", std::move(e), FieldType::String), FieldType::Float);
        return e;
    }
    if (isDate(target)) {
        if (isText(e->type))
            return wrap("ora_to_date", std::move(e), FieldType::DateTime);
        if (isNum(e->type))
            return wrap("ora_to_date", wrap("ora_num_text", std::move(e), FieldType::String), FieldType::DateTime);
    }
    return e;
}

// A text compared with a parameter: the parameter's type is known only when it is bound,
// so the text is read as a number at run time when the bound value is a number.
ExprPtr textAsPeer(ExprPtr text, const Expr& param)
{
    auto e = newExpr(ExprKind::TextAsPeer, text->pos);
    auto p = newExpr(ExprKind::Bind, param.pos);
    p->text = param.text;
    p->index = param.index;
    e->args.push_back(std::move(text));
    e->args.push_back(std::move(p));
    e->type = FieldType::Unknown;
    return e;
}

// A text compared with a parameter whose value kind is known when translating: as text
// against a text (a plain comparison, which an index on the text serves), as a number
// against a number; otherwise the kind is looked at when the statement runs.
ExprPtr textAgainstParam(ExprPtr text, const Expr& param)
{
    if (isText(param.bindType))
        return text;
    if (isNum(param.bindType))
        return wrap("ora_to_number", std::move(text), FieldType::Float);
    return textAsPeer(std::move(text), param);
}

// A text compared with a number compares as a number; a text compared with a date
// is read as a date.
void coerceCompare(ExprPtr& a, ExprPtr& b)
{
    const FieldType ta = a->type, tb = b->type;
    if (isText(ta) && b->kind == ExprKind::Bind)
        a = textAgainstParam(std::move(a), *b);
    else if (isText(tb) && a->kind == ExprKind::Bind)
        b = textAgainstParam(std::move(b), *a);
    else if (isNum(ta) && (isText(tb) || b->kind == ExprKind::Bind))
        b = toNumber(std::move(b));
    else if (isNum(tb) && (isText(ta) || a->kind == ExprKind::Bind))
        a = toNumber(std::move(a));
    else if (isDate(ta) && isText(tb))
        b = wrap("ora_to_date", std::move(b), FieldType::DateTime);
    else if (isDate(tb) && isText(ta))
        a = wrap("ora_to_date", std::move(a), FieldType::DateTime);
}

// Coerces a value against several others (IN lists, BETWEEN) so that the value is
// converted at most once.
void coerceAgainst(ExprPtr& v, std::vector<ExprPtr*> others)
{
    bool anyNum = false, anyText = false, anyDate = false;
    for (ExprPtr* o : others) {
        anyNum |= isNum((*o)->type);
        anyText |= isText((*o)->type);
        anyDate |= isDate((*o)->type);
    }
    const FieldType tv = v->type;
    if (isNum(tv)) {
        for (ExprPtr* o : others)
            if (isText((*o)->type) || (*o)->kind == ExprKind::Bind)
                *o = toNumber(std::move(*o));
    } else if ((isText(tv) || v->kind == ExprKind::Bind) && anyNum) {
        v = toNumber(std::move(v));
        for (ExprPtr* o : others)
            if (isText((*o)->type) || (*o)->kind == ExprKind::Bind)
                *o = toNumber(std::move(*o));
    } else if (isText(tv) && !others.empty() && (*others.front())->kind == ExprKind::Bind
               && std::all_of(others.begin(), others.end(), [](ExprPtr* o) { return (*o)->kind == ExprKind::Bind; })) {
        // Parameters of one known kind decide when translating; a mix waits for the run,
        // where the first one's value decides.
        const FieldType first = (*others.front())->bindType;
        const bool oneKind = std::all_of(others.begin(), others.end(), [first](ExprPtr* o) {
            const FieldType t = (*o)->bindType;
            return (isText(t) && isText(first)) || (isNum(t) && isNum(first));
        });
        v = oneKind ? textAgainstParam(std::move(v), **others.front()) : textAsPeer(std::move(v), **others.front());
    } else if (isDate(tv)) {
        for (ExprPtr* o : others)
            if (isText((*o)->type))
                *o = wrap("ora_to_date", std::move(*o), FieldType::DateTime);
    } else if (isText(tv) && anyDate && !anyText) {
        v = wrap("ora_to_date", std::move(v), FieldType::DateTime);
    }
}

QString dotted(const std::vector<QString>& parts)
{
    QStringList l;
    for (const QString& p : parts)
        l << p;
    return l.join(u'.');
}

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
    QString out;
    try {
        for (const Token& t : tokenize(source)) {
            switch (t.kind) {
            case TokenKind::Identifier:
                out += t.quoted ? (u'"' + t.text + u'"') : t.text;
                break;
            case TokenKind::String: {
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
        return source.simplified().toUpper();
    }
    return out;
}

// A number format model (digits, separators, sign) as opposed to a date format model.
bool isNumberFormat(const QString& fmt)
{
    const QString f = fmt.toUpper();
    static const char* const dateMarks[] = {"DD", "MM", "YY", "RR", "HH", "SS", "MON", "DAY", "DY", "AM", "PM", "J", "Q", "WW"};
    for (const char* m : dateMarks)
        if (f.contains(QLatin1String(m)))
            return false;
    return f.contains(u'9') || f.contains(u'0');
}

const ColumnInfo* findColumn(const FromItem& f, const QString& name)
{
    for (const ColumnInfo& c : f.columns)
        if (c.name == name)
            return &c;
    return nullptr;
}

struct Scope {
    const Scope* parent = nullptr;
    std::vector<const FromItem*> items;
};

struct Ctx {
    bool outerAllowed = false;  // inside the WHERE clause of the SELECT being planned
    bool underOr = false;
    bool underIn = false;
    bool sawOuter = false;      // set when a (+) column was met
};

// ---- pass 1: names ---------------------------------------------------------------------
// Resolves tables against the catalog and columns against their FROM items, expands *,
// names the result columns, types what names and literals denote, checks the (+) markers
// where they stand and each function call against the function catalogue (known, arity,
// DISTINCT and OVER). Nothing is converted or lowered yet.
class NameResolver {
public:
    NameResolver(const Catalog& catalog, const BindTypes& bindTypes) : catalog_(catalog), bindTypes_(bindTypes) {}

    void statement(Statement& st)
    {
        switch (st.kind) {
        case Statement::Kind::Select:
            query(*st.query, nullptr);
            break;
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
            if (st.kind == Statement::Kind::Insert && st.columns.empty()) {
                for (const ColumnInfo& c : st.table->columns) {
                    st.columns.push_back(c.name);
                    st.columnPos.push_back(st.table->pos);
                }
            }
            for (size_t i = 0; i < st.columns.size(); ++i)
                if (!findColumn(*st.table, st.columns[i]))
                    throwOracle(st.columnPos[i], QStringLiteral("ORA-00904: \"%1\": identificador inválido").arg(st.columns[i]));
            if (st.kind == Statement::Kind::Insert && st.query) {
                query(*st.query, nullptr);
                if (st.query->columns.size() != st.columns.size())
                    throwOracle(st.query->pos, QStringLiteral("ORA-00913: valores demais ou de menos"));
            } else {
                if (st.values.size() != st.columns.size())
                    throwOracle(st.pos, QStringLiteral("ORA-00913: valores demais ou de menos"));
                Scope valueScope;
                const Scope& vs = st.kind == Statement::Kind::Update ? scope : valueScope;
                for (size_t i = 0; i < st.values.size(); ++i) {
                    Ctx ctx;
                    expr(st.values[i], vs, ctx);
                }
            }
            break;
        }
        case Statement::Kind::Call: {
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
        case Statement::Kind::NoOp:
            break;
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
        f.columns.clear();
        for (const CatalogColumn& c : *cols)
            f.columns.push_back({c.name, c.type});
        f.physical = catalog_.physicalName(f.schema, f.name);
    }

    void fromItem(FromItem& f, std::vector<const FromItem*>& leaves, const Scope* parent)
    {
        switch (f.kind) {
        case FromItem::Kind::Table:
            resolveTable(f);
            leaves.push_back(&f);
            break;
        case FromItem::Kind::Derived:
            query(*f.derived, nullptr);
            f.columns = f.derived->columns;
            leaves.push_back(&f);
            break;
        case FromItem::Kind::Join: {
            fromItem(*f.left, leaves, parent);
            fromItem(*f.right, leaves, parent);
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
                throwOracle(q.cores[i]->pos, QStringLiteral("ORA-01789: o bloco de consulta tem um número incorreto de colunas de resultado"));
            for (size_t k = 0; k < rc.size(); ++k)
                if (q.columns[k].type == FieldType::Unknown)
                    q.columns[k].type = rc[k].type;
        }
        for (OrderItem& oi : q.orderBy) {
            // A bare name that is a result column's name orders by that column.
            if (oi.expr->kind == ExprKind::Column && oi.expr->parts.size() == 1) {
                for (size_t k = 0; k < q.columns.size(); ++k) {
                    if (q.columns[k].name == oi.expr->parts[0]) {
                        oi.aliasOf = static_cast<int>(k);
                        oi.expr->type = q.columns[k].type;
                        break;
                    }
                }
                if (oi.aliasOf >= 0)
                    continue;
            }
            if (oi.expr->kind == ExprKind::Number)
                continue;  // position
            Ctx ctx;
            expr(oi.expr, scopes.front(), ctx);
        }
    }

    Scope core(SelectCore& c, const Scope* parent)
    {
        Scope scope;
        scope.parent = parent;
        bool hasJoin = false;
        for (auto& f : c.from) {
            hasJoin |= f->kind == FromItem::Kind::Join;
            fromItem(*f, scope.items, parent);
        }
        if (c.where) {
            Ctx ctx;
            ctx.outerAllowed = true;
            expr(c.where, scope, ctx);
            if (ctx.sawOuter) {
                if (hasJoin)
                    throwOracle(c.where->pos, QStringLiteral("ORA-25156: a sintaxe de junção antiga não pode ser usada com novas junções"));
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
                const FromItem* only = nullptr;
                if (!it.starQualifier.empty()) {
                    for (const FromItem* f : scope.items) {
                        const bool byAlias = it.starQualifier.size() == 1 && f->alias == it.starQualifier[0];
                        const bool byName = it.starQualifier.size() == 2 && f->schema == it.starQualifier[0]
                                            && f->name == it.starQualifier[1] && f->alias == f->name;
                        if (byAlias || byName)
                            only = f;
                    }
                    if (!only)
                        throwOracle(it.pos, QStringLiteral("ORA-00904: \"%1\": identificador inválido").arg(dotted(it.starQualifier)));
                }
                for (const FromItem* f : scope.items) {
                    if (only && f != only)
                        continue;
                    for (const ColumnInfo& col : f->columns) {
                        auto e = newExpr(ExprKind::Column, it.pos);
                        e->parts = {f->alias, col.name};
                        e->source = f;
                        e->column = col.name;
                        e->type = col.type;
                        SelectCore::Output o;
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
            expr(it.expr, scope, ctx);
            QString name = it.alias;
            if (name.isEmpty())
                name = it.expr->kind == ExprKind::Column ? it.expr->column : oracleExpressionName(it.sourceText);
            SelectCore::Output o;
            o.expr = it.expr.get();
            o.item = static_cast<int>(index);
            o.name = name;
            c.resultColumns.push_back({name, it.expr->type});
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

    void resolveColumn(ExprPtr& e, const Scope& s, Ctx& ctx)
    {
        const auto& parts = e->parts;
        const FromItem* item = nullptr;
        const Scope* owner = nullptr;
        QString col;
        if (parts.size() == 1) {
            col = parts[0];
            for (const Scope* sc = &s; sc && !item; sc = sc->parent) {
                for (const FromItem* f : sc->items) {
                    if (findColumn(*f, col)) {
                        if (item)
                            throwOracle(e->pos, QStringLiteral("ORA-00918: coluna definida de maneira ambígua: %1").arg(col));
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
                    if (f->kind == FromItem::Kind::Table && f->schema == parts[0] && f->name == parts[1] && f->alias == f->name) {
                        item = f;
                        owner = sc;
                    }
            col = parts[2];
        } else {
            throwUnsupported(e->pos, QStringLiteral("nome com mais de três partes: %1").arg(dotted(parts)));
        }
        if (!item) {
            // A table named by its own name while it has an alias is no column either.
            for (const Scope* sc = &s; sc; sc = sc->parent)
                for (const FromItem* f : sc->items)
                    if (f->kind == FromItem::Kind::Table && f->name == parts[parts.size() - 2])
                        throwOracle(e->pos, QStringLiteral("ORA-00904: %1: identificador inválido").arg(quotedDotted(parts)));
            // SCHEMA.FUNCTION or SCHEMA.PACKAGE.FUNCTION written without parentheses.
            if (e->outerJoin)
                throwOracle(e->pos, QStringLiteral("ORA-00904: \"%1\": identificador inválido").arg(dotted(parts)));
            auto call = newExpr(ExprKind::Call, e->pos);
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
        if (e->outerJoin) {
            if (!ctx.outerAllowed || owner != &s)
                throwOracle(e->pos, QStringLiteral("ORA-30563: operador de junção externa (+) não permitido aqui"));
            if (ctx.underOr || ctx.underIn)
                throwOracle(e->pos, QStringLiteral("ORA-01719: operador de junção externa (+) não permitido no operando de OR ou IN"));
            ctx.sawOuter = true;
        }
    }

    void exprs(std::vector<ExprPtr>& v, const Scope& s, Ctx& ctx, size_t from = 0)
    {
        for (size_t i = from; i < v.size(); ++i)
            expr(v[i], s, ctx);
    }

    void expr(ExprPtr& e, const Scope& s, Ctx& ctx)
    {
        switch (e->kind) {
        case ExprKind::Number: {
            // Oracle's numbers stay below 1e126; a literal beyond is its overflow error,
            // never an infinity.
            bool ok = false;
            const double v = e->text.toDouble(&ok);
            if (!ok || !std::isfinite(v) || std::fabs(v) >= 1e126)
                throwOracle(e->pos, QStringLiteral("ORA-01426: estouro numérico"));
            e->type = FieldType::Float;
            return;
        }
        case ExprKind::String: e->type = FieldType::String; return;
        case ExprKind::Null: e->type = e->textNull ? FieldType::String : FieldType::Unknown; return;
        case ExprKind::Bind:
            e->type = FieldType::Unknown;
            e->bindType = bindTypes_.value(e->text, FieldType::Unknown);
            return;
        case ExprKind::Star: return;
        case ExprKind::Call:
        case ExprKind::TextAsPeer: return;  // already analysed
        case ExprKind::Column: resolveColumn(e, s, ctx); return;
        case ExprKind::SysFunc:
            e->type = e->text == QLatin1String("USER") ? FieldType::String : FieldType::DateTime;
            return;
        case ExprKind::Unary: expr(e->args[0], s, ctx); return;
        case ExprKind::Binary: {
            Ctx inner = ctx;
            if (e->text == QLatin1String("OR"))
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
            e->type = e->sub->columns[0].type;
            return;
        case ExprKind::Function: function(e, s, ctx); return;
        }
    }

    [[noreturn]] void badArgs(const Expr& e, const QString& fn) const
    {
        throwOracle(e.pos, QStringLiteral("ORA-00909: número inválido de argumentos: %1").arg(fn));
    }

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
            call->args = std::move(e->args);
            call->type = catalog_.functionType(call->text);
            e = std::move(call);
            return;
        }
        const QString& fn = e->parts[0];
        const OracleFunction* f = findOracleFunction(fn);
        if ((e->distinct || e->over) && !(f && f->windowed()))
            throwUnsupported(pos, QStringLiteral("%1 com DISTINCT ou OVER").arg(fn));
        if (e->over) {
            Ctx wctx;
            exprs(e->over->partitionBy, s, wctx);
            for (auto& o : e->over->orderBy)
                expr(o.expr, s, wctx);
        }
        // DECODE's arguments are counted before they are resolved, every other function's after.
        if (f && f->rule == LoweringRule::Decode && !f->acceptsArgs(static_cast<int>(e->args.size())))
            badArgs(*e, fn);
        exprs(e->args, s, ctx);
        if (!f)
            throwUnsupported(pos, QStringLiteral("função %1").arg(fn));
        std::vector<ExprPtr>& a = e->args;
        if (!f->acceptsArgs(static_cast<int>(a.size())))
            badArgs(*e, fn);
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i]->kind == ExprKind::Star && f->argKind(i) != ArgKind::AnyOrStar)
                badArgs(*e, fn);
        if (f->rule == LoweringRule::Ranking && !e->over)
            throwOracle(pos, QStringLiteral("ORA-30484: especificação de janela ausente para esta função: %1").arg(fn));
    }

    const Catalog& catalog_;
    const BindTypes& bindTypes_;
};

// ---- pass 2: conversions and lowering --------------------------------------------------
// Children before parents: each expression is typed from its operands, Oracle's implicit
// conversions are made explicit, and operators and functions become calls of the target's
// runtime as the function catalogue says. Result columns take the types found here.
class Lowering final : public TreeWalker {
protected:
    void leaveExpression(ExprPtr& e) override
    {
        switch (e->kind) {
        case ExprKind::Number:
        case ExprKind::String:
        case ExprKind::Null:
        case ExprKind::Bind:
        case ExprKind::Star:
        case ExprKind::Call:
        case ExprKind::TextAsPeer:
        case ExprKind::IsNull:
        case ExprKind::Exists: return;
        case ExprKind::Column:
            // A column of a derived table has the type its query was given in this pass.
            if (e->source)
                if (const ColumnInfo* c = findColumn(*e->source, e->column))
                    e->type = c->type;
            return;
        case ExprKind::SysFunc:
            if (e->text == QLatin1String("USER"))
                e = runtimeCall(QStringLiteral("ora_user"), {}, FieldType::String, e->pos);
            else
                e = runtimeCall(QStringLiteral("ora_sysdate"), {}, FieldType::DateTime, e->pos);
            return;
        case ExprKind::Unary:
            if (e->text == QLatin1String("NOT"))
                return;
            if (isText(e->args[0]->type))
                e->args[0] = toNumber(std::move(e->args[0]));
            e->type = e->args[0]->type == FieldType::Unknown ? FieldType::Unknown : FieldType::Float;
            return;
        case ExprKind::Binary: binary(e); return;
        case ExprKind::Case: caseExpr(*e); return;
        case ExprKind::Between: coerceAgainst(e->args[0], {&e->args[1], &e->args[2]}); return;
        case ExprKind::In: {
            if (e->sub) {
                const FieldType ts = e->sub->columns[0].type;
                if ((isText(e->args[0]->type) || e->args[0]->kind == ExprKind::Bind) && isNum(ts))
                    e->args[0] = toNumber(std::move(e->args[0]));
                return;
            }
            std::vector<ExprPtr*> others;
            for (size_t i = 1; i < e->args.size(); ++i)
                others.push_back(&e->args[i]);
            coerceAgainst(e->args[0], others);
            return;
        }
        case ExprKind::Like:
            for (ExprPtr& a : e->args)
                a = toText(std::move(a));
            return;
        case ExprKind::Subquery: e->type = e->sub->columns[0].type; return;
        case ExprKind::Function: {
            // Names resolution has checked the call against the catalogue.
            const OracleFunction* f = findOracleFunction(e->parts[0]);
            if (f->rule == LoweringRule::Decode)
                decode(e);
            else
                lower(e, *f);
            return;
        }
        }
    }

    void leaveFromItem(FromItem& f) override
    {
        if (f.derived)
            f.columns = f.derived->columns;
    }

    void leaveCore(SelectCore& c) override
    {
        for (size_t i = 0; i < c.outputs.size(); ++i) {
            SelectCore::Output& o = c.outputs[i];
            o.expr = o.owned ? o.owned.get() : c.items[static_cast<size_t>(o.item)].expr.get();
            c.resultColumns[i].type = o.expr->type;
        }
    }

    // Result columns: names of the first branch, the first known type of any branch.
    void leaveQuery(Query& q) override
    {
        q.columns = q.cores.front()->resultColumns;
        for (size_t i = 1; i < q.cores.size(); ++i) {
            const auto& rc = q.cores[i]->resultColumns;
            for (size_t k = 0; k < rc.size() && k < q.columns.size(); ++k)
                if (q.columns[k].type == FieldType::Unknown)
                    q.columns[k].type = rc[k].type;
        }
        for (OrderItem& oi : q.orderBy)
            if (oi.aliasOf >= 0)
                oi.expr->type = q.columns[static_cast<size_t>(oi.aliasOf)].type;
    }

    // Values written to a table take the types of its columns.
    void leaveStatement(Statement& st) override
    {
        const bool writesValues = st.kind == Statement::Kind::Update || (st.kind == Statement::Kind::Insert && !st.query);
        if (!writesValues)
            return;
        for (size_t i = 0; i < st.values.size() && i < st.columns.size(); ++i)
            if (const ColumnInfo* c = findColumn(*st.table, st.columns[i]))
                st.values[i] = toType(std::move(st.values[i]), c->type);
    }

private:
    static bool isComparison(const QString& op)
    {
        return op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") || op == QLatin1String(">")
               || op == QLatin1String("<=") || op == QLatin1String(">=");
    }

    void binary(ExprPtr& e)
    {
        const QString& op = e->text;
        if (op == QLatin1String("AND") || op == QLatin1String("OR"))
            return;
        if (e->args.size() == 2 && e->ops.empty() && isComparison(op)) {
            coerceCompare(e->args[0], e->args[1]);
            return;
        }
        chain(e);
    }

    // A chain of + - || or of * /, taken left to right as Oracle does. Runs of + - and of
    // * stay one flat node; a run of || becomes one ora_concat over the text of its
    // operands; each / becomes ora_div over what comes before. Where the kind of run
    // changes, the value so far is the first operand of the next run, so the result
    // nests once per change: a long alternation is refused rather than nested without end.
    void chain(ExprPtr& e)
    {
        const SourcePos pos = e->pos;
        const size_t n = e->args.size();
        std::vector<QString> ops(n - 1);
        for (size_t i = 0; i + 1 < n; ++i)
            ops[i] = e->op(i);
        std::vector<ExprPtr> args = std::move(e->args);

        ExprPtr acc = std::move(args[0]);
        bool accIsNull = isNullLiteral(*acc);
        int runs = 0;
        size_t i = 0;
        while (i < ops.size()) {
            if (++runs > maxNestingDepth)
                throwTooComplex(pos, QStringLiteral("mais de %1 trocas entre operadores de precedências diferentes numa expressão")
                                         .arg(maxNestingDepth));
            if (ops[i] == QLatin1String("||")) {
                std::vector<ExprPtr> leaves;
                leaves.push_back(toText(std::move(acc)));
                for (; i < ops.size() && ops[i] == QLatin1String("||"); ++i)
                    leaves.push_back(toText(std::move(args[i + 1])));
                acc = runtimeCall(QStringLiteral("ora_concat"), std::move(leaves), FieldType::String, pos);
                accIsNull = false;
                continue;
            }
            if (ops[i] == QLatin1String("/")) {
                std::vector<ExprPtr> operands;
                operands.push_back(arithmeticOperand(std::move(acc)));
                operands.push_back(arithmeticOperand(std::move(args[i + 1])));
                acc = runtimeCall(QStringLiteral("ora_div"), std::move(operands), FieldType::Float, pos);
                accIsNull = false;
                ++i;
                continue;
            }
            // A run of + and -, or of *: one node; texts are read as numbers, dates
            // count in days.
            auto run = newExpr(ExprKind::Binary, pos);
            run->text = ops[i];
            run->args.push_back(arithmeticOperand(std::move(acc)));
            FieldType ta = run->args.front()->type;
            bool mixed = false;
            for (; i < ops.size() && ops[i] != QLatin1String("||") && ops[i] != QLatin1String("/"); ++i) {
                const QString& o = ops[i];
                mixed |= o != run->text;
                ExprPtr b = arithmeticOperand(std::move(args[i + 1]));
                const FieldType tb = b->type;
                const bool bIsNull = isNullLiteral(*b);
                run->ops.push_back(o);
                run->args.push_back(std::move(b));
                if (o == QLatin1String("-") && isDate(ta) && isDate(tb))
                    ta = FieldType::Float;
                else if (isDate(ta) || (o == QLatin1String("+") && isDate(tb)))
                    ta = FieldType::DateTime;
                else if ((isNum(ta) || accIsNull) && (isNum(tb) || bIsNull))
                    ta = FieldType::Float;
                else if (o == QLatin1String("*"))
                    ta = FieldType::Float;
                else
                    ta = FieldType::Unknown;
                accIsNull = false;
            }
            if (!mixed)
                run->ops.clear();
            run->type = ta;
            acc = std::move(run);
        }
        e = std::move(acc);
    }

    static ExprPtr arithmeticOperand(ExprPtr x) { return isText(x->type) ? toNumber(std::move(x)) : std::move(x); }

    static void caseExpr(Expr& e)
    {
        // The type of a CASE is that of its first non-NULL result.
        const size_t first = e.hasOperand ? 1 : 0;
        auto results = [&](const std::function<void(ExprPtr&)>& fn) {
            for (size_t i = first; i + 1 < e.args.size(); i += 2)
                fn(e.args[i + 1]);
            if (e.hasElse)
                fn(e.args.back());
        };
        FieldType t = FieldType::Unknown;
        results([&](ExprPtr& r) {
            if (t == FieldType::Unknown && !isNullLiteral(*r))
                t = r->type;
        });
        if (t == FieldType::Unknown) {
            results([&](ExprPtr& r) {
                if (t == FieldType::Unknown && r->textNull)
                    t = FieldType::String;
            });
        }
        e.type = t;
        if (e.hasOperand) {
            const size_t end = e.hasElse ? e.args.size() - 1 : e.args.size();
            std::vector<ExprPtr*> whens;
            for (size_t i = 1; i < end; i += 2)
                whens.push_back(&e.args[i]);
            coerceAgainst(e.args[0], whens);
        }
    }

    // Converts the arguments from `from` on to the kinds the catalogue gives them.
    static void convertArgs(std::vector<ExprPtr>& a, const OracleFunction& f, size_t from = 0)
    {
        for (size_t i = from; i < a.size(); ++i) {
            switch (f.argKind(i)) {
            case ArgKind::Text: a[i] = toText(std::move(a[i])); break;
            case ArgKind::Number: a[i] = toNumber(std::move(a[i])); break;
            case ArgKind::Any:
            case ArgKind::AnyOrStar:
            case ArgKind::Date:
            case ArgKind::Format: break;
            }
        }
    }

    // Lowers a call of a known Oracle function (its arguments lowered) by its catalogue entry.
    void lower(ExprPtr& e, const OracleFunction& f)
    {
        const SourcePos pos = e->pos;
        const QString fn = QString::fromLatin1(f.name);
        std::vector<ExprPtr>& a = e->args;
        const size_t n = a.size();
        for (size_t i = 0; i < n; ++i) {
            const ArgKind kind = f.argKind(i);
            if (kind == ArgKind::Format && a[i]->kind != ExprKind::String && a[i]->kind != ExprKind::Bind)
                throwUnsupported(a[i]->pos, QStringLiteral("%1 com formato calculado").arg(fn));
            // A number is no date for Oracle (no implicit conversion from NUMBER to DATE).
            if (kind == ArgKind::Date && isNum(a[i]->type))
                throwOracle(a[i]->pos, QStringLiteral("ORA-00932: tipos de dados inconsistentes: esperava DATE obteve NUMBER"));
        }
        auto finish = [&](const char* target, FieldType t) {
            auto call = newExpr(ExprKind::Call, pos);
            call->text = QString::fromLatin1(target);
            call->args = std::move(e->args);
            call->distinct = e->distinct;
            call->over = std::move(e->over);
            call->type = t;
            e = std::move(call);
        };
        auto typed = [&](ResultRule r) { return r == ResultRule::LikeArguments ? a[0]->type : resultType(r); };

        switch (f.rule) {
        case LoweringRule::Call:
        case LoweringRule::Aggregate:
            convertArgs(a, f);
            return finish(f.target, typed(f.result));
        case LoweringRule::Ranking:
            return finish(f.target, resultType(f.result));
        case LoweringRule::Nvl: {
            const FieldType t = a[0]->type != FieldType::Unknown ? a[0]->type : a[1]->type;
            a[1] = toType(std::move(a[1]), a[0]->type);
            return finish(f.target, t);
        }
        case LoweringRule::Coalesce: {
            FieldType t = FieldType::Unknown;
            for (const ExprPtr& x : a)
                if (t == FieldType::Unknown)
                    t = x->type;
            for (ExprPtr& x : a)
                x = toType(std::move(x), t);
            return finish(f.target, t);
        }
        case LoweringRule::Nvl2: {
            auto c = newExpr(ExprKind::Case, pos);
            auto test = newExpr(ExprKind::IsNull, pos);
            test->negated = true;
            test->args.push_back(std::move(a[0]));
            FieldType t = a[1]->type;
            if (t == FieldType::Unknown && a[1]->textNull)
                t = FieldType::String;
            c->args.push_back(std::move(test));
            c->args.push_back(std::move(a[1]));
            c->args.push_back(toType(std::move(a[2]), t));
            c->hasElse = true;
            c->type = t;
            e = std::move(c);
            return;
        }
        case LoweringRule::NullIf:
            coerceCompare(a[0], a[1]);
            return finish(f.target, a[0]->type);
        case LoweringRule::Decode:
            decode(e);
            return;
        case LoweringRule::ToChar: {
            const FieldType t = a[0]->type;
            const bool numFmt = n == 2 && a[1]->kind == ExprKind::String && isNumberFormat(a[1]->text);
            if (isNum(t))
                return finish(f.target, FieldType::String);
            if (isDate(t))
                return finish(f.onDate, FieldType::String);
            if (n == 1) {
                if (isText(t) || isNullLiteral(*a[0]))
                    return finish(f.onText, FieldType::String);
                throwUnsupported(pos, QStringLiteral("TO_CHAR de valor de tipo desconhecido sem formato"));
            }
            if (a[1]->kind == ExprKind::Bind)
                throwUnsupported(pos, QStringLiteral("TO_CHAR de valor de tipo desconhecido com formato em parâmetro"));
            // A text (or a value of unknown type) with a number format is read as a
            // number first; with a date format, as a date.
            if (numFmt) {
                a[0] = wrap("ora_to_number", std::move(a[0]), FieldType::Float);
                return finish(f.target, FieldType::String);
            }
            if (isText(t))
                a[0] = wrap("ora_to_date", std::move(a[0]), FieldType::DateTime);
            return finish(f.onDate, FieldType::String);
        }
        case LoweringRule::ToNumber:
            if (isDate(a[0]->type))
                a[0] = toText(std::move(a[0]));
            return finish(f.target, resultType(f.result));
        case LoweringRule::DateOrNumber:
            if (isDate(a[0]->type))
                return finish(f.onDate, FieldType::DateTime);
            if (isText(a[0]->type))
                a[0] = toNumber(std::move(a[0]));
            else if (!isNum(a[0]->type) && !isNullLiteral(*a[0]))
                throwUnsupported(pos, QStringLiteral("%1 de valor de tipo desconhecido (data ou número?)").arg(fn));
            convertArgs(a, f, 1);
            return finish(f.target, resultType(f.result));
        case LoweringRule::Extreme: {
            const FieldType t = a[0]->type;
            for (size_t i = 1; i < n; ++i)
                a[i] = toType(std::move(a[i]), t);
            return finish(f.target, t);
        }
        }
    }

    // DECODE(x, s1, r1, s2, r2, ..., d): x and every search value take the type of s1;
    // NULL matches NULL; every result takes the type of r1 (text when r1 is NULL).
    void decode(ExprPtr& e)
    {
        std::vector<ExprPtr>& a = e->args;
        const bool hasDefault = a.size() % 2 == 0;
        const size_t pairsEnd = hasDefault ? a.size() - 1 : a.size();
        FieldType searchType = a[1]->type;
        if (isNullLiteral(*a[1]))
            searchType = a[0]->type;
        if (isNum(searchType) || isText(searchType) || isDate(searchType)) {
            if (a[0]->type != searchType)
                a[0] = toType(std::move(a[0]), searchType);
            for (size_t i = 1; i < pairsEnd; i += 2)
                if (a[i]->type != searchType)
                    a[i] = toType(std::move(a[i]), searchType);
        }
        FieldType resultsType = a[2]->type;
        if (isNullLiteral(*a[2]))
            resultsType = FieldType::String;
        if (resultsType != FieldType::Unknown) {
            for (size_t i = 2; i < pairsEnd; i += 2)
                a[i] = toType(std::move(a[i]), resultsType);
            if (hasDefault)
                a.back() = toType(std::move(a.back()), resultsType);
        }
        auto c = newExpr(ExprKind::Case, e->pos);
        c->decode = true;
        c->hasElse = hasDefault;
        c->args = std::move(a);
        c->type = resultsType;
        e = std::move(c);
    }

};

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
            if (e->kind == ExprKind::Binary && e->text == QLatin1String("AND")) {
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
                throwOracle(conj->pos, QStringLiteral("ORA-01468: um predicado pode referenciar apenas uma tabela com junção externa"));
            const FromItem* b = *outer.begin();
            if (plain.contains(b))
                throwOracle(firstOuter->pos, QStringLiteral("ORA-01416: a tabela %1 não pode ter junção externa consigo mesma").arg(b->alias));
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
                throwOracle((*pending.front()).pos, QStringLiteral("ORA-01416: duas tabelas não podem ser externamente unidas uma à outra"));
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

void analyzeStatement(Statement& st, const Catalog& catalog, const BindTypes& bindTypes)
{
    NameResolver(catalog, bindTypes).statement(st);
    Lowering().statement(st);
    OuterJoinPlanner().statement(st);
}

}  // namespace platform::db::sql
