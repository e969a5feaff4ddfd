#include "app/shell/ui/SidebarFold.h"
#include "app/shell/ui/Sidebar.h"
#include "kit/WindowState.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// When the sidebar gives its room to the Today screen beside the open inspector, and how the
// folded sidebar shows over the screen for the keys and goes again.
namespace {

constexpr int kFoldInspectorWidth = 320;
// The Today screen's whole width that the fixture starts with: beside both columns it fits from a
// window this wide.
constexpr int kFoldWholeWidth = 600;
constexpr int kRoomForAll = kFoldWholeWidth + (Sidebar::kWidth + 1) + (kFoldInspectorWidth + 1);

// A window with a bar above its central part, whose row holds the sidebar's column (a field in
// it) and the screen (a field); every change shows at once.
class SidebarFoldTest : public ::testing::Test
{
public:
    ScopedReduceMotion reducedMotion{true};
    ScopedMotionPolicy reducedPolicy{AppMotionPolicy{true}};
    WindowState state{[](const std::function<void()> &, int) {}};
    int wholeWidth = kFoldWholeWidth;
    std::unique_ptr<QWidget> window;
    QWidget *central = nullptr;
    QWidget *column = nullptr;
    QLineEdit *inColumn = nullptr;
    QLineEdit *screen = nullptr;
    std::unique_ptr<SidebarFold> fold;

    void TearDown() override
    {
        fold.reset();
        window.reset();
    }
    void makeWindow(int width)
    {
        window = std::make_unique<QWidget>();
        auto *column_ = new QVBoxLayout(window.get());
        column_->setContentsMargins(0, 0, 0, 0);
        column_->addWidget(new QLineEdit(window.get()));
        central = new QWidget(window.get());
        column_->addWidget(central, 1);
        auto *row = new QHBoxLayout(central);
        row->setContentsMargins(0, 0, 0, 0);
        column = new QWidget(central);
        column->setFixedWidth(Sidebar::kWidth + 1);
        inColumn = new QLineEdit(column);
        screen = new QLineEdit(central);
        row->addWidget(column);
        row->addWidget(screen, 1);
        column->setVisible(state.isSidebarVisible());
        fold = std::make_unique<SidebarFold>(*window, state, *central, column, kFoldInspectorWidth,
                                             [this] { return wholeWidth; });
        window->resize(width, 400);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
        ASSERT_EQ(window->width(), width);
    }
    void resizeWindow(int width, int height = 400)
    {
        window->resize(width, height);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(width, height); }, kHangGuardMs));
    }
    void focus(QWidget *widget)
    {
        widget->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return widget->hasFocus(); }, kHangGuardMs));
    }
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    int indexInRow() const { return central->layout()->indexOf(column); }
};

} // namespace

// The sidebar folds only beside the inspector on Today, where the window has no room for the three
// side by side with the Today screen whole; the user's choice to show it stays.
TEST_F(SidebarFoldTest, TheSidebarFoldsOnlyWhereTodayBesideTheInspectorLacksRoom)
{
    struct FoldCase
    {
        const char *what;
        int width;
        bool sidebar;
        bool inspector;
        TodaySidebarItem item;
        bool folded;
        bool columnShown;
    };
    const FoldCase cases[] = {
        {"beside the inspector, too narrow", kRoomForAll - 1, true, true, TodaySidebarItem::today, true, false},
        {"beside the inspector, with room", kRoomForAll, true, true, TodaySidebarItem::today, false, true},
        {"the inspector closed", kRoomForAll - 1, true, false, TodaySidebarItem::today, false, true},
        {"another screen", kRoomForAll - 1, true, true, TodaySidebarItem::backlog, false, true},
        {"the sidebar closed", kRoomForAll - 1, false, true, TodaySidebarItem::today, false, false},
    };
    for (const FoldCase &c : cases) {
        SCOPED_TRACE(c.what);
        state.setSidebarVisible(true);
        state.setInspectorVisible(false);
        state.setSelectedSidebarItem(TodaySidebarItem::today);
        makeWindow(c.width);
        state.setSidebarVisible(c.sidebar);
        state.setInspectorVisible(c.inspector);
        state.setSelectedSidebarItem(c.item);
        fold->sync();
        EXPECT_EQ(fold->isFolded(), c.folded);
        EXPECT_EQ(column->isVisible(), c.columnShown);
        EXPECT_EQ(state.isSidebarVisible(), c.sidebar);
        EXPECT_FALSE(fold->isOverScreen());
    }
}

