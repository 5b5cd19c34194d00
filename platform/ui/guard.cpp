#include "platform/ui/guard.h"

#include "platform/ui/messages.h"

#include <QString>

namespace platform::ui {
namespace {

ExceptionHandler& installed()
{
    static ExceptionHandler handler;
    return handler;
}

QString textOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

void abortSilently() { throw SilentAbort(); }

void setExceptionHandler(ExceptionHandler handler) { installed() = std::move(handler); }

bool hasCustomExceptionHandler() { return static_cast<bool>(installed()); }

void handleException(const std::exception& e)
{
    if (dynamic_cast<const SilentAbort*>(&e))
        return;
    if (installed()) {
        try {
            installed()(e);
            return;
        } catch (const SilentAbort&) {
            return;
        } catch (const std::exception& inner) {
            // The handler failed while reporting: show its own failure plainly.
            showError(textOf(inner));
            return;
        } catch (...) {
        }
    }
    showError(textOf(e));
}

void handleUnknownException()
{
    showError(QStringLiteral("Erro desconhecido."));
}

}  // namespace platform::ui
