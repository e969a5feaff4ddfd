#include "app/shell/ui/MainWindow.h"
#include "app/today/ui/TodayPane.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

// Where the keyboard focus goes between the window's panes: F6 and Shift+F6 round the sidebar,
// the screen and its inspector, and the screen's place once a sheet goes.
namespace {

class PaneCycleTest : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        showWindow();
    }
};

} // namespace

// However a sheet goes (the review saved, the day started from the plan, the plan saved, a sheet
// closed), the window beneath has the focus on a named control: with tasks on Today, the list.
TEST_F(PaneCycleTest, AfterASheetGoesTheFocusIsOnANamedControlBeneath)
{
    struct SheetCase
    {
        const char *how;
        void (WindowState::*show)(bool);
        const char *button; // pressed in the sheet; none: the sheet is closed as Escape does
        bool onList;        // the day closed by the review leaves no open task to go through
    };
    const SheetCase cases[] = {
        {"the plan saved", &WindowState::setShowingPlan, "planning.save", true},
        {"the day started from the plan", &WindowState::setShowingPlan, "planning.start", true},
        {"settings closed", &WindowState::setShowingSettings, "sheet.close", true},
        {"the feedback form closed", &WindowState::setShowingSentryFeedback, nullptr, true},
        {"the review saved", &WindowState::setShowingReview, "review.save", false},
    };
    startDay();
    addTask(QStringLiteral("a"), 10, 0);
    addTask(QStringLiteral("b"), 10, 1);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    for (const SheetCase &c : cases) {
        SCOPED_TRACE(c.how);
        windowState->setSelectedSidebarItem(TodaySidebarItem::today);
        settle();
        // Nothing keeps the focus from before: the sheet's going must place it.
        if (QWidget *focused = window->focusWidget())
            focused->clearFocus();
        (windowState.get()->*c.show)(true);
        settle();
        QDialog *sheet = window->openSheet();
        ASSERT_TRUE(sheet);
        if (c.button) {
            auto *button = sheet->findChild<QAbstractButton *>(QString::fromLatin1(c.button));
            ASSERT_TRUE(button);
            button->click();
        } else {
            sheet->reject();
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->openSheet(); }, kHangGuardMs));
        settle();
        QWidget *focused = window->focusWidget();
        ASSERT_TRUE(focused);
        EXPECT_TRUE(focused->isVisible());
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(focused)->text(QAccessible::Name).isEmpty())
            << focused->objectName().toStdString();
        if (c.onList)
            EXPECT_EQ(focused, window->todayPane()->list());
        else
            EXPECT_TRUE(window->destinations()->currentWidget()->isAncestorOf(focused));
    }
}

// On a laptop's window the open inspector folds the sidebar away, and Tab never reaches it. F6 and
// Shift+F6 go round the sidebar, the screen and the inspector, and the inspector stays open: the
// folded sidebar shows over the screen while it has the keys (the screen keeps its width) and
// folds away again as they leave it. Ctrl+, opens the settings from a field of the inspector;
// neither key is taken by the field.
TEST_F(PaneCycleTest, TheKeysReachTheSidebarAndTheSettingsBesideAnOpenInspector)
{
    TaskItem *task = addTask(QStringLiteral("経費精算"), 15, 0);
    addTask(QStringLiteral("名刺の発注"), 15, 1);
    window->resize(1366, 768);
    root->day().setSelectedTaskID(task->id());
    windowState->setInspectorVisible(true);
    settle();
    ASSERT_TRUE(window->isSidebarFolded());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    QWidget *list = window->todayPane()->list();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), list);
    const int screenWidth = window->todayPane()->width();

    enum class Pane { sidebar, screen, inspector, none };
    const auto paneWithTheFocus = [this, list] {
        const QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return Pane::none;
        if (window->sidebarColumn()->isAncestorOf(focus) && window->sidebarColumn()->isVisible())
            return Pane::sidebar;
        if (window->inspectorColumn()->isAncestorOf(focus) && window->inspectorColumn()->isVisible())
            return Pane::inspector;
        return focus == list ? Pane::screen : Pane::none;
    };
    const struct
    {
        const char *what;
        Qt::KeyboardModifiers modifiers;
        Pane lands;
    } steps[] = {
        {"F6 from the list", Qt::NoModifier, Pane::inspector},
        {"Shift+F6 back", Qt::ShiftModifier, Pane::screen},
        {"Shift+F6 onto the folded sidebar", Qt::ShiftModifier, Pane::sidebar},
        {"F6 from the sidebar", Qt::NoModifier, Pane::screen},
        {"F6 on to the inspector", Qt::NoModifier, Pane::inspector},
        {"F6 round to the sidebar", Qt::NoModifier, Pane::sidebar},
        {"Shift+F6 back to the inspector", Qt::ShiftModifier, Pane::inspector},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, step.modifiers);
        settle();
        EXPECT_EQ(paneWithTheFocus(), step.lands);
        EXPECT_TRUE(windowState->isInspectorVisible());
        EXPECT_TRUE(window->isSidebarFolded());
        EXPECT_EQ(window->todayPane()->width(), screenWidth);
        const bool onSidebar = step.lands == Pane::sidebar;
        EXPECT_EQ(window->sidebarColumn()->isVisible(), onSidebar);
        if (onSidebar) {
            // Over the screen's edge, and on the entry of the screen shown.
            EXPECT_TRUE(window->sidebarColumn()->geometry().intersects(window->destinations()->geometry()));
            EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("sidebar.row.today"));
        }
    }
    EXPECT_EQ(root->day().selectedTask(), task);

    // From the sidebar over the screen, Return on another screen's entry goes there, and the
    // sidebar stays in its place with the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    settle();
    ASSERT_EQ(paneWithTheFocus(), Pane::sidebar);
    auto *backlog = window->sidebarColumn()->findChild<QWidget *>(QStringLiteral("sidebar.row.backlog"));
    ASSERT_TRUE(backlog);
    backlog->setFocus(Qt::TabFocusReason);
    QTest::keyClick(backlog, Qt::Key_Return);
    settle();
    EXPECT_EQ(windowState->selectedSidebarItem(), TodaySidebarItem::backlog);
    EXPECT_FALSE(window->isSidebarOverScreen());
    EXPECT_TRUE(window->sidebarColumn()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), backlog);
    EXPECT_FALSE(window->sidebarColumn()->geometry().intersects(window->destinations()->geometry()));

    windowState->setSelectedSidebarItem(TodaySidebarItem::today);
    settle();
    ASSERT_TRUE(window->isSidebarFolded());
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_F6);
    settle();
    ASSERT_EQ(paneWithTheFocus(), Pane::inspector);
    auto *field = window->inspectorColumn()->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    field->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(windowState->showingSettings());
    ASSERT_TRUE(window->openSheet());
    EXPECT_EQ(field->text(), task->title());
}
