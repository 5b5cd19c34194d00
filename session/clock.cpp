#include "session/clock.h"

#include "platform/db/value.h"

#include <QDateTime>

namespace session {
namespace {

LocalClock& installed()
{
    static LocalClock clock;
    return clock;
}

}  // namespace

double localNow()
{
    if (const LocalClock& c = installed())
        return c();
    return platform::db::toDays(QDateTime::currentDateTime());
}

LocalClock setLocalClock(LocalClock clock)
{
    LocalClock previous = std::move(installed());
    installed() = std::move(clock);
    return previous;
}

}  // namespace session
