#include "kit/ui/SegmentedControl.h"
#include "support/ButtonOperations.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A segment chosen by the mouse, the keyboard or an assistive technology reports `activated`
// once with its index; choosing the chosen one again and choosing from code report nothing.
TEST(SegmentedControlTest, ReportsTheUsersChoiceWhicheverWayItIsMade)
{
    for (const ButtonOperation how : kEveryButtonOperation) {
        SCOPED_TRACE(buttonOperationName(how));
        SegmentedControl picker(QStringLiteral("期間"));
        picker.setSegments({QStringLiteral("今週"), QStringLiteral("今月"), QStringLiteral("全期間")});
        picker.resize(300, 30);
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        QSignalSpy activated(&picker, &SegmentedControl::activated);

        operateButton(picker.segment(2), how);
        ASSERT_EQ(activated.size(), 1);
        EXPECT_EQ(activated.takeFirst().value(0).toInt(), 2);
        EXPECT_EQ(picker.currentIndex(), 2);

        operateButton(picker.segment(2), how);
        EXPECT_TRUE(activated.isEmpty());
        EXPECT_EQ(picker.currentIndex(), 2);

        picker.setCurrentIndex(1);
        EXPECT_TRUE(activated.isEmpty());
        EXPECT_EQ(picker.currentIndex(), 1);
    }
}

} // namespace
