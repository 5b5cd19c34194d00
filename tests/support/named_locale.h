#pragma once
// A test run under a named locale (LC_ALL=pt_BR.UTF-8) means the C library's too: without
// the locale's data only Qt would follow it, and faults of the C library's number rules
// would pass unseen. Checked by the test mains once the application object has applied
// the environment's locale.

#include <QByteArray>
#include <QtGlobal>

#include <clocale>
#include <cstdio>

namespace testsupport {

inline bool namedLocaleInForce()
{
    const QByteArray wanted = qgetenv("LC_ALL");
    if (wanted.isEmpty() || wanted == "C" || wanted == "POSIX" || wanted.startsWith("C."))
        return true;
    const char* current = std::setlocale(LC_ALL, nullptr);
    if (current && wanted == current)
        return true;
    std::fprintf(stderr, "The locale %s is not installed (scripts/deps.sh generates it).\n", wanted.constData());
    return false;
}

}  // namespace testsupport
