#pragma once
// The local clock the module compares with the server's. Replaceable, so that a test can
// place the local time at an exact distance from a fixed server clock.

#include <functional>

namespace session {

using LocalClock = std::function<double()>;  // days since 1899-12-30, local wall-clock time

// Now, by the installed clock (the system clock unless replaced).
double localNow();

// Installs a clock; an empty function restores the system clock. Returns the previous one.
LocalClock setLocalClock(LocalClock clock);

}  // namespace session
