#include "forms/sqltext.h"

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
    const QString lower = body.toLower();
    const qsizetype where = lower.indexOf(QStringLiteral("where"));
    const qsizetype order = lower.indexOf(QStringLiteral("order by"));

    qsizetype firstCut = body.size();
    if (where >= 0)
        firstCut = std::min(firstCut, where);
    if (order >= 0)
        firstCut = std::min(firstCut, order);

    QString out = body.left(firstCut);
    if (where >= 0) {
        const qsizetype from = std::min(body.size(), where + 6);
        const qsizetype to = (order > where) ? order : body.size();
        out += QStringLiteral(" where ") + body.mid(from, std::max<qsizetype>(0, to - from)).trimmed();
    }
    const QString quoted = quoteIdentifier(field);
    const QString orderText = order >= 0 ? body.mid(std::min(body.size(), order + 9)) : QString();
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
