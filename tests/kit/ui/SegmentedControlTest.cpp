#include "kit/ui/SegmentedControl.h"
#include "support/ButtonOperations.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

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
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker, kHangGuardMs));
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

// Like a group of radio buttons the picker is one Tab stop, at the chosen segment, whether it was
// chosen from code or with the keys; the arrow keys move to a neighbour and choose it.
TEST(SegmentedControlTest, TabComesToTheChosenSegmentAndTheArrowsChoose)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *picker = new SegmentedControl(QStringLiteral("今日のコンディション"), &window);
    picker->setSegments({QStringLiteral("軽め"), QStringLiteral("通常"), QStringLiteral("攻める")});
    auto *after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(picker);
    layout->addWidget(after);
    picker->setCurrentIndex(1);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));
    QSignalSpy activated(picker, &SegmentedControl::activated);
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    };

    before->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), picker->segment(1));
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), picker->segment(1));

    press(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), picker->segment(2));
    EXPECT_EQ(picker->currentIndex(), 2);
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.takeFirst().value(0).toInt(), 2);
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), picker->segment(0));
    EXPECT_EQ(picker->currentIndex(), 0);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), picker->segment(0));

    // Chosen from code while the focus is elsewhere.
    after->setFocus(Qt::OtherFocusReason);
    picker->setCurrentIndex(2);
    before->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), picker->segment(2));
}

// A screen reader meets the picker as a group named by its label, with the hint as its
// description, around its segments: the focus coming to a segment from outside says which picker
// it is in. A plain widget would be a filler, which Orca passes over unnamed.
TEST(SegmentedControlTest, IsAGroupNamedByItsLabelAroundItsSegments)
{
    QWidget window;
    auto *picker = new SegmentedControl(QStringLiteral("期間"), &window);
    picker->setSegments({QStringLiteral("すべて"), QStringLiteral("今日")});
    picker->setHint(QStringLiteral("分析対象にする期間を切り替えます"));
    QAccessibleInterface *group = QAccessible::queryAccessibleInterface(picker);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("期間"));
    EXPECT_EQ(group->text(QAccessible::Description), QStringLiteral("分析対象にする期間を切り替えます"));
    ASSERT_EQ(group->childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface *segment = QAccessible::queryAccessibleInterface(picker->segment(i));
        ASSERT_TRUE(segment);
        EXPECT_EQ(segment->parent(), group);
        EXPECT_EQ(segment->text(QAccessible::Name), picker->segment(i)->text());
    }
}

} // namespace
