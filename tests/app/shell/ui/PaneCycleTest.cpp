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
// Shift+F6 go round the sidebar, the screen and the inspector, the folded sidebar brought back as
// its toolbar button brings it (the inspector closes), and Ctrl+, opens the settings from a field
// of the inspector; neither key is taken by the field.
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
        bool inspectorOpen;
    } steps[] = {
        {"F6 from the list", Qt::NoModifier, Pane::inspector, true},
        {"Shift+F6 back", Qt::ShiftModifier, Pane::screen, true},
        {"Shift+F6 onto the folded sidebar", Qt::ShiftModifier, Pane::sidebar, false},
        {"F6 from the sidebar", Qt::NoModifier, Pane::screen, false},
        {"F6 round again, the inspector closed", Qt::NoModifier, Pane::sidebar, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, step.modifiers);
        settle();
        EXPECT_EQ(paneWithTheFocus(), step.lands);
        EXPECT_EQ(windowState->isInspectorVisible(), step.inspectorOpen);
    }
    EXPECT_FALSE(window->isSidebarFolded());
    EXPECT_EQ(root->day().selectedTask(), task);
    // The sidebar's focus is on the screen shown, from where Return goes on to the others.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("sidebar.row.today"));

    windowState->setInspectorVisible(true);
    settle();
    ASSERT_TRUE(window->isSidebarFolded());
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
