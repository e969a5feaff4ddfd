#include "integration/ui/CompactExecutionPanelView.h"
#include "integration/ui/CompactExecutionPanelWindow.h"
#include "integration/ui/DesktopIntegration.h"
#include "support/EngineFixture.h"
#include "support/PrivateDesktop.h"
#include "support/QStringPrinter.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMargins>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

namespace {

// A click as the X server delivers it: a button press and release sent to the panel's own X
// window, so it goes through the platform plugin's handling of pointer presses, which is where a
// click would activate a window that accepts focus.
void clickThroughTheXServer(QWidget *target)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    xcb_connection_t *connection = x11->connection();
    const QWidget *window = target->window();
    const QPoint local = target->mapTo(window, target->rect().center());
    const QPoint global = target->mapToGlobal(target->rect().center());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    for (const uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
        xcb_button_press_event_t event = {};
        event.response_type = type;
        event.detail = 1;
        event.time = XCB_CURRENT_TIME;
        event.root = root;
        event.event = xcb_window_t(window->winId());
        event.root_x = int16_t(global.x());
        event.root_y = int16_t(global.y());
        event.event_x = int16_t(local.x());
        event.event_y = int16_t(local.y());
        event.state = type == XCB_BUTTON_RELEASE ? XCB_BUTTON_MASK_1 : 0;
        event.same_screen = 1;
        // An empty mask delivers the event to the client that made the window: Lumenrake.
        xcb_send_event(connection, 0, event.event, 0, reinterpret_cast<const char *>(&event));
    }
    xcb_flush(connection);
}

// The names of the atoms in a window's _NET_WM_STATE, as the X server holds them now.
QStringList windowStates(const QWidget *window)
{
    QStringList names;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return names;
    xcb_connection_t *connection = x11->connection();
    constexpr char kState[] = "_NET_WM_STATE";
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> state(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kState - 1, kState), nullptr),
        &std::free);
    if (!state)
        return names;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> property(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, xcb_window_t(window->winId()), state->atom, XCB_ATOM_ATOM, 0, 1024),
            nullptr),
        &std::free);
    if (!property || property->format != 32)
        return names;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(property.get()));
    const int count = xcb_get_property_value_length(property.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i) {
        const std::unique_ptr<xcb_get_atom_name_reply_t, decltype(&std::free)> name(
            xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[i]), nullptr), &std::free);
        if (name)
            names << QString::fromLatin1(xcb_get_atom_name_name(name.get()), xcb_get_atom_name_name_length(name.get()));
    }
    return names;
}

bool applicationActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

} // namespace

class CompactExecutionPanelDesktopTest : public EngineFixture
{
public:
    // Plugs the desktop parts into the day, shows `mainWindow` as Lumenrake's, active, and starts a
    // task on a started day.
    TaskItem *runATaskInFront()
    {
        desktop = std::make_unique<DesktopIntegration>(root->day(), root->execution(), root->executionOrder(),
                                                       root->compactPanelSetting(), [] {});
        mainWindow.setWindowTitle(QStringLiteral("Lumenrake"));
        mainWindow.resize(640, 400);
        mainWindow.show();
        mainWindow.activateWindow();
        if (!QTest::qWaitForWindowActive(&mainWindow, kHangGuardMs))
            return nullptr;
        startDay();
        TaskItem *task = addTask(QStringLiteral("企画書の下書き"), 25, 0);
        root->lifecycle().runStartupSequence();
        root->execution().start(task);
        tick(1);
        return task;
    }

    CompactExecutionPanelWindow *panel() const
    {
        return dynamic_cast<CompactExecutionPanelWindow *>(desktop->compactPanel().surface());
    }

    // Declared after the root the base holds, so they go before it does.
    std::unique_ptr<DesktopIntegration> desktop;
    QWidget mainWindow;
};

TEST_F(CompactExecutionPanelDesktopTest, ShowsWithoutTakingTheFocusAndAClickDoesNotActivateLumenrake)
{
    TaskItem *task = runATaskInFront();
    ASSERT_TRUE(task);

    // Lumenrake is in front: the window exists, placed, but hidden.
    CompactExecutionPanelWindow *panel = this->panel();
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible());

    // Shown in front, it leaves the focus where it was.
    panel->orderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, kHangGuardMs));
    QTest::qWait(200); // a short wait, to show that the focus does not move to the panel
    EXPECT_EQ(QGuiApplication::focusWindow(), mainWindow.windowHandle());
    panel->orderOut();

    // The user leaves Lumenrake: the panel shows by itself.
    mainWindow.hide();
    ASSERT_TRUE(QTest::qWaitFor([] { return !applicationActive(); }, kHangGuardMs));
    ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, kHangGuardMs));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, kHangGuardMs));

    // Pointing at the close button shows its help text, though Lumenrake is inactive.
    auto *close = panel->view()->findChild<QAbstractButton *>(QStringLiteral("compactPanel.close"));
    ASSERT_TRUE(close);
    QTest::mouseMove(close, close->rect().center());
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, kHangGuardMs));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("ミニ実行パネルを閉じる"));
    QToolTip::hideText();

    // A click on "停止" stops the task, hides the panel and leaves Lumenrake inactive.
    auto *stop = panel->view()->findChild<QPushButton *>(QStringLiteral("compactPanel.run"));
    ASSERT_TRUE(stop);
    ASSERT_EQ(stop->text(), QStringLiteral("停止"));
    clickThroughTheXServer(stop);
    EXPECT_TRUE(QTest::qWaitFor([task] { return task->status() != TaskStatus::running; }, kHangGuardMs));
    EXPECT_EQ(task->status(), TaskStatus::planned);
    EXPECT_TRUE(QTest::qWaitFor([panel] { return !panel->isVisible(); }, kHangGuardMs));
    QTest::qWait(200); // a short wait, to show that the click activates nothing after the panel went
    EXPECT_FALSE(applicationActive());
    EXPECT_EQ(QGuiApplication::focusWindow(), nullptr);
    EXPECT_FALSE(panel->isVisible());
}

