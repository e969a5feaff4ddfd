/*
 * Checks the small panel for the running task at two levels: the view, which turns a state and a
 * set of actions into labels and buttons, and the window that hosts it and remembers its place.
 * setContent() is the view's single input and may be called again at any time, even from inside
 * one of its own actions. The window tests build a new window on the same settings file to stand
 * for the next launch. Each test uses its own objects and temporary folder, so no order between
 * tests is needed.
 */
#include "integration/ui/CompactExecutionPanelView.h"
#include "integration/ui/CompactExecutionPanelWindow.h"
#include "kit/ui/TextWidgets.h"
#include "support/TestEnvironment.h"
#include "support/Waits.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A running task one second short of a minute, over its estimate, that can move earlier but not
// later. Tests change single fields from here, so altering a value affects the texts they expect.
CompactExecutionPanelState sampleState()
{
    CompactExecutionPanelState s;
    s.taskID = QUuid::createUuid();
    s.taskTitle = QStringLiteral("企画書の下書き");
    s.firstAction = QStringLiteral("見出しを三つ書く");
    s.elapsedSeconds = 59;
    s.isRunning = true;
    s.nextTaskTitle = QStringLiteral("メール返信");
    s.isTaskEstimateExceeded = true;
    s.canMoveEarlier = true;
    s.canMoveLater = false;
    return s;
}

// Finds a child by type and object name together, so a base class such as QAbstractButton matches
// push and tool buttons alike. A missing child is recorded as a failure under its name but does
// not stop the test, and the result is then null.
template<class T>
T *child(const QWidget &view, const char *name)
{
    T *found = view.findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << name;
    return found;
}

} // namespace

TEST(CompactExecutionPanelView, ShowsTheStateAndUpdatesItInPlace)
{
    CompactExecutionPanelView view;
    view.setContent(sampleState(), {});
    view.show();
    EXPECT_EQ(view.size(), QSize(360, 136));
    EXPECT_EQ(child<ElidedLabel>(view, "compactPanel.title")->text(), QStringLiteral("企画書の下書き"));
    EXPECT_EQ(child<ElidedLabel>(view, "compactPanel.title")->accessibleName(),
              QStringLiteral("実行中のタスク、企画書の下書き"));
    EXPECT_EQ(child<QLabel>(view, "compactPanel.elapsed")->text(), QStringLiteral("00:59"));
    // isVisibleTo() asks whether the child would show along with the view, so the check does not
    // depend on the window really being on screen.
    EXPECT_TRUE(child<ElidedLabel>(view, "compactPanel.firstAction")->isVisibleTo(&view));
    EXPECT_EQ(child<ElidedLabel>(view, "compactPanel.next")->text(), QStringLiteral("メール返信"));
    EXPECT_EQ(child<QLabel>(view, "compactPanel.completion")->text(), QStringLiteral("超過中"));
    EXPECT_EQ(child<QPushButton>(view, "compactPanel.run")->text(), QStringLiteral("停止"));
    EXPECT_TRUE(child<QToolButton>(view, "compactPanel.moveEarlier")->isEnabled());
    EXPECT_FALSE(child<QToolButton>(view, "compactPanel.moveLater")->isEnabled());
    // Kept as a list of pointers: the comparison after the next setContent() holds only if the
    // same objects are still there in the same order, which rules out rebuilding the view on each
    // tick.
    const QList<QWidget *> widgets = view.findChildren<QWidget *>();

    // A tick and a paused state change texts and flags, never the widgets.
    CompactExecutionPanelState later = sampleState();
    // 3725 seconds are 1 hour (3600), 2 minutes (120) and 5 seconds, shown as "1:02:05". The
    // earlier 59 seconds gave "00:59", with no hour part.
    later.elapsedSeconds = 3725;
    later.isRunning = false;
    // An empty first action hides its label, whereas a missing next task keeps its label and shows
    // "なし".
    later.firstAction.clear();
    later.nextTaskTitle.reset();
    later.canMoveEarlier = false;
    later.canMoveLater = true;
    view.setContent(later, {});
    EXPECT_EQ(view.findChildren<QWidget *>(), widgets);
    EXPECT_EQ(child<QLabel>(view, "compactPanel.elapsed")->text(), QStringLiteral("1:02:05"));
    EXPECT_FALSE(child<ElidedLabel>(view, "compactPanel.firstAction")->isVisibleTo(&view));
    EXPECT_EQ(child<ElidedLabel>(view, "compactPanel.next")->text(), QStringLiteral("なし"));
    EXPECT_EQ(child<QPushButton>(view, "compactPanel.run")->text(), QStringLiteral("再開"));
    EXPECT_FALSE(child<QToolButton>(view, "compactPanel.moveEarlier")->isEnabled());
    EXPECT_TRUE(child<QToolButton>(view, "compactPanel.moveLater")->isEnabled());

    // Every control has a name a screen reader can say; the icon buttons also show it as a tip.
    for (const QAbstractButton *button : view.findChildren<QAbstractButton *>())
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    // These buttons show an icon instead of text, so the tip is what tells a sighted user the same
    // name a screen reader speaks.
    for (const char *name : {"compactPanel.close", "compactPanel.moveEarlier", "compactPanel.moveLater"}) {
        const auto *button = child<QToolButton>(view, name);
        EXPECT_EQ(button->toolTip(), button->accessibleName());
    }
    EXPECT_EQ(child<QToolButton>(view, "compactPanel.close")->toolTip(), QStringLiteral("ミニ実行パネルを閉じる"));
}

