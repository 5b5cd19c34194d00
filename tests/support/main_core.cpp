/*
 * Runs the linked GoogleTest tests under a QCoreApplication, or returns 1 when the named locale is
 * missing.
 */
#include "tests/support/named_locale.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!testsupport::namedLocaleInForce())
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
