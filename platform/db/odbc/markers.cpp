#include "platform/db/odbc/markers.h"

#include "platform/db/sql/lexer.h"

#include <algorithm>

namespace platform::db::odbc {

MarkedStatement markOracle(const QString& oracleSql)
{
    MarkedStatement out;
    std::vector<QString> names;
    int copied = 0;
    for (const sql::Token& t : sql::tokenize(oracleSql)) {
        if (t.kind != sql::TokenKind::Bind)
            continue;
        auto it = std::find(names.begin(), names.end(), t.text);
        if (it == names.end())
            it = names.insert(names.end(), t.text);
        out.sql += QStringView(oracleSql).mid(copied, t.offset - copied);
        out.position.push_back(static_cast<int>(out.sql.size()));
        out.sql += QLatin1Char('?');
        copied = t.offset + t.length;
        out.valueIndex.push_back(static_cast<int>(it - names.begin()));
    }
    out.sql += QStringView(oracleSql).mid(copied);
    return out;
}

namespace {

bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }

}  // namespace

MarkedStatement markPostgres(const QString& s)
{
    MarkedStatement out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    qsizetype copied = 0;
    auto at = [&](qsizetype k) { return k < n ? s.at(k) : QChar(); };
    while (i < n) {
        const QChar c = s.at(i);
        const bool afterIdent = i > 0 && identChar(s.at(i - 1));
        if (c == QLatin1Char('\'')) {
            // E'...' takes backslash escapes; a plain literal only doubles its quotes.
            const bool escapes = i > 0 && (s.at(i - 1) == QLatin1Char('E') || s.at(i - 1) == QLatin1Char('e'))
                                 && !(i > 1 && identChar(s.at(i - 2)));
            ++i;
            while (i < n) {
                if (escapes && s.at(i) == QLatin1Char('\\')) {
                    i += 2;
                    continue;
                }
                if (s.at(i) == QLatin1Char('\'')) {
                    if (at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
        } else if (c == QLatin1Char('"')) {
            ++i;
            while (i < n && !(s.at(i) == QLatin1Char('"') && at(i + 1) != QLatin1Char('"')))
                i += s.at(i) == QLatin1Char('"') ? 2 : 1;
            ++i;
        } else if (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            int depth = 0;
            while (i < n) {
                if (s.at(i) == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (s.at(i) == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
        } else if (c == QLatin1Char('$') && !afterIdent && at(i + 1).isDigit()) {
            qsizetype j = i + 1;
            int number = 0;
            while (j < n && s.at(j).isDigit())
                number = number * 10 + s.at(j++).digitValue();
            out.sql += QStringView(s).mid(copied, i - copied);
            out.position.push_back(static_cast<int>(out.sql.size()));
            out.sql += QLatin1Char('?');
            out.valueIndex.push_back(number - 1);
            copied = i = j;
        } else if (c == QLatin1Char('$') && !afterIdent && (at(i + 1) == QLatin1Char('$') || identStart(at(i + 1)))) {
            // $tag$ ... $tag$ (the tag may be empty): a literal when the tag closes.
            qsizetype j = i + 1;
            while (j < n && s.at(j) != QLatin1Char('$') && identChar(s.at(j)))
                ++j;
            if (j < n && s.at(j) == QLatin1Char('$')) {
                const QString tag = s.mid(i, j - i + 1);
                const qsizetype close = s.indexOf(tag, j + 1);
                i = close < 0 ? n : close + tag.size();
            } else {
                i = j;
            }
        } else {
            ++i;
        }
    }
    out.sql += QStringView(s).mid(copied);
    return out;
}

}  // namespace platform::db::odbc
