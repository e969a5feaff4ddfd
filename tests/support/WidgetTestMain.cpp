#include "TestEnvironment.h"
#include "app/shell/ui/AccessibilityHooks.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    prepareTestEnvironment();
    // Widget tests draw off screen unless a platform was chosen explicitly (e.g. xcb under Xvfb).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumenrake"));
    // The widgets are read through the application's hooks, as in the application.
    installAccessibilityHooks();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
