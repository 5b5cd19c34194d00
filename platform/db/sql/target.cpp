#include "platform/db/sql/target.h"

#include <QtGlobal>

// A Dialect added without a descriptor stops the build here rather than running as another
// target: the switch below has no default.
#pragma GCC diagnostic error "-Wswitch"

namespace platform::db::sql {

const Target& targetOf(Dialect dialect)
{
    switch (dialect) {
    case Dialect::Oracle: return kOracleTarget;
    case Dialect::SQLite: return kSqliteTarget;
    case Dialect::PostgreSQL: return kPostgresTarget;
    }
    Q_UNREACHABLE();
}

}  // namespace platform::db::sql
