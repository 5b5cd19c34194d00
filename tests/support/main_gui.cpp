#include "tests/support/named_locale.h"

#include <QApplication>
#include <QStandardPaths>

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // Headless unless a display was asked for explicitly.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (!testsupport::namedLocaleInForce())
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