TEST(CompactExecutionPanelView, EachButtonCallsItsOneAction)
{
    QStringList calls;
    CompactExecutionPanelActions actions;
    actions.toggleRunning = [&] { calls << QStringLiteral("toggleRunning"); };
    actions.complete = [&] { calls << QStringLiteral("complete"); };
    actions.moveEarlier = [&] { calls << QStringLiteral("moveEarlier"); };
    actions.moveLater = [&] { calls << QStringLiteral("moveLater"); };
    actions.close = [&] { calls << QStringLiteral("close"); };
    CompactExecutionPanelState state = sampleState();
    // The sample state disables this arrow, and a disabled button ignores clicks, so it has to be
    // enabled for its case below.
    state.canMoveLater = true;
    CompactExecutionPanelView view;
    view.setContent(state, actions);
    view.show();

    const struct
    {
        const char *button;
        const char *action;
    } cases[] = {
        {"compactPanel.run", "toggleRunning"},
        {"compactPanel.complete", "complete"},
        {"compactPanel.moveEarlier", "moveEarlier"},
        {"compactPanel.moveLater", "moveLater"},
        {"compactPanel.close", "close"},
    };
    for (const auto &c : cases) {
        calls.clear();
        QTest::mouseClick(child<QAbstractButton>(view, c.button), Qt::LeftButton);
        // Comparing the whole list catches a button that calls nothing, calls twice or sets off
        // another action as well.
        EXPECT_EQ(calls, QStringList{QString::fromLatin1(c.action)}) << c.button;
    }

    // A disabled arrow cannot be pressed.
    state.canMoveEarlier = false;
    view.setContent(state, actions);
    calls.clear();
    QTest::mouseClick(child<QAbstractButton>(view, "compactPanel.moveEarlier"), Qt::LeftButton);
    EXPECT_TRUE(calls.isEmpty());

    // An action that refreshes the panel replaces the actions while it runs.
    int runs = 0;
    // The inner setContent() hands the view empty actions while the view is still calling this
    // one. The view must therefore run a callable that survives the replacement; destroying it
    // during its own call would take its captured references with it.
    actions.complete = [&] {
        ++runs;
        view.setContent(state, {});
    };
    // Installs the self-replacing action; the local `actions` keeps its own copy, so only the
    // view's set is swapped during the click.
    view.setContent(state, actions);
    QTest::mouseClick(child<QAbstractButton>(view, "compactPanel.complete"), Qt::LeftButton);
    EXPECT_EQ(runs, 1);
}

