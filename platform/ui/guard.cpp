#include "platform/ui/guard.h"

#include "platform/error/error.h"
#include "platform/ui/messages.h"

#include <QString>

#include <cstdio>

namespace platform::ui {
namespace {

ExceptionHandler& installed()
{
    static ExceptionHandler handler;
    return handler;
}

// The plain display shows the user's text; a technical text that says more goes to stderr,
// where the developer of the host still finds it.
void showPlainly(const std::exception& e)
{
    const QString user = platform::userTextOf(e);
    const QString technical = platform::technicalTextOf(e);
    if (technical != user)
        std::fprintf(stderr, "korvo: %s\n", qPrintable(technical));
    showError(user);
}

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
            showPlainly(inner);
            return;
        } catch (...) {
        }
    }
    showPlainly(e);
}

void handleUnknownException() { showError(QStringLiteral("Erro desconhecido.")); }

}  // namespace platform::ui
