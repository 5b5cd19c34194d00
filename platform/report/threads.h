#pragma once
// How many threads a report's output may use. One means everything runs on the caller's
// thread, as on a single-core machine; KORVO_REPORT_THREADS overrides the machine's count
// (a support case, or a test that compares both roads).

#include <QByteArray>
#include <QtGlobal>

#include <thread>

namespace platform::report {

inline int reportThreads()
{
    bool ok = false;
    const int forced = qEnvironmentVariableIntValue("KORVO_REPORT_THREADS", &ok);
    if (ok && forced > 0)
        return forced;
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace platform::report
