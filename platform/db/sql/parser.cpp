#include "platform/db/sql/parser.h"

#include "platform/db/sql/diagnostics.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <initializer_list>
#include <optional>

namespace platform::db::sql {

namespace {

// Words that end a select-list expression or a FROM item, so they are never taken as
// an alias written without AS.
const QSet<QString>& reservedWords()
{
    static const QSet<QString> words = {
        QStringLiteral("FROM"),      QStringLiteral("WHERE"),   QStringLiteral("GROUP"),     QStringLiteral("ORDER"),
        QStringLiteral("HAVING"),    QStringLiteral("UNION"),   QStringLiteral("INTERSECT"), QStringLiteral("MINUS"),
        QStringLiteral("CONNECT"),   QStringLiteral("START"),   QStringLiteral("INTO"),      QStringLiteral("ON"),
        QStringLiteral("JOIN"),      QStringLiteral("INNER"),   QStringLiteral("LEFT"),      QStringLiteral("RIGHT"),
        QStringLiteral("FULL"),      QStringLiteral("CROSS"),   QStringLiteral("NATURAL"),   QStringLiteral("FOR"),
        QStringLiteral("AND"),       QStringLiteral("OR"),      QStringLiteral("NOT"),       QStringLiteral("AS"),
        QStringLiteral("USING"),     QStringLiteral("WHEN"),    QStringLiteral("THEN"),      QStringLiteral("ELSE"),
        QStringLiteral("END"),       QStringLiteral("SELECT"),  QStringLiteral("SET"),       QStringLiteral("VALUES"),
        QStringLiteral("OFFSET"),    QStringLiteral("FETCH"),   QStringLiteral("MODEL"),     QStringLiteral("PIVOT"),
        QStringLiteral("UNPIVOT"),   QStringLiteral("WINDOW"),  QStringLiteral("IS"),        QStringLiteral("IN"),
        QStringLiteral("LIKE"),      QStringLiteral("BETWEEN"), QStringLiteral("ASC"),       QStringLiteral("DESC"),
        QStringLiteral("NULLS"),     QStringLiteral("ESCAPE"),  QStringLiteral("DISTINCT"),  QStringLiteral("ALL"),
        QStringLiteral("RETURNING"), QStringLiteral("LOG"),     QStringLiteral("SAMPLE"),
    };
    return words;
}

// The operator among `ops` that the token spells; != and ^= are Oracle's other spellings of <>.
std::optional<BinaryOp> symbolOperator(const Token& t, std::initializer_list<BinaryOp> ops)
{
    if (t.kind != TokenKind::Symbol)
        return std::nullopt;
    for (const BinaryOp op : ops)
        if (t.isSymbol(spelling(op)) || (op == BinaryOp::NotEqual && (t.isSymbol("!=") || t.isSymbol("^="))))
            return op;
    return std::nullopt;
}

class Parser {
public:
    explicit Parser(const QString& text) : text_(text), toks_(tokenize(checkedLength(text))) {}

    ParsedStatement run()
    {
        ParsedStatement out;
        out.statement = statement(false);
        if (peek().isSymbol(";"))
            next();
        if (peek().kind != TokenKind::End)
            throwSyntax(peek().pos, QStringLiteral("texto inesperado após o fim da instrução: '%1'").arg(peek().text));
        out.parameters = std::move(params_);
        out.depth = deepest_;
        return out;
    }

private:
    static const QString& checkedLength(const QString& text)
    {
        if (text.size() > maxStatementLength)
            throwTooComplex(SourcePos{},
                            QStringLiteral("%1 caracteres, o limite é %2").arg(text.size()).arg(maxStatementLength));
        return text;
    }

    // One level of nesting for as long as it lives; past the limit the statement is
    // refused before the recursion can exhaust the stack.
    class Level {
    public:
        explicit Level(Parser& p) : p_(p)
        {
            if (++p_.depth_ > maxNestingDepth)
                throwTooComplex(p_.peek().pos,
                                QStringLiteral(
                                    "mais de %1 níveis de parênteses, funções, CASE ou subconsultas aninhados")
                                    .arg(maxNestingDepth));
            p_.deepest_ = std::max(p_.deepest_, p_.depth_);
        }
        ~Level() { --p_.depth_; }
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;

    private:
        Parser& p_;
    };

    // ---- token helpers -------------------------------------------------------------
    const Token& peek(int ahead = 0) const
    {
        const size_t i = pos_ + static_cast<size_t>(ahead);
        return i < toks_.size() ? toks_[i] : toks_.back();
    }
    const Token& next()
    {
        const Token& t = toks_[pos_];
        if (pos_ + 1 < toks_.size())
            ++pos_;
        last_ = &t;
        return t;
    }
    bool acceptSymbol(const char* s)
    {
        if (peek().isSymbol(s)) {
            next();
            return true;
        }
        return false;
    }
    bool acceptKeyword(const char* kw)
    {
        if (peek().isKeyword(kw)) {
            next();
            return true;
        }
        return false;
    }
    void expectSymbol(const char* s)
    {
        if (!acceptSymbol(s))
            throwSyntax(peek().pos,
                        QStringLiteral("'%1' esperado, encontrado %2").arg(QLatin1String(s), describe(peek())));
    }
    void expectKeyword(const char* kw)
    {
        if (!acceptKeyword(kw))
            throwSyntax(peek().pos,
                        QStringLiteral("%1 esperado, encontrado %2").arg(QLatin1String(kw), describe(peek())));
    }
    static QString describe(const Token& t)
    {
        switch (t.kind) {
        case TokenKind::End: return QStringLiteral("o fim do texto");
        case TokenKind::String: return QStringLiteral("um literal de texto");
        default: return QStringLiteral("'%1'").arg(t.text);
        }
    }
    bool isName(const Token& t) const
    {
        return t.kind == TokenKind::Identifier && (t.quoted || !reservedWords().contains(t.text));
    }
    QString expectName(const char* what)
    {
        if (!isName(peek()))
            throwSyntax(peek().pos,
                        QStringLiteral("%1 esperado, encontrado %2").arg(QLatin1String(what), describe(peek())));
        return next().text;
    }
    [[noreturn]] void unsupported(const Token& t, const QString& what) { throwUnsupported(t.pos, what); }

