#pragma once
// The module-wide exception guard. Qt does not let exceptions cross its event loop, so
// every event handler of the module runs inside guarded(): the silent abort ends the
// action without a message, any other exception goes to the installed exception handler
// (the error window once the host has synchronised, a plain message box before).

#include <QObject>

#include <exception>
#include <functional>
#include <utility>

namespace platform::ui {

// Ends an action without any message (the framework's silent abort).
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void abortSilently();

using ExceptionHandler = std::function<void(const std::exception& e)>;

// Installs the handler that receives every exception escaping a guarded handler; an empty
// function restores the default display (a plain error message box with the message).
void setExceptionHandler(ExceptionHandler handler);
bool hasCustomExceptionHandler();

// Delivers an exception to the installed handler (never throws: a handler that itself
// throws falls back to the default display).
void handleException(const std::exception& e);
void handleUnknownException();

// Runs fn inside the guard.
template <typename Fn>
void guarded(Fn&& fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        handleException(e);
    } catch (...) {
        handleUnknownException();
    }
}

// connect() whose slot runs inside the guard. Use it for every handler of the module.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connectGuarded(Sender* sender, Signal signal, Receiver* context, Slot slot)
{
    return QObject::connect(sender, signal, context, [slot = std::move(slot)](auto&&... args) mutable {
        guarded([&] { slot(std::forward<decltype(args)>(args)...); });
    });
}

}  // namespace platform::ui
