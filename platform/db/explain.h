#pragma once
// The plan a connection's engine chooses for a query's statement, for the tools and
// benchmarks that look for scans that grow with the database.

#include <QString>

namespace platform::db {

class Query;

enum class ExplainMode {
    Plan,     // the plan alone; the statement does not run
    Analyze,  // PostgreSQL runs the statement and reports rows and times per step (row-returning
              // statements only; anything else gets the plan alone). SQLite has no such mode:
              // its plan is given.
};

// The translated statement's plan, one line per step, steps indented under their parent:
// SQLite's EXPLAIN QUERY PLAN tree, PostgreSQL's EXPLAIN text. The query's parameters must
// be bound. Throws Error as opening the query would.
QString explainQuery(Query& query, ExplainMode mode = ExplainMode::Plan);

}  // namespace platform::db