    // ---- statements ----------------------------------------------------------------
    StatementPtr statement(bool inBlock)
    {
        const Token& t = peek();
        auto st = std::make_unique<Statement>();
        st->pos = t.pos;
        if (t.isKeyword("SELECT") || t.isSymbol("(") || t.isKeyword("WITH")) {
            st->kind = Statement::Kind::Select;
            st->query = query();
            if (peek().isKeyword("FOR"))
                unsupported(peek(), QStringLiteral("FOR UPDATE"));
            // In PL/SQL a query's rows must go somewhere (SELECT ... INTO, refused above
            // as unsupported); one that only reads is an error of the block.
            if (inBlock)
                throwOracle(st->pos, QStringLiteral("PLS-00428: é esperada uma cláusula INTO nesta instrução SELECT"));
            return st;
        }
        if (t.isKeyword("DELETE")) {
            next();
            st->kind = Statement::Kind::Delete;
            acceptKeyword("FROM");
            st->table = tableRef(true);
            if (acceptKeyword("WHERE"))
                st->where = expr();
            checkDmlEnd();
            return st;
        }
        if (t.isKeyword("INSERT")) {
            next();
            st->kind = Statement::Kind::Insert;
            expectKeyword("INTO");
            st->table = tableRef(true);
            if (peek().isSymbol("(") && !peek(1).isKeyword("SELECT")) {
                next();
                do {
                    st->columnPos.push_back(peek().pos);
                    st->columns.push_back(expectName("nome de coluna"));
                } while (acceptSymbol(","));
                expectSymbol(")");
            }
            if (acceptKeyword("VALUES")) {
                expectSymbol("(");
                do
                    st->values.push_back(expr());
                while (acceptSymbol(","));
                expectSymbol(")");
            } else if (peek().isKeyword("SELECT") || peek().isSymbol("(")) {
                st->query = query();
            } else {
                throwSyntax(peek().pos, QStringLiteral("VALUES ou SELECT esperado"));
            }
            checkDmlEnd();
            return st;
        }
        if (t.isKeyword("UPDATE")) {
            next();
            st->kind = Statement::Kind::Update;
            st->table = tableRef(true);
            expectKeyword("SET");
            do {
                if (peek().isSymbol("("))
                    unsupported(peek(), QStringLiteral("UPDATE ... SET (colunas) = (subconsulta)"));
                st->columnPos.push_back(peek().pos);
                QString col = expectName("nome de coluna");
                if (acceptSymbol("."))  // alias.column
                    col = expectName("nome de coluna");
                st->columns.push_back(col);
                expectSymbol("=");
                st->values.push_back(expr());
            } while (acceptSymbol(","));
            if (acceptKeyword("WHERE"))
                st->where = expr();
            checkDmlEnd();
            return st;
        }
        if (t.isKeyword("BEGIN") && !inBlock) {
            next();
            st->kind = Statement::Kind::Block;
            while (!peek().isKeyword("END")) {
                if (peek().kind == TokenKind::End)
                    throwSyntax(peek().pos, QStringLiteral("END esperado no fim do bloco"));
                if (peek().isKeyword("EXCEPTION"))
                    unsupported(peek(), QStringLiteral("EXCEPTION em bloco"));
                if (acceptKeyword("NULL")) {
                    expectSymbol(";");
                    continue;
                }
                st->body.push_back(statement(true));
                expectSymbol(";");
            }
            next();  // END
            if (isName(peek()))
                next();  // END label
            return st;
        }
        if (t.isKeyword("SET") && peek(1).isKeyword("ROLE") && !inBlock) {
            // Roles belong to the server's own security; the statement carries a password
            // that must not travel further, so nothing of it is kept.
            st->kind = Statement::Kind::NoOp;
            while (peek().kind != TokenKind::End && !peek().isSymbol(";"))
                next();
            return st;
        }
        if (inBlock && t.kind == TokenKind::Identifier && !reservedWords().contains(t.text)) {
            static const QSet<QString> plsql = {QStringLiteral("IF"),       QStringLiteral("LOOP"),
                                                QStringLiteral("FOR"),      QStringLiteral("WHILE"),
                                                QStringLiteral("DECLARE"),  QStringLiteral("RAISE"),
                                                QStringLiteral("RETURN"),   QStringLiteral("COMMIT"),
                                                QStringLiteral("ROLLBACK"), QStringLiteral("EXECUTE"),
                                                QStringLiteral("OPEN"),     QStringLiteral("CLOSE"),
                                                QStringLiteral("GOTO"),     QStringLiteral("EXIT"),
                                                QStringLiteral("BEGIN"),    QStringLiteral("MERGE")};
            if (!t.quoted && plsql.contains(t.text))
                unsupported(t, QStringLiteral("%1 em bloco").arg(t.text));
            st->kind = Statement::Kind::Call;
            QStringList name;
            name << next().text;
            while (acceptSymbol("."))
                name << expectName("nome");
            if (peek().isSymbol(":="))
                unsupported(peek(), QStringLiteral("atribuição em bloco"));
            st->callName = name.join(u'.');
            if (acceptSymbol("(")) {
                if (!peek().isSymbol(")")) {
                    do {
                        if (peek(1).isSymbol("=>"))
                            unsupported(peek(), QStringLiteral("argumento nomeado (=>)"));
                        st->values.push_back(expr());
                    } while (acceptSymbol(","));
                }
                expectSymbol(")");
            }
            return st;
        }
        if (t.kind == TokenKind::Identifier && !t.quoted) {
            static const QSet<QString> known = {QStringLiteral("MERGE"),    QStringLiteral("CREATE"),
                                                QStringLiteral("ALTER"),    QStringLiteral("DROP"),
                                                QStringLiteral("TRUNCATE"), QStringLiteral("GRANT"),
                                                QStringLiteral("REVOKE"),   QStringLiteral("DECLARE"),
                                                QStringLiteral("LOCK"),     QStringLiteral("COMMIT"),
                                                QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"),
                                                QStringLiteral("CALL"),     QStringLiteral("EXPLAIN"),
                                                QStringLiteral("SET"),      QStringLiteral("COMMENT"),
                                                QStringLiteral("RENAME"),   QStringLiteral("ANALYZE")};
            if (known.contains(t.text))
                unsupported(t, QStringLiteral("instrução %1").arg(t.text));
        }
        throwSyntax(t.pos, QStringLiteral("início de instrução inesperado: %1").arg(describe(t)));
    }

