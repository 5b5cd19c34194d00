#include "forms/beep.h"

#include <QApplication>

namespace forms {
namespace {
std::function<void()>& sink()
{
    static std::function<void()> handler;
    return handler;
}
}  // namespace

void beep()
{
    if (sink())
        sink()();
    else
        QApplication::beep();
}

std::function<void()> setBeepHandler(std::function<void()> handler)
{
    auto previous = std::move(sink());
    sink() = std::move(handler);
    return previous;
}

}  // namespace forms
