#include "platform/db/explain.h"

#include "platform/db/driver.h"
#include "platform/db/query.h"
#include "platform/db/sql/target.h"

namespace platform::db {

QString explainQuery(Query& query, ExplainMode mode)
{
    const Query::TargetStatement st = query.targetStatement();
    const sql::Target& target = sql::targetOf(st.connection->dialect());
    if (!target.explain)
        return {};
    const bool analyze = mode == ExplainMode::Analyze && st.translation->kind == sql::StatementKind::Select;
    return target.explain(*st.connection, st.translation->sql, st.values, analyze);
}

}  // namespace platform::db