    void checkDmlEnd()
    {
        if (peek().isKeyword("RETURNING"))
            unsupported(peek(), QStringLiteral("RETURNING"));
        if (peek().isKeyword("LOG"))
            unsupported(peek(), QStringLiteral("LOG ERRORS"));
    }

    // ---- queries -------------------------------------------------------------------
    std::unique_ptr<Query> query()
    {
        const Level level(*this);
        auto q = std::make_unique<Query>();
        q->pos = peek().pos;
        if (peek().isKeyword("WITH"))
            unsupported(peek(), QStringLiteral("WITH (subconsulta fatorada)"));
        if (peek().isSymbol("(")) {
            // A parenthesised query as the whole statement or as a set operand.
            next();
            auto inner = query();
            expectSymbol(")");
            if (!isSetOp() && !peek().isKeyword("ORDER"))
                return inner;
            unsupported(peek(), QStringLiteral("subconsulta entre parênteses como operando de conjunto"));
        }
        q->cores.push_back(core());
        while (const std::optional<SetOp> op = acceptSetOp()) {
            q->setOps.push_back(*op);
            if (peek().isSymbol("("))
                unsupported(peek(), QStringLiteral("subconsulta entre parênteses como operando de conjunto"));
            q->cores.push_back(core());
        }
        if (acceptKeyword("ORDER")) {
            if (peek().isKeyword("SIBLINGS"))
                unsupported(peek(), QStringLiteral("ORDER SIBLINGS BY"));
            expectKeyword("BY");
            do {
                OrderItem oi;
                oi.expr = expr();
                orderSuffix(oi.desc, oi.nulls);
                q->orderBy.push_back(std::move(oi));
            } while (acceptSymbol(","));
        }
        if (peek().isKeyword("OFFSET") || peek().isKeyword("FETCH"))
            unsupported(peek(), QStringLiteral("OFFSET/FETCH"));
        return q;
    }

    bool isSetOp() const
    {
        return peek().isKeyword(spelling(SetOp::Union)) || peek().isKeyword(spelling(SetOp::Intersect))
               || peek().isKeyword(spelling(SetOp::Minus));
    }

    std::optional<SetOp> acceptSetOp()
    {
        if (acceptKeyword(spelling(SetOp::Union)))
            return acceptKeyword("ALL") ? SetOp::UnionAll : SetOp::Union;
        for (const SetOp op : {SetOp::Intersect, SetOp::Minus})
            if (acceptKeyword(spelling(op)))
                return op;
        return std::nullopt;
    }

    void orderSuffix(bool& desc, int& nulls)
    {
        if (acceptKeyword("DESC"))
            desc = true;
        else
            acceptKeyword("ASC");
        if (acceptKeyword("NULLS")) {
            if (acceptKeyword("FIRST"))
                nulls = 1;
            else {
                expectKeyword("LAST");
                nulls = 2;
            }
        }
    }

    std::unique_ptr<SelectCore> core()
    {
        auto c = std::make_unique<SelectCore>();
        c->pos = peek().pos;
        expectKeyword("SELECT");
        if (acceptKeyword("DISTINCT") || acceptKeyword("UNIQUE"))
            c->distinct = true;
        else
            acceptKeyword("ALL");
        do
            c->items.push_back(selectItem());
        while (acceptSymbol(","));
        if (peek().isKeyword("INTO"))
            unsupported(peek(), QStringLiteral("SELECT ... INTO"));
        expectKeyword("FROM");
        do
            c->from.push_back(fromItem());
        while (acceptSymbol(","));
        if (acceptKeyword("WHERE"))
            c->where = expr();
        if (peek().isKeyword("CONNECT") || peek().isKeyword("START"))
            unsupported(peek(), QStringLiteral("CONNECT BY"));
        if (acceptKeyword("GROUP")) {
            expectKeyword("BY");
            if (peek().isKeyword("ROLLUP") || peek().isKeyword("CUBE") || peek().isKeyword("GROUPING"))
                unsupported(peek(), peek().text);
            do
                c->groupBy.push_back(expr());
            while (acceptSymbol(","));
        }
        if (acceptKeyword("HAVING"))
            c->having = expr();
        if (peek().isKeyword("MODEL") || peek().isKeyword("PIVOT") || peek().isKeyword("UNPIVOT"))
            unsupported(peek(), peek().text);
        return c;
    }

