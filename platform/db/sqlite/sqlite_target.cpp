#include "platform/db/driver.h"
#include "platform/db/sql/emitter.h"
#include "platform/db/sql/function_catalogue.h"
#include "platform/db/sql/target.h"
#include "platform/db/sqlite/parse_check.h"

#include <QHash>

#include <algorithm>

namespace platform::db::sql {

namespace {

std::unique_ptr<Emitter> sqliteEmitter() { return std::make_unique<SqliteEmitter>(); }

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

void bindByPlace(Translation& tr)
{
    // A block's statements share one numbering of their markers: they keep it.
    if (tr.extraStatements.isEmpty())
        toAnonymousMarkers(tr.sql, tr.parameters);
}

// EXPLAIN QUERY PLAN's rows of (id, parent, notused, detail), a step's parent before it.
QString sqlitePlan(DriverConnection& conn, const QString& sql, const std::vector<Value>& values, bool analyze)
{
    (void)analyze;  // SQLite has no such mode: its plan is given
    auto cursor = conn.query(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, values, {});
    QHash<long long, int> depth;
    QString out;
    std::vector<Value> row;
    while (cursor->fetch(row)) {
        const long long id = row.at(0).asInteger();
        const long long parent = row.at(1).asInteger();
        const int d = parent == 0 ? 0 : depth.value(parent, 0) + 1;
        depth.insert(id, d);
        out += QString(d * 2, QLatin1Char(' ')) + row.at(3).asString() + QLatin1Char('\n');
    }
    return out;
}

}  // namespace

// The embedded engine: ?NNN markers made anonymous, the statement held to the parser
// limits of the library the process runs with, the ora_* runtime of platform/db/sqlite.
constinit const Target kSqliteTarget{
    .dialect = Dialect::SQLite,
    .name = "SQLite",
    .emitter = sqliteEmitter,
    .finishEmitted = bindByPlace,
    .checkEmitted = sqlite::checkParserLimits,
    .functions = &RuntimeFunction::sqlite,
    .explain = sqlitePlan,
};

}  // namespace platform::db::sql
