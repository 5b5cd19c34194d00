#pragma once
// Statement trace: every statement the engine sends, as sent (in the target's dialect), its
// bind values, the time to its first row and the rows read or changed, for a report that is
// slow or prints nothing. Off unless asked for: by a program (korvo-report --explain sends it
// to stderr) or for every road, the report window's included, by the environment:
// KORVO_SQL_TRACE=FILE appends to FILE ("-" is stderr). Texts are Portuguese, like the rest
// of what the user reads. Passwords never reach it: a statement's IDENTIFIED BY or PASSWORD
// literal and a bind value whose name says it is a password are written as ***.

#include "platform/db/value.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace platform::db {

// Sends the trace to `to` (nullptr: off), replacing what the environment asked for.
void setStatementTrace(std::FILE* to);
bool statementTraceOn();

// One traced statement, from its sending to its last row. Inactive (a no-op) while the trace
// is off.
class TracedStatement {
public:
    // `sql` as sent; `names[i]` is the name of `values[i]`.
    void begin(const QString& dialect, const QString& sql, const std::vector<QString>& names,
               const std::vector<Value>& values);
    bool active() const { return id_ != 0; }
    void opened(long long rowsSoFar);                     // the statement ran and its first row is in
    void finished(long long rows, bool changed = false);  // read to the end (or rows changed)
    void closed(long long rowsRead);                      // closed before its last row
    void failed(const QString& message);

private:
    void end(const QString& what);
    long long id_ = 0;
    QElapsedTimer timer_;
};

// What the trace writes for a statement and a value (passwords masked); for tests.
QString traceText(const QString& sql);
QString traceValue(const QString& name, const Value& v);

}  // namespace platform::db
