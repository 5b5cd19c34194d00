#pragma once
// Driver interface: what a database driver must offer the engine. The engine core
// (Session, Database, Query) talks only to these; the SQLite, PostgreSQL and ODBC
// drivers fill them.

#include "platform/db/sql/translator.h"
#include "platform/db/value.h"

#include <QMap>
#include <QString>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace platform::db {

struct ColumnDesc {
    QString name;
    FieldType type = FieldType::Unknown;
};

// Receives the cells of one row column by column, without building Values: for callers
// that keep many rows in a compact form of their own.
class CellSink {
public:
    virtual ~CellSink() = default;
    virtual void null(int col) = 0;
    virtual void integer(int col, std::int64_t v) = 0;
    virtual void number(int col, double v) = 0;
    virtual void dateTime(int col, double days) = 0;
    virtual void text(int col, const char* utf8, std::size_t bytes) = 0;
    virtual void blob(int col, const char* data, std::size_t bytes) = 0;
    // An exact number that neither an integer nor a double holds, in Value::Decimal's spelling.
    virtual void decimal(int col, const char* digits, std::size_t bytes) = 0;

    // Hands one Value over as its cell.
    void put(int col, const Value& v)
    {
        const auto& s = v.storage();
        if (const auto* i = std::get_if<std::int64_t>(&s))
            integer(col, *i);
        else if (const auto* d = std::get_if<double>(&s))
            number(col, *d);
        else if (const auto* t = std::get_if<QString>(&s)) {
            const QByteArray utf8 = t->toUtf8();
            text(col, utf8.constData(), static_cast<std::size_t>(utf8.size()));
        } else if (const auto* dt = std::get_if<Value::DateTimeDays>(&s))
            dateTime(col, dt->days);
        else if (const auto* b = std::get_if<QByteArray>(&s))
            blob(col, b->constData(), static_cast<std::size_t>(b->size()));
        else if (const auto* x = std::get_if<Value::Decimal>(&s))
            decimal(col, x->digits.constData(), static_cast<std::size_t>(x->digits.size()));
        else
            null(col);
    }
};

// Forward-only stream of rows of one executed statement.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnDesc>& columns() const = 0;
    // Fills row with the next row's values (one per column); false at the end.
    virtual bool fetch(std::vector<Value>& row) = 0;
    // Same, writing columns().size() values from `row` on, so a caller that keeps rows
    // can fetch straight into its own storage. Drivers override it to skip the copy.
    virtual bool fetchInto(Value* row)
    {
        std::vector<Value> values;
        if (!fetch(values))
            return false;
        std::move(values.begin(), values.end(), row);
        return true;
    }
    // Same, handing the cells to a sink (one call per column).
    virtual bool fetchCells(CellSink& sink)
    {
        std::vector<Value> values;
        if (!fetch(values))
            return false;
        for (std::size_t i = 0; i < values.size(); ++i)
            sink.put(static_cast<int>(i), values[i]);
        return true;
    }
    // Forward-only reading, for callers that keep no rows: steps to the next row and
    // keeps it in the cursor; its cells are read with readCell() (any column, any order,
    // as often as wanted) until the next step. False at the end, after which no cell is
    // readable. Drivers override both to read cells straight from their statement.
    // `into` is refilled in place; `spare`, when given, keeps the text buffer of a column
    // whose cell is not a text on this row, for its next text (a column that is mostly
    // null then allocates no text per row).
    virtual bool advance() { return fetch(stepped_); }
    virtual void readCell(int col, Value& into, Value* spare)
    {
        (void)spare;
        into = stepped_.at(static_cast<std::size_t>(col));
    }

    // Steps and refills a whole row of Values in place (see readCell), in one call: for
    // callers that read every cell anyway.
    virtual bool advanceRow(Value* row, Value* spare)
    {
        if (!advance())
            return false;
        const int n = static_cast<int>(columns().size());
        for (int c = 0; c < n; ++c)
            readCell(c, row[c], spare ? spare + c : nullptr);
        return true;
    }

    // Called every so often while the statement works, executing as well as fetching,
    // until it is replaced (an empty function removes it). Returning false stops the
    // statement: the call that was working throws Error(ErrorCode::Cancelled) and the
    // cursor has no more rows. It is called only inside this cursor's own calls, so other
    // statements of the connection never see it. Drivers that cannot look in on a running
    // statement keep this default and let it run to its end.
    virtual void setProgressHandler(std::function<bool()> handler) { (void)handler; }

