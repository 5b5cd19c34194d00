#include "platform/db/sql/translator.h"

#include "platform/db/sql/analyzer.h"
#include "platform/db/sql/diagnostics.h"
#include "platform/db/sql/emitter.h"
#include "platform/db/sql/parser.h"
#include "platform/db/sqlite/parse_check.h"

#include <QSet>

#include <algorithm>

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
    return StatementKind::Other;
}

// For the Oracle target the text is not parsed: its kind comes from its first word.
StatementKind kindOfText(const std::vector<Token>& toks)
{
    for (const Token& t : toks) {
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
        break;
    }
    return StatementKind::Other;
}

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

// SQLite looks up the name of a numbered marker (?NNN) in a list, once for every marker it
// compiles, so a statement with thousands of them (a long IN list of codes) compiles in
// quadratic time. Anonymous markers (?) are numbered by their place in the text and skip
// the look-up: the numbered ones of a single statement are rewritten so, and each place
// gets the name of the parameter its number stood for (a name used twice is bound twice).
// Literals, quoted names and comments are copied as they are. Returns false, leaving the
// text alone, if a marker is not one of `names`.
bool toAnonymousMarkers(QString& sql, std::vector<QString>& names)
{
    QString out;
    out.reserve(sql.size());
    std::vector<QString> byPlace;
    const qsizetype n = sql.size();
    auto copyUntil = [&](qsizetype& i, QChar close) {  // from an opening quote to its closing one
        const qsizetype start = i++;
        while (i < n && sql[i] != close)
            ++i;
        i = std::min(i + 1, n);
        out += QStringView(sql).mid(start, i - start);
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"' || c == u'`') {
            copyUntil(i, c);  // a doubled quote inside is two quoted runs back to back
        } else if (c == u'[') {
            copyUntil(i, u']');
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            qsizetype end = sql.indexOf(u'\n', i);
            end = end < 0 ? n : end;
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            out += QStringView(sql).mid(i, end - i);
            i = end;
        } else if (c == u'?') {
            qsizetype j = i + 1;
            std::size_t number = 0;
            while (j < n && sql[j] >= u'0' && sql[j] <= u'9' && number <= names.size())
                number = number * 10 + static_cast<std::size_t>(sql[j++].unicode() - u'0');
            if (number == 0 || number > names.size())
                return false;
            out += u'?';
            byPlace.push_back(names[number - 1]);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    sql = std::move(out);
    names = std::move(byPlace);
    return true;
}

}  // namespace

bool isBlankPaddedType(const QString& declaredType)
{
    const QString t = declaredType.trimmed().toUpper();
    if (t == QLatin1String("BPCHAR"))
        return true;
    for (const char* fixed : {"CHAR", "NCHAR", "CHARACTER", "NATIONAL CHARACTER", "NATIONAL CHAR"}) {
        const QLatin1String f(fixed);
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

Translation translate(const QString& oracleSql, Dialect target, const Catalog& catalog)
{
    return translate(oracleSql, target, catalog, BindTypes());
}

Translation translate(const QString& oracleSql, Dialect target, const Catalog& catalog, const BindTypes& bindTypes)
{
    Translation tr;
    if (target == Dialect::Oracle) {
        const std::vector<Token> toks = tokenize(oracleSql);
        tr.kind = kindOfText(toks);
        tr.sql = oracleSql;
        tr.parameters = bindNames(toks);
        return tr;
    }
    ParsedStatement parsed = parseStatement(oracleSql);
    Statement& st = *parsed.statement;
    analyzeStatement(st, catalog, bindTypes);
    auto write = [&](bool layered) {
        QStringList out;
        if (target == Dialect::PostgreSQL) {
            PostgresEmitter emitter;
            out = emitter.statements(st);
        } else {
            SqliteEmitter emitter;
            emitter.setLayered(layered);
            out = emitter.statements(st);
        }
        tr.sql = out.takeFirst();
        tr.extraStatements = out;
        tr.parameters = parsed.parameters;
        // A block's statements share one numbering of their markers: they keep it.
        if (target == Dialect::SQLite && tr.extraStatements.isEmpty())
            toAnonymousMarkers(tr.sql, tr.parameters);
    };
    write(false);
    tr.kind = kindOf(st.kind);
    if (target == Dialect::SQLite) {
        auto check = [&] {
            sqlite::checkParserLimits(tr.sql);
            for (const QString& text : tr.extraStatements)
                sqlite::checkParserLimits(text);
        };
        try {
            try {
                check();
            } catch (const TranslationError&) {
                // Too deep as written: the select list in layers, where that can be done.
                write(true);
                check();
            }
        } catch (const TranslationError& e) {
            // Nesting is what fills SQLite's parser stack: the user is told how deep his
            // statement goes, as the translator's own limit is told.
            throw TranslationError(e.code(),
                                   e.message() + QStringLiteral(": %1 níveis de parênteses, funções, CASE ou subconsultas aninhados")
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
