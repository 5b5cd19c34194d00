#include "forms/sqltext.h"

#include "platform/db/error.h"
#include "platform/db/sql/lexer.h"

#include <algorithm>

namespace forms::sqltext {

QString whereMarker() { return QStringLiteral("/* Clausula WHERE */"); }
QString orderByMarker() { return QStringLiteral("/* Clausula ORDER BY */"); }

QString quoteIdentifier(const QString& name)
{
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

int lastLineWith(const QStringList& lines, const QString& marker)
{
    for (int i = int(lines.size()) - 1; i >= 0; --i)
        if (lines.at(i).contains(marker))
            return i;
    return -1;
}

QStringList consultSortedBy(const QStringList& sql, const QString& field)
{
    QStringList out = sql;
    // A marker found on the very first line is treated like no marker at all: the scan
    // starts from index 0 and only a later index counts as found.
    const int last = std::max(0, lastLineWith(out, orderByMarker()));
    if (last != 0)
        out.erase(out.begin() + last, out.end());
    else
        out << whereMarker();
    out << orderByMarker() << QStringLiteral("ORDER BY ") + quoteIdentifier(field);
    return out;
}

QStringList withSearchCondition(const QStringList& sql, const QString& conditionLine)
{
    QStringList out = sql;
    int where = lastLineWith(out, whereMarker());
    const int order = lastLineWith(out, orderByMarker());
    if (where < 0) {
        // No WHERE marker: the condition goes in front of the sorting, or at the end.
        where = order >= 0 ? order : int(out.size());
        out.insert(where, whereMarker());
        out.insert(where + 1, conditionLine);
        return out;
    }
    const int end = order > where ? order : where + 1;
    out.erase(out.begin() + where, out.begin() + end);
    out.insert(where, whereMarker());
    out.insert(where + 1, conditionLine);
    return out;
}

QStringList sortedFromOrderMarker(const QStringList& sql, const QString& field)
{
    QStringList out = sql;
    const int order = lastLineWith(out, orderByMarker());
    if (order >= 0)
        out.erase(out.begin() + order, out.end());
    out << orderByMarker() << QStringLiteral("ORDER BY ") + quoteIdentifier(field);
    return out;
}

QString toggledSortText(const QString& text, const QString& field)
{
    QString body = text;
    if (body.endsWith(QStringLiteral("\r\n")))
        body.chop(2);
    else if (body.endsWith(u'\n'))
        body.chop(1);
    // The cuts are found among the statement's own words, outside parentheses: a "where"
    // in a literal, a comment, a subquery or a longer name is none of them, and positions
    // stay those of the text itself (lower-casing can change its length).
    qsizetype where = -1, whereEnd = -1, order = -1, orderEnd = -1;
    try {
        namespace sql = platform::db::sql;
        const std::vector<sql::Token> tokens = sql::tokenize(body);
        int depth = 0;
        for (size_t i = 0; i < tokens.size(); ++i) {
            const sql::Token& t = tokens[i];
            if (t.isSymbol("("))
                ++depth;
            else if (t.isSymbol(")"))
                depth = std::max(0, depth - 1);
            else if (depth > 0)
                continue;
            else if (where < 0 && t.isKeyword("WHERE")) {
                where = t.offset;
                whereEnd = t.offset + t.length;
            } else if (order < 0 && t.isKeyword("ORDER") && i + 1 < tokens.size() && tokens[i + 1].isKeyword("BY")) {
                order = t.offset;
                orderEnd = tokens[i + 1].offset + tokens[i + 1].length;
            }
        }
    } catch (const platform::db::Error&) {
        // A text our lexer cannot read has no cut we could trust: it is sorted as a whole,
        // and opening it reports what is wrong.
        where = order = -1;
    }

    qsizetype firstCut = body.size();
    if (where >= 0)
        firstCut = std::min(firstCut, where);
    if (order >= 0)
        firstCut = std::min(firstCut, order);

    QString out = body.left(firstCut);
    if (where >= 0) {
        const qsizetype from = whereEnd;
        const qsizetype to = (order > where) ? order : body.size();
        out += QStringLiteral(" where ") + body.mid(from, std::max<qsizetype>(0, to - from)).trimmed();
    }
    const QString quoted = quoteIdentifier(field);
    const QString orderText = order >= 0 ? body.mid(orderEnd).trimmed() : QString();
    if (orderText != quoted) {
        const QString ascending = QStringLiteral(" order by ") + quoted + QStringLiteral(" ASC /* ORDER ASC */");
        if (text.contains(ascending))
            out += QStringLiteral(" order by ") + quoted + QStringLiteral(" DESC /* ORDER DESC */");
        else
            out += ascending;
    }
    return out;
}

}  // namespace forms::sqltext