private:
    std::vector<Value> stepped_;  // the row advance() read, for drivers that do not override it
};

// One open connection to a database, in the target's own dialect.
class DriverConnection {
public:
    virtual ~DriverConnection() = default;
    virtual sql::Dialect dialect() const = 0;
    virtual const sql::Catalog& catalog() const = 0;
    // Runs one statement already in the target dialect, with positional values
    // (values[i] for marker i+1). columnHints, when not empty, give the result types
    // that the translator derived (the driver uses them over its own guesses).
    virtual std::unique_ptr<Cursor> query(const QString& targetSql, const std::vector<Value>& values,
                                          const std::vector<ColumnDesc>& columnHints) = 0;
    // Same, calling `progress` every so often while the database works on the statement,
    // before its result reaches us; false stops the statement there (Error Cancelled) and an
    // exception of `progress` stops it alike and travels on. Drivers whose cursors look in
    // on the work themselves (setProgressHandler) run it as query() does.
    virtual std::unique_ptr<Cursor> queryWatched(const QString& targetSql, const std::vector<Value>& values,
                                                 const std::vector<ColumnDesc>& columnHints,
                                                 const std::function<bool()>& progress)
    {
        (void)progress;
        return query(targetSql, values, columnHints);
    }
    // A query to send right behind the next query run (not an execute), where the driver can
    // have the database work on it while the rows of that one are read; the query() of the
    // same statement and values that comes next takes its rows. Only a hint: any other
    // statement in between drops it, and a driver that cannot send ahead runs the
    // statement when it is asked for.
    virtual void sendBehindNext(const QString& targetSql, const std::vector<Value>& values)
    {
        (void)targetSql;
        (void)values;
    }
    // Runs a statement that returns no rows; returns the number of rows affected.
    virtual long long execute(const QString& targetSql, const std::vector<Value>& values) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Keeps a statement just run that prepares the session (the role, the national-language
    // settings, the current company), for a driver that opens a fresh session by itself when
    // the server was lost: it runs them again there, in the order first kept, each with the
    // values it was last kept with (a statement kept again replaces its values). Drivers
    // that never open a session by themselves keep nothing.
    virtual void keepSessionStatement(const QString& targetSql, const std::vector<Value>& values)
    {
        (void)targetSql;
        (void)values;
    }
    // The login user of the connection (what USER returns).
    virtual QString userName() const = 0;
    // Identifies the shape of catalog(): connections whose catalogs answer alike may share
    // cached translations; it changes when the schema changes. Empty when the driver
    // cannot tell (its translations are then shared by every connection of the dialect).
    virtual QByteArray catalogKey() const { return {}; }
};

// Parameters of a connection: NAME=value lines, names looked up without regard to case.
class ParamList {
public:
    ParamList() = default;
    static ParamList fromText(const QString& text);  // lines separated by CR LF or LF; "NAME=value"
    QString toText() const;                          // lines joined by CR LF, each followed by CR LF
    bool contains(const QString& name) const;
    QString value(const QString& name, const QString& fallback = {}) const;
    void set(const QString& name, const QString& value);
    void clear() { lines_.clear(); }
    bool isEmpty() const { return lines_.empty(); }
    const std::vector<std::pair<QString, QString>>& lines() const { return lines_; }

private:
    std::vector<std::pair<QString, QString>> lines_;
};

// A driver opens connections from parameters. The driver is chosen by the parameter
// "DRIVER" ("SQLITE", "POSTGRES", "ODBC"; case-insensitive).
class Driver {
public:
    virtual ~Driver() = default;
    virtual QString name() const = 0;  // upper case
    virtual std::unique_ptr<DriverConnection> open(const ParamList& params) = 0;
};

// Process-wide driver registry (the SQLite driver registers itself).
void registerDriver(std::shared_ptr<Driver> driver);
std::shared_ptr<Driver> findDriver(const QString& name);  // nullptr when none
// Registers the drivers built into the engine; findDriver does it on first use, so
// callers never need to. A driver already registered under a built-in name is kept.
void registerBuiltinDrivers();

}  // namespace platform::db
