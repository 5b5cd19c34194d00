#include "platform/db/explain.h"

#include "platform/db/driver.h"
#include "platform/db/query.h"

#include <QHash>

namespace platform::db {

namespace {

QString sqlitePlan(DriverConnection& conn, const Query::TargetStatement& st)
{
    // Rows of (id, parent, notused, detail); a step's parent comes before it.
    auto cursor = conn.query(QStringLiteral("EXPLAIN QUERY PLAN ") + st.translation->sql, st.values, {});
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

QString postgresPlan(DriverConnection& conn, const Query::TargetStatement& st, ExplainMode mode)
{
    const bool analyze = mode == ExplainMode::Analyze && st.translation->kind == sql::StatementKind::Select;
    const QString prefix = analyze ? QStringLiteral("EXPLAIN (ANALYZE, BUFFERS) ") : QStringLiteral("EXPLAIN ");
    auto cursor = conn.query(prefix + st.translation->sql, st.values, {});
    QString out;
    std::vector<Value> row;
    while (cursor->fetch(row))
        out += row.at(0).asString() + QLatin1Char('\n');
    return out;
}

}  // namespace

QString explainQuery(Query& query, ExplainMode mode)
{
    const Query::TargetStatement st = query.targetStatement();
    switch (st.connection->dialect()) {
    case sql::Dialect::SQLite: return sqlitePlan(*st.connection, st);
    case sql::Dialect::PostgreSQL: return postgresPlan(*st.connection, st, mode);
    case sql::Dialect::Oracle: break;
    }
    return {};
}

}  // namespace platform::db