namespace {

// Another application on the same X server, with a window of its own that takes the keyboard's
// focus as the application a user switches to does.
class OtherApplicationWindow
{
public:
    OtherApplicationWindow()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~OtherApplicationWindow() { xcb_disconnect(m_connection); }
    OtherApplicationWindow(const OtherApplicationWindow &) = delete;
    OtherApplicationWindow &operator=(const OtherApplicationWindow &) = delete;

    bool isConnected() const { return m_window != XCB_NONE; }
    void takeTheFocus()
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window = XCB_NONE;
};

struct OpenDialogCase
{
    const char *name;
    // The desktop's own file dialog (Qt keeps its widget visible but off the screen), or a sheet
    // drawn by Qt over the window.
    bool desktopFileDialog;
    bool panelShows;
};

void PrintTo(const OpenDialogCase &dialogCase, std::ostream *out)
{
    *out << dialogCase.name;
}

class CompactPanelBesideADialogTest : public CompactExecutionPanelDesktopTest,
                                      public ::testing::WithParamInterface<OpenDialogCase>
{
};

} // namespace

// The user switches to another application with a dialog of Lumenrake's open. A file dialog of
// Lumenrake's is its question still (the desktop's own takes the activation from every window of
// Lumenrake's): the panel stays away until it is gone. A sheet left open (設定, the planning) is
// Lumenrake in the background like the window beneath it: the panel shows.
TEST_P(CompactPanelBesideADialogTest, ShowsUnlessTheDialogIsLumenrakesFileDialog)
{
    const OpenDialogCase &dialogCase = GetParam();
    TaskItem *task = runATaskInFront();
    ASSERT_TRUE(task);
    CompactExecutionPanelWindow *panel = this->panel();
    ASSERT_TRUE(panel);
    OtherApplicationWindow other;
    ASSERT_TRUE(other.isConnected());

    std::unique_ptr<QDialog> dialog;
    if (dialogCase.desktopFileDialog) {
        dialog = std::make_unique<QFileDialog>(&mainWindow);
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
    } else {
        dialog = std::make_unique<QDialog>(&mainWindow);
        dialog->resize(400, 300);
    }
    dialog->open();
    if (!dialogCase.desktopFileDialog) {
        dialog->activateWindow(); // no window manager does it here
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get(), kHangGuardMs));
    }
    // Taken again until Lumenrake lets go: without a window manager the dialog's own activation,
    // asked for above, can still reach the X server after the first take.
    ASSERT_TRUE(QTest::qWaitFor(
        [&other] {
            if (!applicationActive())
                return true;
            other.takeTheFocus();
            return false;
        },
        kHangGuardMs));
    tick(1);
    if (dialogCase.panelShows) {
        EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, kHangGuardMs));
        EXPECT_TRUE(dialog->isVisible());
        return;
    }
    QTest::qWait(200); // a short wait, to show that the panel does not come while the dialog is open
    EXPECT_FALSE(panel->isVisible());

    dialog->close();
    tick(1);
    EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, kHangGuardMs));
}

INSTANTIATE_TEST_SUITE_P(Dialogs, CompactPanelBesideADialogTest,
                         ::testing::Values(OpenDialogCase{"DesktopFileDialog", true, false},
                                           OpenDialogCase{"Sheet", false, true}),
                         [](const ::testing::TestParamInfo<OpenDialogCase> &info) { return info.param.name; });

// While the main window is away the panel is the one window of Lumenrake's on the screen, and a
// taskbar or a pager would list it as a window of its own ("実行中のタスク"): it asks to be left
// out of both, each time it shows, and the window manager keeps it so (it clears a withdrawn
// window's state, so the second showing is a case of its own).
TEST_F(CompactExecutionPanelDesktopTest, StaysOutOfTaskbarsAndPagers)
{
    // A desktop's panel along the bottom edge, where a taskbar would be.
    const QMargins taskbar(0, 0, 0, 40);
    ASSERT_TRUE(startPrivateWindowManager(taskbar)) << "openbox did not start";
    const QRect free = QGuiApplication::primaryScreen()->geometry().marginsRemoved(taskbar);
    ASSERT_TRUE(
        QTest::qWaitFor([free] { return QGuiApplication::primaryScreen()->availableGeometry() == free; }, kHangGuardMs))
        << "the window manager is not ready";
    TaskItem *task = runATaskInFront();
    ASSERT_TRUE(task);
    CompactExecutionPanelWindow *panel = this->panel();
    ASSERT_TRUE(panel);

    for (int showing = 1; showing <= 2; ++showing) {
        mainWindow.hide();
        ASSERT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, kHangGuardMs)) << showing;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel, kHangGuardMs)) << showing;
        QStringList states;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                states = windowStates(panel);
                return states.contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR"))
                    && states.contains(QStringLiteral("_NET_WM_STATE_SKIP_PAGER"));
            },
            kHangGuardMs))
            << showing << ": " << states.join(u' ').toStdString();
        // Still above other windows, as before.
        EXPECT_TRUE(states.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << showing;

        // Lumenrake in front again: the panel goes (withdrawn).
        mainWindow.show();
        mainWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow, kHangGuardMs)) << showing;
        tick(1);
        ASSERT_TRUE(QTest::qWaitFor([panel] { return !panel->isVisible(); }, kHangGuardMs)) << showing;
    }
}
