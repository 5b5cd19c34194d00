#pragma once

// Where a driver's cell reader writes a cell: the readers are templates over an output
// with null/integer/number/dateTime/text/blob(column, ...), so that one reader serves a
// fresh Value, a Value kept from row to row, and a caller's CellSink.

#include "platform/db/driver.h"
#include "platform/db/value.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace platform::db {

// Output of a driver's cell reader into one Value.
struct ValueOut {
    Value& v;
    void null(int) { v = Value(); }
    void integer(int, std::int64_t x) { v = Value::integer(x); }
    void number(int, double x) { v = Value::number(x); }
    void dateTime(int, double x) { v = Value::dateTime(x); }
    void text(int, const char* p, std::size_t n) { v = Value::text(QString::fromUtf8(p, static_cast<qsizetype>(n))); }
    void blob(int, const char* p, std::size_t n) { v = Value::blob(QByteArray(p, static_cast<qsizetype>(n))); }
    void decimal(int, const char* p, std::size_t n)
    {
        v = Value::exactNumber(QByteArrayView(p, static_cast<qsizetype>(n)));
    }
};

// Output of a driver's cell reader into a Value kept from row to row: its text buffer is reused
// when nobody kept a copy of it, and parked in `spare` (when given) while the column
// holds no text.
struct AssignOut {
    Value& v;
    Value* spare;
    void park()
    {
        if (spare && v.isText() && !spare->isText())
            std::swap(v, *spare);
    }
    void null(int)
    {
        park();
        v.assignNull();
    }
    void integer(int, std::int64_t x)
    {
        park();
        v.assignInteger(x);
    }
    void number(int, double x)
    {
        park();
        v.assignNumber(x);
    }
    void dateTime(int, double x)
    {
        park();
        v.assignDateTime(x);
    }
    void text(int, const char* p, std::size_t n)
    {
        if (spare && !v.isText() && spare->isText())
            std::swap(v, *spare);
        v.assignText(p, static_cast<qsizetype>(n));
    }
    void blob(int, const char* p, std::size_t n)
    {
        park();
        v.assignBlob(p, static_cast<qsizetype>(n));
    }
    void decimal(int, const char* p, std::size_t n)
    {
        park();
        v.assignExactNumber(p, static_cast<qsizetype>(n));
    }
};

// Output of a driver's cell reader into a caller's sink.
struct SinkOut {
    CellSink& s;
    void null(int c) { s.null(c); }
    void integer(int c, std::int64_t x) { s.integer(c, x); }
    void number(int c, double x) { s.number(c, x); }
    void dateTime(int c, double x) { s.dateTime(c, x); }
    void text(int c, const char* p, std::size_t n) { s.text(c, p, n); }
    void blob(int c, const char* p, std::size_t n) { s.blob(c, p, n); }
    void decimal(int c, const char* p, std::size_t n) { s.decimal(c, p, n); }
};

}  // namespace platform::db
