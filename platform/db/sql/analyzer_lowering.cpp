// Pass 2 of the analysis: conversions and lowering.

#include "platform/db/sql/analysis.h"
#include "platform/db/sql/diagnostics.h"
#include "platform/db/sql/function_catalogue.h"
#include "platform/db/sql/parser.h"
#include "platform/db/sql/tree_walker.h"

#include <algorithm>
#include <functional>

namespace platform::db::sql::analysis {

namespace {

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

// Oracle compares two CHAR values (columns of a CHAR type, text literals) with blank
// padding: 'AB   ' = 'AB'. When every operand of a comparison is one, each is compared
// without its trailing blanks; the target's own comparison of those is then Oracle's. A
// comparison with any other operand (a VARCHAR2 column, a parameter, an expression) stays
// as it is, trailing blanks counting. Only the blank is trimmed, by the target's own rtrim
// (Oracle's RTRIM would make a value of blanks NULL).
void padTogether(std::vector<ExprPtr>& operands)
{
    bool anyColumn = false;
    for (const ExprPtr& o : operands) {
        if (!o->blankPadded)
            return;
        anyColumn |= o->kind != ExprKind::String;
    }
    for (ExprPtr& operand : operands) {
        if (!anyColumn) {
            // Literals alone are trimmed here; one of blanks only keeps one ('' would be NULL).
            QString& text = operand->text;
            qsizetype end = text.size();
            while (end > 1 && text[end - 1] == u' ')
                --end;
            text.truncate(end);
            continue;
        }
        const SourcePos p = operand->pos;
        std::vector<ExprPtr> args;
        args.push_back(std::move(operand));
        args.push_back(newExpr(ExprKind::String, p));
        args.back()->text = QStringLiteral(" ");
        args.back()->type = FieldType::String;
        operand = runtimeCall(QStringLiteral("rtrim"), std::move(args), FieldType::String, p);
    }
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

// A number format model (digits, separators, sign) as opposed to a date format model.
bool isNumberFormat(const QString& fmt)
{
    const QString f = fmt.toUpper();
    static const char* const dateMarks[] = {"DD",  "MM", "YY", "RR", "HH", "SS", "MON",
                                            "DAY", "DY", "AM", "PM", "J",  "Q",  "WW"};
    for (const char* m : dateMarks)
        if (f.contains(QLatin1String(m)))
            return false;
    return f.contains(u'9') || f.contains(u'0');
}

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
            switch (e->unaryOp) {
            case UnaryOp::Not: return;
            case UnaryOp::Minus:
            case UnaryOp::Plus:
                if (isText(e->args[0]->type))
                    e->args[0] = toNumber(std::move(e->args[0]));
                e->type = e->args[0]->type == FieldType::Unknown ? FieldType::Unknown : FieldType::Float;
                return;
            }
            return;
        case ExprKind::Binary: binary(e); return;
        case ExprKind::Case: caseExpr(*e); return;
        case ExprKind::Between:
            coerceAgainst(e->args[0], {&e->args[1], &e->args[2]});
            padTogether(e->args);
            return;
        case ExprKind::In: {
            if (e->sub) {
                const FieldType ts = e->sub->columns[0].type;
                if ((isText(e->args[0]->type) || e->args[0]->kind == ExprKind::Bind) && isNum(ts))
                    e->args[0] = toNumber(std::move(e->args[0]));
                typeNullOutputs(*e->sub, e->args[0]->type);
                return;
            }
            std::vector<ExprPtr*> others;
            for (size_t i = 1; i < e->args.size(); ++i)
                others.push_back(&e->args[i]);
            coerceAgainst(e->args[0], others);
            padTogether(e->args);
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
        const bool writesValues = st.kind == Statement::Kind::Update
                                  || (st.kind == Statement::Kind::Insert && !st.query);
        if (!writesValues)
            return;
        for (size_t i = 0; i < st.values.size() && i < st.columns.size(); ++i)
            if (const ColumnInfo* c = findColumn(*st.table, st.columns[i]))
                st.values[i] = toType(std::move(st.values[i]), c->type);
    }

private:
    void binary(ExprPtr& e)
    {
        const BinaryOp op = e->binaryOp;
        if (op == BinaryOp::And || op == BinaryOp::Or)
            return;
        if (e->args.size() == 2 && e->ops.empty() && isComparison(op)) {
            coerceCompare(e->args[0], e->args[1]);
            padTogether(e->args);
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
        std::vector<BinaryOp> ops(n - 1);
        for (size_t i = 0; i + 1 < n; ++i)
            ops[i] = e->op(i);
        std::vector<ExprPtr> args = std::move(e->args);

        ExprPtr acc = std::move(args[0]);
        bool accIsNull = isNullLiteral(*acc);
        int runs = 0;
        size_t i = 0;
        while (i < ops.size()) {
            if (++runs > maxNestingDepth)
                throwTooComplex(pos, QStringLiteral(
                                         "mais de %1 trocas entre operadores de precedências diferentes numa expressão")
                                         .arg(maxNestingDepth));
            if (ops[i] == BinaryOp::Concat) {
                std::vector<ExprPtr> leaves;
                leaves.push_back(toText(std::move(acc)));
                for (; i < ops.size() && ops[i] == BinaryOp::Concat; ++i)
                    leaves.push_back(toText(std::move(args[i + 1])));
                acc = runtimeCall(QStringLiteral("ora_concat"), std::move(leaves), FieldType::String, pos);
                accIsNull = false;
                continue;
            }
            if (ops[i] == BinaryOp::Divide) {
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
            run->binaryOp = ops[i];
            run->args.push_back(arithmeticOperand(std::move(acc)));
            FieldType ta = run->args.front()->type;
            bool mixed = false;
            for (; i < ops.size() && ops[i] != BinaryOp::Concat && ops[i] != BinaryOp::Divide; ++i) {
                const BinaryOp o = ops[i];
                mixed |= o != run->binaryOp;
                ExprPtr b = arithmeticOperand(std::move(args[i + 1]));
                const FieldType tb = b->type;
                const bool bIsNull = isNullLiteral(*b);
                run->ops.push_back(o);
                run->args.push_back(std::move(b));
                if (o == BinaryOp::Subtract && isDate(ta) && isDate(tb))
                    ta = FieldType::Float;
                else if (isDate(ta) || (o == BinaryOp::Add && isDate(tb)))
                    ta = FieldType::DateTime;
                else if ((isNum(ta) || accIsNull) && (isNum(tb) || bIsNull))
                    ta = FieldType::Float;
                else if (o == BinaryOp::Multiply)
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

    // A NULL a subquery returns for an IN takes the type of the value it is compared with
    // (Oracle's NULL has any type; a server would give it one of its own).
    static void typeNullOutputs(Query& q, FieldType t)
    {
        if (!isNum(t) && !isDate(t))
            return;
        for (const auto& c : q.cores) {
            if (c->outputs.empty())
                continue;
            SelectCore::Output& o = c->outputs[0];
            Expr* e = o.owned       ? o.owned.get()
                      : o.item >= 0 ? c->items[static_cast<size_t>(o.item)].expr.get()
                                    : nullptr;
            if (e && isNullLiteral(*e))
                e->type = t;
        }
    }

    // Converts the arguments from `from` on to the kinds the catalogue gives them.
    static void convertArgs(std::vector<ExprPtr>& a, const OracleFunction& f, size_t from = 0)
    {
        for (size_t i = from; i < a.size(); ++i) {
            switch (f.argKind(i)) {
            case ArgKind::Text: a[i] = toText(std::move(a[i])); break;
            case ArgKind::Number:
                // NULL and '' are a number's NULL here: a server picks functions by types.
                if (isNullLiteral(*a[i]))
                    a[i]->type = FieldType::Float;
                else
                    a[i] = toNumber(std::move(a[i]));
                break;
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
                throwOracle(a[i]->pos,
                            QStringLiteral("ORA-00932: tipos de dados inconsistentes: esperava DATE obteve NUMBER"));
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

        // MEDIAN takes neither DISTINCT nor an ordered window.
        if (fn == QLatin1String("MEDIAN") && e->distinct)
            throwOracle(pos, QStringLiteral("ORA-30482: opção DISTINCT não permitida para esta função"));
        if (fn == QLatin1String("MEDIAN") && e->over && !e->over->orderBy.empty())
            throwOracle(pos, QStringLiteral("ORA-30487: ORDER BY não permitido aqui"));
        switch (f.rule) {
        case LoweringRule::Call:
        case LoweringRule::Aggregate:
            convertArgs(a, f);
            // The median of dates is a date (between the two middle ones for an even count).
            if (fn == QLatin1String("MEDIAN") && isDate(a[0]->type))
                return finish(f.target, FieldType::DateTime);
            return finish(f.target, typed(f.result));
        case LoweringRule::Ranking: return finish(f.target, resultType(f.result));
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
        case LoweringRule::NullIf: coerceCompare(a[0], a[1]); return finish(f.target, a[0]->type);
        case LoweringRule::Decode: decode(e); return;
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
            // With a model Oracle reads text by it: a number (or a model written as a
            // number) is converted to its text first, as a date always is.
            if (isDate(a[0]->type) || (n == 2 && isNum(a[0]->type)))
                a[0] = toText(std::move(a[0]));
            if (n == 2)
                a[1] = toText(std::move(a[1]));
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
            // The first argument's type; a NULL written first has none, the next one's counts.
            FieldType t = a[0]->type;
            for (size_t i = 1; i < n && isNullLiteral(*a[0]) && t == FieldType::Unknown; ++i)
                t = a[i]->type;
            for (size_t i = 1; i < n; ++i)
                a[i] = toType(std::move(a[i]), t);
            return finish(f.target, t);
        }
        case LoweringRule::Cast: return cast(e);
        case LoweringRule::Predicate:
            convertArgs(a, f);
            finish(f.target, FieldType::Float);
            e = isTrue(std::move(e));
            return;
        case LoweringRule::OrderedAggregate: convertArgs(a, f); return finish(f.target, FieldType::String);
        case LoweringRule::Lnnvl: {
            // Its argument is a condition; Oracle refuses a value there.
            if (!isCondition(*a[0]))
                throwOracle(a[0]->pos, QStringLiteral("ORA-00920: operador relacional inválido"));
            // CASE WHEN c THEN 0 ELSE 1 END = 1: neither true when c is unknown.
            auto c = newExpr(ExprKind::Case, pos);
            c->args.push_back(std::move(a[0]));
            c->args.push_back(number(QStringLiteral("0"), pos));
            c->args.push_back(number(QStringLiteral("1"), pos));
            c->hasElse = true;
            c->type = FieldType::Float;
            e = isTrue(std::move(c));
            return;
        }
        }
    }

    static ExprPtr number(const QString& text, const SourcePos& pos)
    {
        auto n = newExpr(ExprKind::Number, pos);
        n->text = text;
        n->type = FieldType::Float;
        return n;
    }

    // A lowered comparison, logical operator or predicate (REGEXP_LIKE is one: `call = 1`).
    static bool isCondition(const Expr& e)
    {
        switch (e.kind) {
        case ExprKind::Binary:
            return isComparison(e.binaryOp) || e.binaryOp == BinaryOp::And || e.binaryOp == BinaryOp::Or;
        case ExprKind::Unary: return e.unaryOp == UnaryOp::Not;
        case ExprKind::Between:
        case ExprKind::In:
        case ExprKind::Like:
        case ExprKind::IsNull:
        case ExprKind::Exists: return true;
        default: return false;
        }
    }

    // A condition made of a number that is 1 where it holds (0 or NULL where not).
    static ExprPtr isTrue(ExprPtr value)
    {
        const SourcePos pos = value->pos;
        auto test = newExpr(ExprKind::Binary, pos);
        test->binaryOp = BinaryOp::Equal;
        test->args.push_back(std::move(value));
        test->args.push_back(number(QStringLiteral("1"), pos));
        return test;
    }

    // CAST(x AS type), the type in the call's text (see the parser): a NUMBER reads x as
    // TO_NUMBER does and, with a precision, rounds to its scale (ORA-01438 past the
    // precision); a CHAR or VARCHAR2 takes x's implicit text (ORA-25137 when it is longer,
    // a CHAR padded with blanks); a DATE reads a text with the session's date format. A
    // date is no number for CAST, nor a number a date (ORA-00932).
    static void cast(ExprPtr& e)
    {
        const SourcePos pos = e->pos;
        std::vector<ExprPtr>& a = e->args;
        const QString type = e->text;
        auto call = [&](const char* target, FieldType t) {
            e = runtimeCall(QString::fromLatin1(target), std::move(a), t, pos);
        };
        if (type == QLatin1String("NUMBER")) {
            if (isDate(a[0]->type))
                throwOracle(a[0]->pos,
                            QStringLiteral("ORA-00932: tipos de dados inconsistentes: esperava NUMBER obteve DATE"));
            a[0] = toNumber(std::move(a[0]));
            if (a.size() == 1) {
                ExprPtr x = std::move(a[0]);
                x->type = FieldType::Float;
                e = std::move(x);
                return;
            }
            return call("ora_cast_number", FieldType::Float);
        }
        if (type == QLatin1String("DATE")) {
            if (isNum(a[0]->type))
                throwOracle(a[0]->pos,
                            QStringLiteral("ORA-00932: tipos de dados inconsistentes: esperava DATE obteve NUMBER"));
            ExprPtr x = std::move(a[0]);
            if (!isDate(x->type) && !isNullLiteral(*x))
                x = wrap("ora_to_date", std::move(x), FieldType::DateTime);
            x->type = FieldType::DateTime;
            e = std::move(x);
            return;
        }
        a[0] = toText(std::move(a[0]));
        // 1: a CHAR, padded with blanks; 2: the length counts characters, not bytes.
        const int flags = (type.startsWith(QLatin1String("CHAR")) ? 1 : 0)
                          + (type.endsWith(QLatin1String(" CHAR")) ? 2 : 0);
        a.push_back(number(QString::number(flags), pos));
        call("ora_cast_char", FieldType::String);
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

}  // namespace

void lowerStatement(Statement& st) { Lowering().statement(st); }

}  // namespace platform::db::sql::analysis