    SelectItem selectItem()
    {
        SelectItem it;
        it.pos = peek().pos;
        if (acceptSymbol("*")) {
            it.star = true;
            return it;
        }
        // name(.name)*.*
        if (peek().kind == TokenKind::Identifier) {
            int k = 0;
            while (peek(k).kind == TokenKind::Identifier && peek(k + 1).isSymbol("."))
                k += 2;
            if (k > 0 && peek(k).isSymbol("*")) {
                it.star = true;
                for (int i = 0; i < k; i += 2)
                    it.starQualifier.push_back(peek(i).text);
                for (int i = 0; i <= k; ++i)
                    next();
                return it;
            }
        }
        const int start = peek().offset;
        it.expr = expr();
        it.sourceText = text_.mid(start, last_->offset + last_->length - start);
        if (acceptKeyword("AS")) {
            it.alias = expectName("apelido");
        } else if (isName(peek())) {
            it.alias = next().text;
        }
        return it;
    }

    std::unique_ptr<FromItem> fromItem()
    {
        auto left = tableRef(false);
        // Joins nest to the left: each holds the ones before it.
        std::vector<std::unique_ptr<Level>> levels;
        for (;;) {
            JoinType type;
            const Token& t = peek();
            if (t.isKeyword("JOIN") || t.isKeyword(spelling(JoinType::Inner))) {
                acceptKeyword(spelling(JoinType::Inner));
                type = JoinType::Inner;
            } else if (t.isKeyword(spelling(JoinType::Left))) {
                next();
                acceptKeyword("OUTER");
                type = JoinType::Left;
            } else if (t.isKeyword(spelling(JoinType::Cross))) {
                next();
                type = JoinType::Cross;
            } else if (t.isKeyword("RIGHT") || t.isKeyword("FULL") || t.isKeyword("NATURAL")) {
                unsupported(t, QStringLiteral("junção %1").arg(t.text));
            } else {
                return left;
            }
            expectKeyword("JOIN");
            levels.push_back(std::make_unique<Level>(*this));
            auto j = std::make_unique<FromItem>();
            j->kind = FromItem::Kind::Join;
            j->pos = t.pos;
            j->joinType = type;
            j->left = std::move(left);
            j->right = tableRef(false);
            if (type != JoinType::Cross) {
                if (peek().isKeyword("USING"))
                    unsupported(peek(), QStringLiteral("JOIN ... USING"));
                expectKeyword("ON");
                j->on = expr();
            }
            left = std::move(j);
        }
    }

    // A table (schema.name) or a derived table, with its alias. DML targets take no
    // derived table.
    std::unique_ptr<FromItem> tableRef(bool dmlTarget)
    {
        auto f = std::make_unique<FromItem>();
        f->pos = peek().pos;
        if (peek().isSymbol("(")) {
            if (dmlTarget || !(peek(1).isKeyword("SELECT") || peek(1).isKeyword("WITH") || peek(1).isSymbol("(")))
                unsupported(peek(), QStringLiteral("junção entre parênteses"));
            next();
            f->kind = FromItem::Kind::Derived;
            f->derived = query();
            expectSymbol(")");
        } else {
            if (peek().isKeyword("TABLE") && peek(1).isSymbol("("))
                unsupported(peek(), QStringLiteral("TABLE(...)"));
            if (peek().isKeyword("LATERAL"))
                unsupported(peek(), QStringLiteral("LATERAL"));
            QString first = expectName("nome de tabela");
            if (acceptSymbol(".")) {
                f->schema = first;
                f->name = expectName("nome de tabela");
            } else {
                f->name = first;
            }
            if (peek().isSymbol("."))
                throwSyntax(peek().pos, QStringLiteral("nome de tabela com mais de duas partes"));
            if (peek().isSymbol("@"))
                unsupported(peek(), QStringLiteral("ligação de banco (@)"));
            if (peek().isKeyword("PARTITION") || peek().isKeyword("SAMPLE"))
                unsupported(peek(), peek().text);
        }
        if (peek().isKeyword("AS") && !dmlTarget)
            throwSyntax(peek().pos, QStringLiteral("AS não é aceito antes do apelido de tabela"));
        if (isName(peek()) && !(dmlTarget && peek().isKeyword("SET")))
            f->alias = next().text;
        if (f->alias.isEmpty() && f->kind == FromItem::Kind::Table)
            f->alias = f->name;
        return f;
    }

    // ---- expressions ---------------------------------------------------------------
    ExprPtr make(ExprKind k, const SourcePos& p)
    {
        auto e = std::make_unique<Expr>();
        e->kind = k;
        e->pos = p;
        return e;
    }

