#include "platform/db/sql/target.h"

namespace platform::db::sql {

// Oracle itself: the text goes as the module wrote it, its parameters bound by name.
constinit const Target kOracleTarget{
    .dialect = Dialect::Oracle,
    .name = "Oracle",
    .passesText = true,
};

}  // namespace platform::db::sql
