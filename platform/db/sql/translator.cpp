/*
 * Turns one Oracle statement into the text, parameter list and result columns a target needs. A
 * target that takes Oracle text as it is gets a token scan only; for the others the text is
 * parsed, the tree is analysed against the catalog and then emitted, in that order, because the
 * emitter writes from the analysed tree. The target's descriptor supplies the emitter and the
 * optional finishing and checking steps. A text the check refuses is emitted once more from the
 * same tree in layered form before the error reaches the caller.
 */
#include "platform/db/sql/translator.h"

#include "platform/db/sql/analyzer.h"
#include "platform/db/sql/diagnostics.h"
#include "platform/db/sql/emitter.h"
#include "platform/db/sql/parser.h"
#include "platform/db/sql/target.h"

#include <QSet>

namespace platform::db::sql {

namespace {

StatementKind kindOf(Statement::Kind k)
{
    switch (k) {
    case Statement::Kind::Select: return StatementKind::Select;
    case Statement::Kind::Delete: return StatementKind::Delete;
    case Statement::Kind::Insert: return StatementKind::Insert;
    case Statement::Kind::Update: return StatementKind::Update;
    case Statement::Kind::Block: return StatementKind::Block;
    case Statement::Kind::Call:
    case Statement::Kind::NoOp: return StatementKind::Other;
    }
    // Reached only when k holds none of the listed values.
    return StatementKind::Other;
}

// For the Oracle target the text is not parsed: its kind comes from its first word.
StatementKind kindOfText(const std::vector<Token>& toks)
{
    for (const Token& t : toks) {
        // Leading parentheses are skipped, so "((SELECT ..." is still a Select.
        if (t.isSymbol("("))
            continue;
        if (t.isKeyword("SELECT") || t.isKeyword("WITH"))
            return StatementKind::Select;
        if (t.isKeyword("DELETE"))
            return StatementKind::Delete;
        if (t.isKeyword("INSERT"))
            return StatementKind::Insert;
        if (t.isKeyword("UPDATE"))
            return StatementKind::Update;
        if (t.isKeyword("BEGIN") || t.isKeyword("DECLARE"))
            return StatementKind::Block;
        // The first token other than "(" decides: a text opening with MERGE stops here and is
        // Other.
        break;
    }
    return StatementKind::Other;
}

// Keeps each name once, at its first appearance: binds B, A, B give B, A.
std::vector<QString> bindNames(const std::vector<Token>& toks)
{
    std::vector<QString> names;
    QSet<QString> seen;
    for (const Token& t : toks)
        if (t.kind == TokenKind::Bind && !seen.contains(t.text)) {
            seen.insert(t.text);
            names.push_back(t.text);
        }
    return names;
}

}  // namespace

bool isBlankPaddedType(const QString& declaredType)
{
    const QString t = declaredType.trimmed().toUpper();
    if (t == QLatin1String("BPCHAR"))
        return true;
    for (const char* fixed : {"CHAR", "NCHAR", "CHARACTER", "NATIONAL CHARACTER", "NATIONAL CHAR"}) {
        const QLatin1String f(fixed);
        // The name must stand alone or be followed by a parenthesis: "CHAR (10)" matches, while
        // "CHARACTER VARYING(10)" does not, as "VARYING" comes before its "(".
        if (t == f || (t.startsWith(f) && t.mid(f.size()).trimmed().startsWith(u'(')))
            return true;
    }
    return false;
}

QStringList parameterNames(const QString& oracleSql)
{
    QStringList out;
    for (const QString& n : bindNames(tokenize(oracleSql)))
        out << n;
    return out;
}

Translation translate(const QString& oracleSql, Dialect dialect, const Catalog& catalog)
{
    return translate(oracleSql, dialect, catalog, BindTypes());
}

Translation translate(const QString& oracleSql, Dialect dialect, const Catalog& catalog, const BindTypes& bindTypes)
{
    const Target& target = targetOf(dialect);
    Translation tr;
    // Must return before the emitter is used, which is null for such a target; columns and
    // extraStatements stay empty.
    if (target.passesText) {
        const std::vector<Token> toks = tokenize(oracleSql);
        tr.kind = kindOfText(toks);
        tr.sql = oracleSql;
        tr.parameters = bindNames(toks);
        return tr;
    }
    ParsedStatement parsed = parseStatement(oracleSql);
    Statement& st = *parsed.statement;
    analyzeStatement(st, catalog, bindTypes);
    // May run twice, so it takes a fresh emitter and sets every field again, including parameters,
    // which finishEmitted is free to change.
    auto write = [&](bool layered) {
        const std::unique_ptr<Emitter> emitter = target.emitter();
        emitter->setLayered(layered);
        QStringList out = emitter->statements(st);
        // Needs at least one emitted statement; a block emitted as three leaves two in
        // extraStatements.
        tr.sql = out.takeFirst();
        tr.extraStatements = out;
        tr.parameters = parsed.parameters;
        if (target.finishEmitted)
            target.finishEmitted(tr);
    };
    write(false);
    tr.kind = kindOf(st.kind);
    if (target.checkEmitted) {
        auto check = [&] {
            target.checkEmitted(tr.sql);
            for (const QString& text : tr.extraStatements)
                target.checkEmitted(text);
        };
        // A refusal of the second text, or an error from the layered writing itself, leaves the
        // inner handler and lands in the outer one, which keeps its code and position and appends
        // the depth.
        try {
            try {
                check();
            } catch (const TranslationError&) {
                // Too deep as written: the select list in layers, where that can be done.
                write(true);
                check();
            }
        } catch (const TranslationError& e) {
            // Nesting is what fills a parser's stack: the user is told how deep his
            // statement goes, as the translator's own limit is told.
            throw TranslationError(e.code(),
                                   e.message()
                                       + QStringLiteral(
                                             ": %1 níveis de parênteses, funções, CASE ou subconsultas aninhados")
                                             .arg(parsed.depth),
                                   e.line(), e.column());
        }
    }
    if (st.kind == Statement::Kind::Select) {
        for (const ColumnInfo& c : st.query->columns)
            tr.columns.push_back({c.name, c.type});
    }
    return tr;
}

}  // namespace platform::db::sql