TEST(CompactExecutionPanelView, ALongTitleIsCutAndLeavesTheTimeAndCloseInPlace)
{
    CompactExecutionPanelView view;
    CompactExecutionPanelState state = sampleState();
    // Uses the longer "1:02:05" form, so the title competes with a wide time label.
    state.elapsedSeconds = 3725;
    view.setContent(state, {});
    view.show();
    // Lets the layout settle first, since the geometry read next is the reference for the
    // comparison with the long title.
    QApplication::processEvents();
    const QRect elapsed = child<QLabel>(view, "compactPanel.elapsed")->geometry();
    const QRect close = child<QToolButton>(view, "compactPanel.close")->geometry();

    // 200 full-width characters cannot fit in a panel 360 pixels wide, so the title has to be cut.
    state.taskTitle = QString(200, QChar(u'長'));
    view.setContent(state, {});
    QApplication::processEvents();
    EXPECT_EQ(child<QLabel>(view, "compactPanel.elapsed")->geometry(), elapsed);
    EXPECT_EQ(child<QToolButton>(view, "compactPanel.close")->geometry(), close);
    // With a width of 360 the button's last pixel column may be at most 348, which keeps a margin
    // at the right edge.
    EXPECT_LE(close.right(), view.width() - 12);
    const auto *title = child<ElidedLabel>(view, "compactPanel.title");
    EXPECT_EQ(title->text(), state.taskTitle); // the whole title stays readable to a screen reader
    // Strictly less, so the title's last pixel column ends before the time label begins and the
    // two never overlap.
    EXPECT_LT(title->geometry().right(), elapsed.left());
}

TEST(CompactExecutionPanelWindow, AFramelessToolWindowThatTakesNoFocusAtAFixedSize)
{
    QTemporaryDir dir;
    CompactExecutionPanelWindow window(dir.filePath(QStringLiteral("settings.conf")));
    const Qt::WindowFlags flags = window.windowFlags();
    // Window types share bits (Qt::Tool contains the bits of Qt::Popup and Qt::Dialog), so the
    // type is masked out and compared whole instead of being tested as a flag.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    for (const Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
    EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
    // The panel must not count among the windows whose closing ends the application.
    EXPECT_FALSE(window.testAttribute(Qt::WA_QuitOnClose));
    // Equal minimum and maximum sizes are what fix the size; it matches the view's own 360 by 136.
    EXPECT_EQ(window.minimumSize(), QSize(360, 136));
    EXPECT_EQ(window.maximumSize(), QSize(360, 136));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("実行中のタスク"));
}

TEST(CompactExecutionPanelWindow, PlacedNearTheTopRightOrWhereTheUserLeftIt)
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("settings.conf"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // 380 is the panel's width of 360 plus a gap of 20. For an area starting at 0 and 800 wide, x
    // is 420 and the panel ends at 780, 20 short of the edge, with the same 20 at the top.
    const QPoint defaultOrigin(area.x() + area.width() - 380, area.y() + 20);
    EXPECT_EQ(CompactExecutionPanelWindow(settings).pos(), defaultOrigin);

    // A move the user did not start (the window system placing it) is not kept.
    {
        // The inner scope destroys the window before the file is examined, so anything it would
        // save on hiding or closing has been saved by then.
        CompactExecutionPanelWindow window(settings);
        window.orderFront();
        window.move(area.topLeft() + QPoint(40, 40));
        window.orderOut();
    }
    EXPECT_FALSE(QSettings(settings, QSettings::NativeFormat).contains(CompactExecutionPanelWindow::kGeometryKey));

    // Dragging the background moves the window and keeps the place for the next launch.
    {
        CompactExecutionPanelWindow window(settings);
        window.orderFront();
        // The drag maps the grab point to global coordinates, so the window has to be on screen at
        // its place first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
        // The panel is 136 high, so this point lies 8 pixels above its lower edge.
        const QPoint grab(150, 128); // below the controls: background
        QTest::mousePress(&window, Qt::LeftButton, {}, grab);
        // Built by hand so that the move reports the left button as held, which marks it as a
        // drag. The local point stays at the grab and only the global one shifts by (-100, 60), so
        // the window has to follow the global position.
        QMouseEvent drag(QEvent::MouseMove, QPointF(grab), QPointF(window.mapToGlobal(grab) + QPoint(-100, 60)),
                         Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&window, &drag);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, grab);
        EXPECT_EQ(window.pos(), defaultOrigin + QPoint(-100, 60));
    }
    // A new window reads the place back from the file, which shows that it was saved and not just
    // held in memory.
    EXPECT_EQ(CompactExecutionPanelWindow(settings).pos(), defaultOrigin + QPoint(-100, 60));

    // A place on no present screen (a monitor since unplugged) falls back to the default.
    QSettings(settings, QSettings::NativeFormat)
        .setValue(CompactExecutionPanelWindow::kGeometryKey, QRect(area.right() + 5000, 10, 360, 136));
    // The temporary QSettings above has written its value on destruction and overwritten the
    // dragged place, so the fallback is the computed default and not the last good position.
    EXPECT_EQ(CompactExecutionPanelWindow(settings).pos(), defaultOrigin);
}
