#pragma once
// Shows a busy cursor for the life of the object and restores the previous one on every
// way out, exceptions included.

#include <QCursor>
#include <QGuiApplication>

namespace forms {

class WaitCursor {
public:
    explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor) { QGuiApplication::setOverrideCursor(QCursor(shape)); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The cursor of a running statement.
inline constexpr Qt::CursorShape kSqlWaitCursor = Qt::BusyCursor;

}  // namespace forms