// Folded, the sidebar stays so as the window widens: coming back it would take the room the wider
// window gave the Today screen. It is decided again as the inspector opens; a narrower window or a
// Today screen that needs more folds it then too, and refold() says so.
TEST_F(SidebarFoldTest, WideningLeavesItFoldedAndOpeningTheInspectorDecidesAgain)
{
    makeWindow(kRoomForAll - 1);
    state.setInspectorVisible(true);
    fold->sync();
    ASSERT_TRUE(fold->isFolded());

    resizeWindow(kRoomForAll + 200);
    EXPECT_FALSE(fold->refold());
    EXPECT_TRUE(fold->isFolded());
    EXPECT_FALSE(column->isVisible());

    state.setInspectorVisible(false);
    fold->sync();
    EXPECT_FALSE(fold->isFolded());
    EXPECT_TRUE(column->isVisible());
    state.setInspectorVisible(true);
    fold->sync();
    EXPECT_FALSE(fold->isFolded()) << "opened with room for all three";
    EXPECT_TRUE(column->isVisible());

    EXPECT_FALSE(fold->refold());
    wholeWidth = kFoldWholeWidth + 201;
    EXPECT_TRUE(fold->refold()) << "the Today screen needs more than there is";
    EXPECT_FALSE(column->isVisible());
    wholeWidth = kFoldWholeWidth;
    state.setInspectorVisible(false);
    fold->sync();
    state.setInspectorVisible(true);
    fold->sync();
    ASSERT_FALSE(fold->isFolded());
    resizeWindow(kRoomForAll - 1);
    EXPECT_TRUE(fold->refold());
    EXPECT_TRUE(fold->isFolded());
}

// For the keys, the folded sidebar shows over the screen's edge, out of the row, so that the
// screen keeps its width and the inspector stays open. It stays while the keyboard is within it,
// follows the window's height, and goes back to its place (hidden, as folded) once the keyboard
// goes elsewhere in the window. With the inspector closed meanwhile it stays shown in its place,
// with the keyboard it holds.
TEST_F(SidebarFoldTest, TheFoldedSidebarShowsOverTheScreenWhileItHasTheKeys)
{
    makeWindow(kRoomForAll - 1);
    state.setInspectorVisible(true);
    fold->sync();
    focus(screen);
    settle();
    ASSERT_TRUE(fold->isFolded());
    const int screenWidth = screen->width();

    EXPECT_FALSE(fold->showForTheKeys()) << "the state showed the sidebar already";
    EXPECT_TRUE(fold->isOverScreen());
    EXPECT_TRUE(fold->isFolded());
    EXPECT_TRUE(state.isInspectorVisible());
    EXPECT_TRUE(column->isVisible());
    EXPECT_EQ(indexInRow(), -1);
    EXPECT_EQ(column->geometry(), QRect(0, 0, Sidebar::kWidth + 1, central->height()));
    EXPECT_EQ(central->children().last(), column) << "raised over the screen";
    focus(inColumn);
    settle();
    EXPECT_EQ(screen->width(), screenWidth);
    EXPECT_TRUE(fold->isOverScreen());

    resizeWindow(kRoomForAll - 1, 500);
    EXPECT_FALSE(fold->refold());
    EXPECT_TRUE(fold->isOverScreen());
    EXPECT_EQ(column->geometry(), QRect(0, 0, Sidebar::kWidth + 1, central->height()));

    focus(screen);
    EXPECT_FALSE(fold->isOverScreen());
    EXPECT_FALSE(column->isVisible());
    EXPECT_EQ(indexInRow(), 0);

    fold->showForTheKeys();
    focus(inColumn);
    ASSERT_TRUE(fold->isOverScreen());
    state.setInspectorVisible(false);
    fold->sync();
    EXPECT_FALSE(fold->isOverScreen());
    EXPECT_FALSE(fold->isFolded());
    EXPECT_EQ(indexInRow(), 0);
    EXPECT_TRUE(column->isVisible());
    EXPECT_TRUE(inColumn->hasFocus());
}

// A sidebar the user closed shows again for the keys, in the state too, as its toolbar button
// shows it; where there is no room beside the open inspector it folds and shows over the screen.
TEST_F(SidebarFoldTest, AClosedSidebarShowsAgainForTheKeys)
{
    struct ShowCase
    {
        const char *what;
        int width;
        bool overScreen;
    };
    const ShowCase cases[] = {
        {"with room", kRoomForAll, false},
        {"too narrow", kRoomForAll - 1, true},
    };
    for (const ShowCase &c : cases) {
        SCOPED_TRACE(c.what);
        state.setSidebarVisible(false);
        state.setInspectorVisible(true);
        makeWindow(c.width);
        fold->sync();
        ASSERT_FALSE(column->isVisible());
        EXPECT_TRUE(fold->showForTheKeys());
        EXPECT_TRUE(state.isSidebarVisible());
        EXPECT_TRUE(column->isVisible());
        EXPECT_EQ(fold->isFolded(), c.overScreen);
        EXPECT_EQ(fold->isOverScreen(), c.overScreen);
        EXPECT_EQ(indexInRow(), c.overScreen ? -1 : 0);
        EXPECT_FALSE(fold->showForTheKeys()) << "shown already";
    }
}
