#include "kit/ui/RovingFocus.h"
#include "kit/ui/AdaptiveChipGrid.h"
#include "support/Waits.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Seven chips in a grid three cells wide (three lines: 0 1 2 / 3 4 5 / 6) between two fields.
class RovingChipGrid : public ::testing::Test
{
public:
    QWidget window;
    QLineEdit *before = nullptr;
    AdaptiveChipGrid *grid = nullptr;
    QLineEdit *after = nullptr;
    QList<QPushButton *> chips;

    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        layout->addWidget(before);
        grid = new AdaptiveChipGrid(&window);
        layout->addWidget(grid);
        after = new QLineEdit(&window);
        layout->addWidget(after);
        layout->addStretch();
        for (const char *name : {"a", "b", "c", "d", "e", "f", "g"}) {
            auto *chip = new NameChip(QString::fromLatin1(name));
            chip->setObjectName(QString::fromLatin1(name));
            chips.append(chip);
        }
        grid->setChips(chips);
        // Three cells of the least width and the spacing between them, plus the layout's margins.
        const QMargins margins = layout->contentsMargins();
        window.resize(AdaptiveChipGrid::kMinimumCell * 3 + AdaptiveChipGrid::kSpacing * 2 + margins.left()
                          + margins.right(),
                      400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, kHangGuardMs));
        ASSERT_EQ(chips[3]->y(), chips[5]->y()) << "the chips lie in lines of three";
        ASSERT_GT(chips[3]->y(), chips[2]->y());
        ASSERT_GT(chips[6]->y(), chips[5]->y());
    }

    static void press(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }
    int focusedChip() const { return int(chips.indexOf(qobject_cast<QPushButton *>(QApplication::focusWidget()))); }
};

// Each arrow goes to its neighbour in the grid as drawn, Home and End to the ends; a key that
// leads out of the grid keeps the keyboard where it is.
TEST_F(RovingChipGrid, ArrowsMoveAlongTheGridAsItIsDrawn)
{
    struct Move
    {
        int from;
        Qt::Key key;
        int to;
    };
    const Move moves[] = {
        {0, Qt::Key_Right, 1}, {2, Qt::Key_Right, 3}, {3, Qt::Key_Left, 2}, {0, Qt::Key_Left, 0},
        {6, Qt::Key_Right, 6}, {1, Qt::Key_Down, 4},  {4, Qt::Key_Up, 1},   {5, Qt::Key_Down, 6},
        {6, Qt::Key_Down, 6},  {2, Qt::Key_Up, 2},    {4, Qt::Key_Home, 0}, {1, Qt::Key_End, 6},
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << int(move.key) << std::dec << " from " << move.from);
        chips[move.from]->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(focusedChip(), move.from);
        press(move.key);
        EXPECT_EQ(focusedChip(), move.to);
    }
}

// Tab and Shift+Tab pass the grid as one stop: at the first chip at first, then at the chip the
// keyboard was last on (by the arrows or a click), which new chips of the same names keep.
TEST_F(RovingChipGrid, TheGridIsOneTabStopAtTheLastChipUsed)
{
    before->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedChip(), 0);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);

    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedChip(), 0);
    press(Qt::Key_Down);
    press(Qt::Key_Right);
    EXPECT_EQ(focusedChip(), 4);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedChip(), 4);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), before);

    QTest::mouseClick(chips[2], Qt::LeftButton);
    EXPECT_EQ(focusedChip(), 2);
    after->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedChip(), 2);

    // The chips made anew (a tag renamed elsewhere): the stop stays on the chip named as before.
    QList<QPushButton *> renewed;
    for (const QPushButton *chip : std::as_const(chips)) {
        auto *again = new NameChip(chip->text());
        again->setObjectName(chip->objectName());
        renewed.append(again);
    }
    chips = renewed;
    grid->setChips(chips);
    EXPECT_EQ(grid->tabStop(), chips[2]);
    after->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focusedChip(), 2);
}

// The keys that move report where they went; keys with a modifier are left to others.
TEST_F(RovingChipGrid, ReportsMovesByKeyAndLeavesModifiedKeysAlone)
{
    auto *roving = grid->findChild<RovingFocus *>();
    ASSERT_TRUE(roving);
    QSignalSpy moved(roving, &RovingFocus::moved);
    chips[0]->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Right);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.takeFirst().value(0).toInt(), 1);
    press(Qt::Key_Left);
    EXPECT_EQ(moved.takeFirst().value(0).toInt(), 0);
    press(Qt::Key_Left);
    EXPECT_TRUE(moved.isEmpty()) << "a key that goes nowhere reports nothing";
    press(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_EQ(roving->currentIndex(), 0);
}

} // namespace
