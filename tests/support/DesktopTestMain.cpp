#include "PrivateDesktop.h"
#include "TestEnvironment.h"
#include "app/shell/ui/AccessibilityHooks.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

// For suites that need a real desktop: an X server and a session bus of their own, on Qt's xcb
// platform. Listing the tests needs neither and draws off screen.
int main(int argc, char **argv)
{
    prepareTestEnvironment();
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strncmp(argv[i], "--gtest_list_tests", 18) == 0;
    if (listing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        if (startPrivateSessionBus().isEmpty() || startPrivateDisplay().isEmpty()) {
            std::fprintf(stderr, "Could not start the private session bus (dbus-daemon) or X server (Xvfb).\n");
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        // The desktop's own Qt integration must not stand in for the plain platform under test.
        qunsetenv("QT_QPA_PLATFORMTHEME");
        // Qt serves the accessibility bus when a test starts one, whether or not the desktop's
        // settings ask for a screen reader.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumenrake"));
    // The widgets are read through the application's hooks, as in the application.
    installAccessibilityHooks();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