    ExprPtr binary(BinaryOp op, ExprPtr a, ExprPtr b, const SourcePos& p)
    {
        auto e = make(ExprKind::Binary, p);
        e->binaryOp = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    // Appends one more operand to a chain, turning the first operand into a chain node
    // on the second: a chain of any length stays one node, so its depth is one.
    void chain(ExprPtr& e, bool& isChain, BinaryOp op, ExprPtr operand, const SourcePos& p)
    {
        if (!isChain) {
            e = binary(op, std::move(e), std::move(operand), p);
            isChain = true;
            return;
        }
        if (e->ops.empty() && op != e->binaryOp)
            e->ops.assign(e->args.size() - 1, e->binaryOp);
        if (!e->ops.empty())
            e->ops.push_back(op);
        e->args.push_back(std::move(operand));
    }

    ExprPtr expr()
    {
        const Level level(*this);
        return orExpr();
    }

    ExprPtr orExpr()
    {
        auto e = andExpr();
        bool isChain = false;
        while (peek().isKeyword(spelling(BinaryOp::Or))) {
            const SourcePos p = next().pos;
            chain(e, isChain, BinaryOp::Or, andExpr(), p);
        }
        return e;
    }

    ExprPtr andExpr()
    {
        auto e = notExpr();
        bool isChain = false;
        while (peek().isKeyword(spelling(BinaryOp::And))) {
            const SourcePos p = next().pos;
            chain(e, isChain, BinaryOp::And, notExpr(), p);
        }
        return e;
    }

    ExprPtr notExpr()
    {
        if (peek().isKeyword(spelling(UnaryOp::Not))) {
            const Level level(*this);
            const SourcePos p = next().pos;
            auto e = make(ExprKind::Unary, p);
            e->unaryOp = UnaryOp::Not;
            e->args.push_back(notExpr());
            return e;
        }
        return predicate();
    }

    ExprPtr predicate()
    {
        if (peek().isKeyword("EXISTS")) {
            const SourcePos p = next().pos;
            expectSymbol("(");
            auto e = make(ExprKind::Exists, p);
            e->sub = query();
            expectSymbol(")");
            return e;
        }
        auto left = additive();
        const Token& t = peek();
        const std::optional<BinaryOp> cmp = symbolOperator(t, {BinaryOp::Equal, BinaryOp::NotEqual, BinaryOp::Less,
                                                               BinaryOp::Greater, BinaryOp::LessEqual,
                                                               BinaryOp::GreaterEqual});
        if (cmp) {
            const SourcePos p = next().pos;
            if (peek().isKeyword("ANY") || peek().isKeyword("ALL") || peek().isKeyword("SOME"))
                unsupported(peek(), QStringLiteral("comparação com %1").arg(peek().text));
            return binary(*cmp, std::move(left), additive(), p);
        }
        if (t.isKeyword("IS")) {
            const SourcePos p = next().pos;
            auto e = make(ExprKind::IsNull, p);
            e->negated = acceptKeyword("NOT");
            if (!acceptKeyword("NULL")) {
                if (isName(peek()) || peek().kind == TokenKind::Identifier)
                    unsupported(peek(), QStringLiteral("IS %1").arg(peek().text));
                throwSyntax(peek().pos, QStringLiteral("NULL esperado após IS"));
            }
            e->args.push_back(std::move(left));
            return e;
        }
        bool negated = false;
        if (t.isKeyword("NOT")
            && (peek(1).isKeyword("IN") || peek(1).isKeyword("BETWEEN") || peek(1).isKeyword("LIKE"))) {
            next();
            negated = true;
        }
        if (peek().isKeyword("IN")) {
            const SourcePos p = next().pos;
            auto e = make(ExprKind::In, p);
            e->negated = negated;
            e->args.push_back(std::move(left));
            expectSymbol("(");
            if (peek().isKeyword("SELECT") || peek().isKeyword("WITH")) {
                e->sub = query();
            } else {
                do
                    e->args.push_back(expr());
                while (acceptSymbol(","));
            }
            expectSymbol(")");
            return e;
        }
        if (peek().isKeyword("BETWEEN")) {
            const SourcePos p = next().pos;
            auto e = make(ExprKind::Between, p);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            expectKeyword("AND");
            e->args.push_back(additive());
            return e;
        }
        if (peek().isKeyword("LIKE")) {
            const SourcePos p = next().pos;
            auto e = make(ExprKind::Like, p);
            e->negated = negated;
            e->args.push_back(std::move(left));
            e->args.push_back(additive());
            if (acceptKeyword("ESCAPE"))
                e->args.push_back(additive());
            return e;
        }
        if (peek().isKeyword("LIKEC") || peek().isKeyword("LIKE2") || peek().isKeyword("LIKE4")
            || peek().isKeyword("MEMBER") || peek().isKeyword("SUBMULTISET") || peek().isKeyword("REGEXP_LIKE"))
            unsupported(peek(), peek().text);
        return left;
    }

    ExprPtr additive()
    {
        auto e = multiplicative();
        bool isChain = false;
        for (;;) {
            const std::optional<BinaryOp> op = symbolOperator(peek(),
                                                              {BinaryOp::Add, BinaryOp::Subtract, BinaryOp::Concat});
            if (!op)
                return e;
            const SourcePos p = next().pos;
            chain(e, isChain, *op, multiplicative(), p);
        }
    }

    ExprPtr multiplicative()
    {
        auto e = unary();
        bool isChain = false;
        for (;;) {
            const std::optional<BinaryOp> op = symbolOperator(peek(), {BinaryOp::Multiply, BinaryOp::Divide});
            if (!op)
                return e;
            const SourcePos p = next().pos;
            chain(e, isChain, *op, unary(), p);
        }
    }

    ExprPtr unary()
    {
        const bool minus = peek().isSymbol(spelling(UnaryOp::Minus));
        if (minus || peek().isSymbol(spelling(UnaryOp::Plus))) {
            const Level level(*this);
            const SourcePos p = next().pos;
            auto e = make(ExprKind::Unary, p);
            e->unaryOp = minus ? UnaryOp::Minus : UnaryOp::Plus;
            e->args.push_back(unary());
            return e;
        }
        if (peek().isKeyword("PRIOR"))
            unsupported(peek(), QStringLiteral("PRIOR"));
        return primary();
    }

    // Position of a parameter name (1-based), a new one at the end: one look-up in the
    // index per marker, so a statement of many thousand parameters parses in linear time.
    int bindIndex(const QString& name)
    {
        if (const auto it = paramIndex_.constFind(name); it != paramIndex_.cend())
            return *it;
        params_.push_back(name);
        paramIndex_.insert(name, static_cast<int>(params_.size()));
        return static_cast<int>(params_.size());
    }

    ExprPtr primary()
    {
        const Token& t = peek();
        switch (t.kind) {
        case TokenKind::Number: {
            auto e = make(ExprKind::Number, t.pos);
            e->text = next().text;
            return e;
        }
        case TokenKind::String: {
            // Oracle has no empty string: '' is NULL (of a text type).
            auto e = make(t.text.isEmpty() ? ExprKind::Null : ExprKind::String, t.pos);
            e->text = next().text;
            e->textNull = e->kind == ExprKind::Null;
            return e;
        }
        case TokenKind::Bind: {
            auto e = make(ExprKind::Bind, t.pos);
            e->text = next().text;
            e->index = bindIndex(e->text);
            return e;
        }
        case TokenKind::Symbol:
            if (t.isSymbol("(")) {
                const SourcePos p = next().pos;
                if (peek().isKeyword("SELECT") || peek().isKeyword("WITH")) {
                    auto e = make(ExprKind::Subquery, p);
                    e->sub = query();
                    expectSymbol(")");
                    return e;
                }
                auto e = expr();
                if (peek().isSymbol(","))
                    unsupported(peek(), QStringLiteral("lista de expressões entre parênteses"));
                expectSymbol(")");
                return e;
            }
            throwSyntax(t.pos, QStringLiteral("expressão esperada, encontrado %1").arg(describe(t)));
        case TokenKind::End: throwSyntax(t.pos, QStringLiteral("expressão esperada, encontrado o fim do texto"));
        case TokenKind::Identifier: break;
        }
        if (!t.quoted) {
            if (t.text == QLatin1String("NULL")) {
                auto e = make(ExprKind::Null, t.pos);
                next();
                return e;
            }
            if (t.text == QLatin1String("CASE"))
                return caseExpr();
            if (t.text == QLatin1String("USER") || t.text == QLatin1String("SYSDATE")) {
                if (!peek(1).isSymbol(".")) {
                    auto e = make(ExprKind::SysFunc, t.pos);
                    e->text = next().text;
                    return e;
                }
            }
            static const QSet<QString> refused = {QStringLiteral("ROWNUM"),
                                                  QStringLiteral("ROWID"),
                                                  QStringLiteral("LEVEL"),
                                                  QStringLiteral("SYSTIMESTAMP"),
                                                  QStringLiteral("CURRENT_DATE"),
                                                  QStringLiteral("CURRENT_TIMESTAMP"),
                                                  QStringLiteral("LOCALTIMESTAMP"),
                                                  QStringLiteral("INTERVAL"),
                                                  QStringLiteral("CONNECT_BY_ROOT"),
                                                  QStringLiteral("SYS_CONNECT_BY_PATH"),
                                                  QStringLiteral("UID"),
                                                  QStringLiteral("CURSOR"),
                                                  QStringLiteral("MULTISET")};
            if (refused.contains(t.text))
                unsupported(t, t.text);
            if ((t.text == QLatin1String("DATE") || t.text == QLatin1String("TIMESTAMP"))
                && peek(1).kind == TokenKind::String)
                return dateLiteral();
            if ((t.text == QLatin1String("Q") || t.text == QLatin1String("N") || t.text == QLatin1String("NQ"))
                && peek(1).kind == TokenKind::String && peek(1).offset == t.offset + t.length)
                unsupported(t, QStringLiteral("literal %1'...'").arg(t.text));
            if (reservedWords().contains(t.text))
                throwSyntax(t.pos, QStringLiteral("expressão esperada, encontrado '%1'").arg(t.text));
        }
        const SourcePos p = t.pos;
        std::vector<QString> parts;
        parts.push_back(next().text);
        while (peek().isSymbol(".")) {
            next();
            if (peek().kind != TokenKind::Identifier)
                throwSyntax(peek().pos, QStringLiteral("nome esperado após '.'"));
            parts.push_back(next().text);
        }
        if (peek().isSymbol("(") && !(peek(1).isSymbol("+") && peek(2).isSymbol(")")))
            return functionCall(std::move(parts), p);
        auto e = make(ExprKind::Column, p);
        e->parts = std::move(parts);
        if (peek().isSymbol("(") && peek(1).isSymbol("+") && peek(2).isSymbol(")")) {
            next();
            next();
            next();
            e->outerJoin = true;
        }
        if (peek().kind == TokenKind::Identifier && !peek().quoted && peek().text == QLatin1String("NEXTVAL"))
            unsupported(peek(), QStringLiteral("sequência"));
        return e;
    }

    ExprPtr functionCall(std::vector<QString> parts, const SourcePos& p)
    {
        auto e = make(ExprKind::Function, p);
        e->parts = std::move(parts);
        const QString& fn = e->parts.back();
        const bool simple = e->parts.size() == 1;
        if (simple && (fn == QLatin1String("EXTRACT") || fn == QLatin1String("XMLAGG") || fn == QLatin1String("TREAT")))
            unsupported(peek(-1), QStringLiteral("função %1").arg(fn));
        if (simple && fn == QLatin1String("CAST"))
            return cast(std::move(e));
        if (simple && fn == QLatin1String("TRIM") && peek(1).kind == TokenKind::Identifier && !peek(1).quoted
            && (peek(1).isKeyword("LEADING") || peek(1).isKeyword("TRAILING") || peek(1).isKeyword("BOTH")
                || peek(1).isKeyword("FROM")))
            return trimFrom(std::move(e));
        expectSymbol("(");
        if (!peek().isSymbol(")")) {
            if (acceptKeyword("DISTINCT") || acceptKeyword("UNIQUE"))
                e->distinct = true;
            else
                acceptKeyword("ALL");
            if (peek().isSymbol("*") && peek(1).isSymbol(")")) {
                e->args.push_back(make(ExprKind::Star, next().pos));
            } else {
                do {
                    if (peek(1).isSymbol("=>"))
                        unsupported(peek(), QStringLiteral("argumento nomeado (=>)"));
                    e->args.push_back(expr());
                } while (acceptSymbol(","));
            }
            if (simple && fn == QLatin1String("TRIM") && peek().isKeyword("FROM")) {
                // TRIM(c FROM s): c was read as the first argument.
                if (e->args.size() != 1)
                    throwSyntax(peek().pos, QStringLiteral("TRIM(c FROM s) leva um só caractere de corte"));
                next();
                ExprPtr character = std::move(e->args.front());
                ExprPtr source = expr();
                expectSymbol(")");
                return trimCall(e->pos, std::move(character), std::move(source), 3);
            }
            if (simple && fn == QLatin1String("LISTAGG") && peek().isKeyword("ON"))
                unsupported(peek(), QStringLiteral("LISTAGG ... ON OVERFLOW"));
        }
        expectSymbol(")");
        if (simple && fn == QLatin1String("LISTAGG"))
            return withinGroup(std::move(e));
        if (peek().isKeyword("KEEP") || peek().isKeyword("WITHIN"))
            unsupported(peek(), peek().text);
        if (acceptKeyword("OVER")) {
            expectSymbol("(");
            auto w = std::make_unique<WindowSpec>();
            if (acceptKeyword("PARTITION")) {
                expectKeyword("BY");
                do
                    w->partitionBy.push_back(expr());
                while (acceptSymbol(","));
            }
            if (acceptKeyword("ORDER")) {
                expectKeyword("BY");
                do {
                    WindowSpec::Order o;
                    o.expr = expr();
                    orderSuffix(o.desc, o.nulls);
                    w->orderBy.push_back(std::move(o));
                } while (acceptSymbol(","));
            }
            if (peek().isKeyword("ROWS") || peek().isKeyword("RANGE"))
                unsupported(peek(), QStringLiteral("janela %1").arg(peek().text));
            expectSymbol(")");
            e->over = std::move(w);
        }
        return e;
    }

    // DATE 'YYYY-MM-DD' and TIMESTAMP 'YYYY-MM-DD HH24:MI:SS[.FF]': the day count, checked
    // as Oracle checks the literal when it parses the statement. Dates here are whole
    // seconds: a timestamp's fraction of a second is dropped.
    ExprPtr dateLiteral()
    {
        const bool timestamp = next().text == QLatin1String("TIMESTAMP");
        const Token& t = next();
        static const QRegularExpression dateShape(QStringLiteral("^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
        static const QRegularExpression stampShape(QStringLiteral(
            "^\\s*(\\d{1,4})-(\\d{1,2})-(\\d{1,2})\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.\\d{0,9})?)?\\s*$"));
        const QRegularExpressionMatch m = (timestamp ? stampShape : dateShape).match(t.text);
        if (!m.hasMatch())
            throwOracle(t.pos, QStringLiteral("ORA-01861: literal não corresponde à string de formato"));
        const int year = m.captured(1).toInt(), month = m.captured(2).toInt(), day = m.captured(3).toInt();
        if (year == 0)
            throwOracle(t.pos,
                        QStringLiteral("ORA-01841: o ano (completo) deve estar entre -4713 e +9999 e diferente de 0"));
        if (month < 1 || month > 12)
            throwOracle(t.pos, QStringLiteral("ORA-01843: mês inválido"));
        const QDate date(year, month, day);
        if (!date.isValid())
            throwOracle(t.pos, QStringLiteral("ORA-01847: dia do mês deve estar entre 1 e o último dia do mês"));
        int hour = 0, minute = 0, second = 0;
        if (timestamp) {
            hour = m.captured(4).toInt();
            minute = m.captured(5).toInt();
            second = m.captured(6).toInt();
            if (hour > 23)
                throwOracle(t.pos, QStringLiteral("ORA-01850: a hora deve estar entre 0 e 23"));
            if (minute > 59)
                throwOracle(t.pos, QStringLiteral("ORA-01851: os minutos devem estar entre 0 e 59"));
            if (second > 59)
                throwOracle(t.pos, QStringLiteral("ORA-01852: os segundos devem estar entre 0 e 59"));
        }
        auto e = make(ExprKind::Number, t.pos);
        // A calendar reading, never moved by the local zone's daylight saving.
        e->text = QString::number(toDays(QDateTime(date, QTime(hour, minute, second), Qt::UTC)), 'g', 17);
        e->dateLiteral = true;
        return e;
    }

    // CAST(x AS type): the call's text is the type (NUMBER, CHAR, VARCHAR2 or DATE, a text
    // type followed by " CHAR" when its length counts characters), its arguments x, then the
    // precision and scale of a NUMBER or the length of a text.
    ExprPtr cast(ExprPtr e)
    {
        expectSymbol("(");
        e->args.push_back(expr());
        expectKeyword("AS");
        const Token& type = peek();
        if (type.kind != TokenKind::Identifier || type.quoted)
            throwSyntax(type.pos, QStringLiteral("tipo de dados esperado após AS"));
        QString name = next().text;
        auto number = [&](const QString& text) {
            auto n = make(ExprKind::Number, type.pos);
            n->text = text;
            e->args.push_back(std::move(n));
        };
        auto sizeArgument = [&]() {
            if (peek().isSymbol("*") && name == QLatin1String("NUMBER")) {
                next();
                number(QStringLiteral("38"));
            } else if (peek().kind == TokenKind::Number) {
                number(next().text);
            } else if (peek().isSymbol("-") && peek(1).kind == TokenKind::Number) {
                next();
                number(u'-' + next().text);  // a negative scale rounds left of the point
            } else {
                throwSyntax(peek().pos, QStringLiteral("tamanho do tipo esperado"));
            }
        };
        static const QSet<QString> numbers = {QStringLiteral("NUMBER"), QStringLiteral("NUMERIC"),
                                              QStringLiteral("DECIMAL"), QStringLiteral("DEC")};
        static const QSet<QString> wholeNumbers = {QStringLiteral("INTEGER"), QStringLiteral("INT"),
                                                   QStringLiteral("SMALLINT")};
        static const QSet<QString> floats = {QStringLiteral("FLOAT"), QStringLiteral("BINARY_DOUBLE"),
                                             QStringLiteral("REAL")};
        static const QSet<QString> texts = {QStringLiteral("VARCHAR2"),  QStringLiteral("VARCHAR"),
                                            QStringLiteral("NVARCHAR2"), QStringLiteral("CHAR"),
                                            QStringLiteral("NCHAR"),     QStringLiteral("CHARACTER")};
        if (numbers.contains(name)) {
            if (acceptSymbol("(")) {
                sizeArgument();
                if (acceptSymbol(","))
                    sizeArgument();
                else
                    number(QStringLiteral("0"));
                expectSymbol(")");
            }
            name = QStringLiteral("NUMBER");
        } else if (wholeNumbers.contains(name)) {
            number(QStringLiteral("38"));
            number(QStringLiteral("0"));
            name = QStringLiteral("NUMBER");
        } else if (floats.contains(name)) {
            if (acceptSymbol("(")) {
                sizeArgument();
                e->args.pop_back();
                expectSymbol(")");
            }
            name = QStringLiteral("NUMBER");
        } else if (texts.contains(name)) {
            const bool padded = name == QLatin1String("CHAR") || name == QLatin1String("NCHAR")
                                || name == QLatin1String("CHARACTER");
            // Lengths count bytes unless CHAR is written (NLS_LENGTH_SEMANTICS is BYTE).
            QString semantics;
            if (acceptSymbol("(")) {
                sizeArgument();
                if (acceptKeyword("CHAR"))
                    semantics = QStringLiteral(" CHAR");
                else
                    acceptKeyword("BYTE");
                expectSymbol(")");
            } else if (padded) {
                number(QStringLiteral("1"));
            } else {
                throwOracle(peek().pos, QStringLiteral("ORA-00906: parêntese esquerdo não encontrado"));
            }
            name = (padded ? QStringLiteral("CHAR") : QStringLiteral("VARCHAR2")) + semantics;
        } else if (name != QLatin1String("DATE")) {
            unsupported(type, QStringLiteral("CAST para %1").arg(name));
        }
        expectSymbol(")");
        e->text = name;
        return e;
    }

    // TRIM(LEADING|TRAILING|BOTH [c] FROM s), TRIM(FROM s); TRIM(c FROM s) is found after
    // its first argument.
    ExprPtr trimFrom(ExprPtr e)
    {
        expectSymbol("(");
        int side = 3;
        if (acceptKeyword("LEADING"))
            side = 1;
        else if (acceptKeyword("TRAILING"))
            side = 2;
        else
            acceptKeyword("BOTH");
        ExprPtr character;
        if (peek().isKeyword("FROM")) {
            character = make(ExprKind::String, peek().pos);
            character->text = QStringLiteral(" ");
        } else {
            character = expr();
        }
        expectKeyword("FROM");
        ExprPtr source = expr();
        expectSymbol(")");
        return trimCall(e->pos, std::move(character), std::move(source), side);
    }

    ExprPtr trimCall(const SourcePos& pos, ExprPtr character, ExprPtr source, int side)
    {
        auto call = make(ExprKind::Function, pos);
        call->parts = {QStringLiteral("TRIM FROM")};
        call->args.push_back(std::move(source));
        call->args.push_back(std::move(character));
        call->args.push_back(make(ExprKind::Number, pos));
        call->args.back()->text = QString::number(side);
        return call;
    }

    // LISTAGG(x [, separator]) WITHIN GROUP (ORDER BY k [ASC|DESC] [NULLS FIRST|LAST], ...):
    // the arguments become x, the separator (NULL when none), then per key the key and
    // its direction: 1 for DESC, plus 2 for NULLS FIRST or 4 for NULLS LAST written out.
    ExprPtr withinGroup(ExprPtr e)
    {
        if (e->args.empty() || e->args.size() > 2)
            throwOracle(e->pos, QStringLiteral("ORA-00909: número inválido de argumentos: LISTAGG"));
        if (e->args.size() == 1)
            e->args.push_back(make(ExprKind::Null, e->pos));
        if (!acceptKeyword("WITHIN"))
            throwOracle(peek().pos, QStringLiteral("ORA-02000: palavra-chave WITHIN não encontrada"));
        expectKeyword("GROUP");
        expectSymbol("(");
        expectKeyword("ORDER");
        expectKeyword("BY");
        do {
            e->args.push_back(expr());
            bool desc = false;
            int nulls = 0;
            const SourcePos p = peek().pos;
            orderSuffix(desc, nulls);
            e->args.push_back(make(ExprKind::Number, p));
            e->args.back()->text = QString::number((desc ? 1 : 0) + nulls * 2);
        } while (acceptSymbol(","));
        expectSymbol(")");
        if (peek().isKeyword("OVER"))
            unsupported(peek(), QStringLiteral("LISTAGG ... OVER"));
        return e;
    }

    ExprPtr caseExpr()
    {
        auto e = make(ExprKind::Case, next().pos);
        if (!peek().isKeyword("WHEN")) {
            e->hasOperand = true;
            e->args.push_back(expr());
        }
        if (!peek().isKeyword("WHEN"))
            throwSyntax(peek().pos, QStringLiteral("WHEN esperado"));
        while (acceptKeyword("WHEN")) {
            e->args.push_back(expr());
            expectKeyword("THEN");
            e->args.push_back(expr());
        }
        if (acceptKeyword("ELSE")) {
            e->hasElse = true;
            e->args.push_back(expr());
        }
        expectKeyword("END");
        return e;
    }

    const QString& text_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    const Token* last_ = nullptr;
    std::vector<QString> params_;
    QHash<QString, int> paramIndex_;  // name -> its position in params_, 1-based
    int depth_ = 0;
    int deepest_ = 0;
};

}  // namespace

ParsedStatement parseStatement(const QString& text) { return Parser(text).run(); }

}  // namespace platform::db::sql
