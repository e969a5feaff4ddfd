#include "app/ui/MainWindow.h"

#include <QTest>

#include <gtest/gtest.h>

TEST(MainWindow, IsTitledAndKeepsItsMinimumSize)
{
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Lumenrake"));
    EXPECT_EQ(window.minimumSize(), QSize(1180, 720));
    window.resize(600, 400);
    EXPECT_GE(window.width(), 1180);
    EXPECT_GE(window.height(), 720);
}
