#include "app/shell/ui/MainWindow.h"
#include "app/shell/SidebarModel.h"
#include "app/shell/ui/FeedbackToast.h"
#include "app/shell/ui/LumenrakeApp.h"
#include "app/shell/ui/Sidebar.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayPane.h"
#include "app/today/ui/TodaySection.h"
#include "backlog/ui/BacklogRowList.h"
#include "backlog/ui/BacklogView.h"
#include "inspector/ui/TaskInspectorPanel.h"
#include "kit/MotionSystem.h"
#include "kit/ui/TextWidgets.h"
#include "model/BacklogItem.h"
#include "model/RoutineSchedule.h"
#include "model/TextHelpers.h"
#include "planning/PlanningSession.h"
#include "planning/ui/PlanningWorkspaceView.h"
#include "platform/InstanceLock.h"
#include "settings/ui/OnboardingView.h"
#include "settings/ui/RoutineManagerView.h"
#include "support/AccessibleNames.h"
#include "support/PointerMenus.h"
#include "support/ScopedProcessState.h"
#include "support/TabOrder.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class MainWindowTest : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        showWindow();
    }

    // Presses Ctrl+Q in the active `dialog` and runs the event loop until the application quits
    // (or a fallback that only a hang reaches); tells whether it quit.
    bool quitWithCtrlQIn(QDialog *dialog)
    {
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog, kHangGuardMs));
        bool quitting = false;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window.get(), [&quitting] { quitting = true; });
        QTimer::singleShot(0, dialog, [dialog] { QTest::keyClick(dialog, Qt::Key_Q, Qt::ControlModifier); });
        QTimer::singleShot(kHangGuardMs, window.get(), [] { QCoreApplication::exit(1); });
        EXPECT_EQ(QCoreApplication::exec(), 0);
        return quitting;
    }
};

} // namespace

TEST_F(MainWindowTest, TitleSizesAndTheSixDestinations)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumenrake"));
    EXPECT_EQ(window->minimumSize(), QSize(1180, 720));
    window->resize(600, 400);
    EXPECT_GE(window->width(), 1180);

    auto *sidebar = window->findChild<Sidebar *>(QStringLiteral("sidebar"));
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(sidebar->width(), 230);
    QStringList titles;
    for (const SidebarNavRow *row : sidebar->rows())
        titles << row->text();
    EXPECT_EQ(titles, (QStringList{"今日", "ふりかえり", "ルーチン", "バックログ", "プロジェクト", "タグ"}));
    EXPECT_TRUE(sidebar->rows()[0]->isSelected());

    // A click on a row switches the destination; exactly one row stays highlighted.
    QTest::mouseClick(sidebar->rows()[3], Qt::LeftButton, {}, QPoint(150, 10));
    settle();
    EXPECT_EQ(windowState->selectedSidebarItem(), TodaySidebarItem::backlog);
    EXPECT_EQ(window->destinations()->currentIndex(), 3);
    int highlighted = 0;
    for (const SidebarNavRow *row : sidebar->rows())
        highlighted += row->isSelected();
    EXPECT_EQ(highlighted, 1);
    EXPECT_TRUE(sidebar->rows()[3]->isSelected());
    // Away from Today no task command exists.
    for (QAction *a :
         {window->startStopAction(), window->completeAction(), window->moveUpAction(), window->moveDownAction()})
        EXPECT_FALSE(a->isVisible());

    EXPECT_EQ(SidebarModel::fromRawValue(QStringLiteral("backlog")), TodaySidebarItem::backlog);
    EXPECT_FALSE(SidebarModel::fromRawValue(QStringLiteral("Backlog")));
}

TEST_F(MainWindowTest, TheSidebarAndTheInspectorColumnFollowTheRoot)
{
    EXPECT_FALSE(window->inspectorColumn()->isVisible());
    windowState->setInspectorVisible(true);
    settle();
    ASSERT_TRUE(window->inspectorColumn()->isVisible());
    EXPECT_EQ(window->inspectorColumn()->width(), 321); // a hairline and the 320-wide panel
    windowState->setInspectorVisible(false);
    settle();
    EXPECT_FALSE(window->inspectorColumn()->isVisible());

    EXPECT_EQ(window->sidebarAction()->toolTip(), QStringLiteral("サイドバーを閉じる"));
    window->sidebarAction()->trigger();
    settle();
    EXPECT_FALSE(window->sidebarColumn()->isVisible());
    EXPECT_EQ(window->sidebarAction()->toolTip(), QStringLiteral("サイドバーを開く"));
}

// The window made, not yet shown: its first showing runs the start-up.
class WindowStartUpTest : public WindowFixture
{
};

TEST_F(WindowStartUpTest, TheFirstShowingDrawsTheDayAsTheStartUpLeftIt)
{
    // Yesterday's unfinished tasks: the start-up carries them into today and selects the first.
    addTask(QStringLiteral("昨日の一"), 30, 0, at(13, 10));
    addTask(QStringLiteral("昨日の二"), 20, 1, at(13, 11));
    ASSERT_TRUE(root->day().saveChanges(QStringLiteral("準備")));
    window = std::make_unique<MainWindow>(*root, *windowState);
    auto *pane = window->findChild<TodayPane *>();
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->timelineTaskIDs().isEmpty());
    QSignalSpy refreshes(pane, &TodayPane::refreshed);

    window->show(); // nothing from the event loop yet: this is what the first frame paints
    QList<QUuid> active;
    for (const TaskItem *task : root->day().activeTasks())
        active << task->id();
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(pane->timelineTaskIDs(), active);
    ASSERT_TRUE(root->day().selectedTaskID());
    EXPECT_EQ(*root->day().selectedTaskID(), active.front());
    EXPECT_EQ(pane->state().selectedTaskID, root->day().selectedTaskID());
    EXPECT_TRUE(pane->timelineRow(active.front())->presentation().background.selectionColor);
    EXPECT_EQ(refreshes.count(), 1) << "one redraw of the whole start-up";
}

TEST_F(MainWindowTest, TodayRedrawsOnceForTheCalendarsNotificationsAndTheChangesBesideThem)
{
    auto *pane = window->findChild<TodayPane *>();
    ASSERT_TRUE(pane);
    QSignalSpy refreshes(pane, &TodayPane::refreshed);
    // The manager notifies each assignment, unchanged ones too, as every calendar refresh does.
    root->calendarManager().refresh(clock.current(), std::nullopt);
    tick(1); // a second later, the same minute: `now` changes
    root->calendarManager().refresh(clock.current(), std::nullopt);
    settle();
    EXPECT_EQ(refreshes.count(), 1);
    EXPECT_EQ(pane->state().now, clock.current());

    // A redraw made directly draws what was asked for before it; it is not drawn again after.
    pane->scheduleRefresh();
    pane->refresh();
    settle();
    EXPECT_EQ(refreshes.count(), 2);
    pane->scheduleRefresh();
    settle();
    EXPECT_EQ(refreshes.count(), 3) << "a redraw asked for after it is still made";
}

TEST_F(MainWindowTest, ASaveFailureShowsTheAlertWithTheExactText)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("t"), 10, 0);
    failSaves(QStringLiteral("disk I/O error"));
    root->execution().start(task);
    settle();
    ASSERT_TRUE(window->alert());
    EXPECT_EQ(window->alert()->windowTitle(), QStringLiteral("保存できませんでした"));
    EXPECT_EQ(window->alert()->text(), QStringLiteral("開始記録を保存できませんでした。\ndisk I/O error"));
    // A newer error replaces the text of the alert on screen.
    root->execution().stop(task);
    settle();
    EXPECT_EQ(window->alert()->text(), QStringLiteral("停止記録を保存できませんでした。\ndisk I/O error"));
    auto *close = window->alert()->findChild<QPushButton *>(QStringLiteral("alert.close"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("閉じる"));
    close->click();
    settle();
    EXPECT_FALSE(windowState->persistenceErrorMessage());
}

TEST_F(MainWindowTest, TheToastShowsTheNewestMessageUntilItsOwnClear)
{
    std::vector<std::pair<int, std::function<void()>>> delayed;
    root->setScheduler([&delayed](int ms, std::function<void()> work) { delayed.emplace_back(ms, std::move(work)); });
    auto *toast = window->findChild<FeedbackToast *>(QStringLiteral("feedbackToast"));
    ASSERT_TRUE(toast);
    EXPECT_FALSE(toast->isVisible());
    windowState->showFeedback(QStringLiteral("今日を始めました"));
    settle();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), QStringLiteral("今日を始めました"));
    windowState->showFeedback(QStringLiteral("今日の記録を保存しました"));
    settle();
    EXPECT_EQ(toast->text(), QStringLiteral("今日の記録を保存しました"));
    ASSERT_EQ(delayed.size(), 2u);
    EXPECT_EQ(delayed[0].first, 2400);
    delayed[0].second(); // the older message's clear leaves the newer one
    settle();
    EXPECT_EQ(windowState->feedbackMessage(), QStringLiteral("今日の記録を保存しました"));
    EXPECT_TRUE(toast->isVisible());
    delayed[1].second();
    settle();
    EXPECT_FALSE(windowState->feedbackMessage());
    // It leaves the way it came: a fade of 0.12 seconds under reduced motion (0.18 otherwise).
    EXPECT_TRUE(toast->isVisible());
    ASSERT_EQ(toast->fade()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(toast->fade()->duration(), 120);
    EXPECT_EQ(toast->fade()->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_EQ(toast->fade()->endValue().toDouble(), 0.0);
    EXPECT_TRUE(QTest::qWaitFor([toast] { return !toast->isVisible(); }, kHangGuardMs));

    // A message that arrives while the toast leaves brings it back.
    const ScopedMotionPolicy policy(AppMotionPolicy{false});
    windowState->showFeedback(QStringLiteral("今日を始めました"));
    settle();
    delayed.back().second();
    settle();
    EXPECT_EQ(toast->fade()->duration(), 180);
    windowState->showFeedback(QStringLiteral("今日の記録を保存しました"));
    settle();
    EXPECT_EQ(toast->fade()->endValue().toDouble(), 1.0);
    // Once the fade has run its course the toast is still there: the fade out was replaced.
    ASSERT_TRUE(
        QTest::qWaitFor([toast] { return toast->fade()->state() == QAbstractAnimation::Stopped; }, kHangGuardMs));
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), QStringLiteral("今日の記録を保存しました"));
}

TEST_F(MainWindowTest, ToolbarCommandsFollowTheSelectedTask)
{
    const auto actions = {window->startStopAction(), window->completeAction(), window->moveUpAction(),
                          window->moveDownAction()};
    for (QAction *a : actions) {
        EXPECT_TRUE(a->isVisible());
        EXPECT_FALSE(a->isEnabled());
    }
    EXPECT_EQ(window->startStopAction()->text(), QStringLiteral("開始"));
    EXPECT_EQ(window->startStopAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(window->completeAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(window->moveUpAction()->shortcut(), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_Up));
    EXPECT_EQ(window->moveDownAction()->shortcut(), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_Down));
    // The tool tips name the shortcuts as this platform writes them.
    EXPECT_EQ(window->startStopAction()->toolTip(), QStringLiteral("選択したタスクを開始・停止（Ctrl+Return）"));
    EXPECT_EQ(window->completeAction()->toolTip(), QStringLiteral("選択したタスクを完了（Ctrl+Shift+Return）"));
    EXPECT_EQ(window->moveUpAction()->toolTip(), QStringLiteral("実行順を上へ（Ctrl+Alt+Up）"));
    EXPECT_EQ(window->moveDownAction()->toolTip(), QStringLiteral("実行順を下へ（Ctrl+Alt+Down）"));

    startDay();
    TaskItem *first = addTask(QStringLiteral("first"), 10, 0);
    addTask(QStringLiteral("second"), 10, 1);
    root->day().setSelectedTaskID(first->id());
    settle();
    EXPECT_TRUE(window->startStopAction()->isEnabled());
    EXPECT_FALSE(window->completeAction()->isEnabled());
    EXPECT_FALSE(window->moveUpAction()->isEnabled());
    EXPECT_TRUE(window->moveDownAction()->isEnabled());

    window->startStopAction()->trigger();
    settle();
    EXPECT_EQ(first->status(), TaskStatus::running);
    EXPECT_EQ(window->startStopAction()->text(), QStringLiteral("停止"));
    tick(61);
    settle();
    EXPECT_TRUE(window->completeAction()->isEnabled());
    window->moveDownAction()->trigger();
    EXPECT_EQ(titles(root->day().activeTasks()), (QStringList{"second", "first"}));

    // A calendar task keeps only the order commands.
    TaskItem *calendar = addTask(QStringLiteral("予定"), 30, 5, {}, TaskSource::calendar);
    root->day().setSelectedTaskID(calendar->id());
    settle();
    EXPECT_FALSE(window->startStopAction()->isVisible());
    EXPECT_FALSE(window->completeAction()->isVisible());
    EXPECT_TRUE(window->moveUpAction()->isVisible());
}

namespace {

// Holds key presses as Qt's accessibility bridge does while the registry is asked about them: a
// press that reaches the application at its window is kept, and a copy of it, which carries no time
// of its own, is delivered when the test lets it go.
class KeysHeldLikeTheBridge : public QObject
{
public:
    // Whether a press of `key` is held (a key click also presses its modifiers).
    bool holds(Qt::Key key) const
    {
        return std::any_of(m_held.begin(), m_held.end(), [key](const auto &held) { return held.second->key() == key; });
    }
    void letGo()
    {
        for (auto &[target, copy] : m_held)
            if (target)
                QCoreApplication::postEvent(target, copy.release());
        m_held.clear();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!event->spontaneous() || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        m_held.emplace_back(watched,
                            std::make_unique<QKeyEvent>(key->type(), key->key(), key->modifiers(),
                                                        key->nativeScanCode(), key->nativeVirtualKey(),
                                                        key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                                                        key->count()));
        return true;
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> m_held;
};

} // namespace

// The toolbar's 完了 key does what the button showed when the key went down, also when a screen
// reader's bridge delivers the press later, after the task has reached its first minute.
TEST_F(MainWindowTest, ACommandKeyActsOnTheStateItWasPressedIn)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("経費精算"), 10, 0);
    root->day().setSelectedTaskID(task->id());
    settle();
    window->startStopAction()->trigger();
    tick(30);
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    ASSERT_FALSE(window->completeAction()->isEnabled());
    KeysHeldLikeTheBridge bridge;
    qApp->installEventFilter(&bridge);
    const auto pressComplete = [this] {
        QTest::keyClick(window->windowHandle(), Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
    };

    // Pressed while disabled, delivered once the button is enabled: nothing is completed.
    pressComplete();
    ASSERT_TRUE(bridge.holds(Qt::Key_Return));
    tick(31);
    settle();
    ASSERT_TRUE(window->completeAction()->isEnabled());
    bridge.letGo();
    settle();
    EXPECT_EQ(task->status(), TaskStatus::running);

    // Pressed while enabled, the key is taken at once and completes the task.
    pressComplete();
    settle();
    EXPECT_FALSE(bridge.holds(Qt::Key_Return));
    EXPECT_EQ(task->status(), TaskStatus::completed);
    qApp->removeEventFilter(&bridge);
}

TEST_F(MainWindowTest, SheetsOpenFromTheirFlagsAndClearThemWhenClosed)
{
    windowState->setShowingSettings(true);
    settle();
    ASSERT_TRUE(window->openSheet());
    // 640 × 720 within the window less 40 on each axis.
    EXPECT_EQ(window->openSheet()->size(), QSize(640, 720).boundedTo(window->size() - QSize(40, 40)));
    EXPECT_TRUE(window->openSheet()->isVisible());
    window->openSheet()->findChild<QAbstractButton *>(QStringLiteral("sheet.close"))->click();
    settle();
    EXPECT_FALSE(windowState->showingSettings());

    windowState->setShowingPlan(true);
    settle();
    ASSERT_TRUE(window->openSheet());
    window->openSheet()->close(); // the planning sheet ignores the window's close
    settle();
    EXPECT_TRUE(windowState->showingPlan());
    EXPECT_TRUE(window->openSheet());
    windowState->setShowingPlan(false); // closed by its own operations
    settle();
    EXPECT_FALSE(window->openSheet());
}

namespace {

// The socket of a store's owner, served on a thread of its own because the launch waits for the
// answer on the test's thread. With an answer it reads each request and answers it; without one it
// only listens, so that the kernel accepts connections that no one serves, as for an owner stopped
// with SIGSTOP.
class OwnerSocketOnAThread
{
public:
    OwnerSocketOnAThread(const QString &path, QByteArray answer)
    {
        m_listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(), std::min<size_t>(name.size(), sizeof(address.sun_path) - 1));
        m_ok = m_listening >= 0 && ::bind(m_listening, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
            && ::listen(m_listening, 16) == 0;
        if (m_ok && !answer.isEmpty())
            m_thread = std::thread([this, answer] { serve(answer); });
    }
    ~OwnerSocketOnAThread()
    {
        ::shutdown(m_listening, SHUT_RDWR); // ends the thread's accept()
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listening);
    }
    OwnerSocketOnAThread(const OwnerSocketOnAThread &) = delete;
    OwnerSocketOnAThread &operator=(const OwnerSocketOnAThread &) = delete;

    bool isListening() const { return m_ok; }
    QByteArray received()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

private:
    void serve(const QByteArray &answer)
    {
        for (;;) {
            const int connection = ::accept(m_listening, nullptr, nullptr);
            if (connection < 0)
                return;
            char buffer[64];
            const ssize_t n = ::read(connection, buffer, sizeof(buffer));
            if (n > 0) {
                {
                    const std::lock_guard<std::mutex> lock(m_mutex);
                    m_received.append(buffer, n);
                }
                [[maybe_unused]] const ssize_t written = ::write(connection, answer.constData(), size_t(answer.size()));
            }
            ::close(connection);
        }
    }

    int m_listening = -1;
    bool m_ok = false;
    std::thread m_thread;
    std::mutex m_mutex;
    QByteArray m_received;
};

} // namespace

TEST(SingleInstance, ASecondLaunchReachesTheFirstOnlyWhenItAnswers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("instance.socket"));
    EXPECT_FALSE(LumenrakeApp::signalRunningInstance(path, 200));
    {
        // Connected, but no answer comes: the first instance cannot run and shows nothing.
        OwnerSocketOnAThread stopped(path, QByteArray());
        ASSERT_TRUE(stopped.isListening());
        EXPECT_FALSE(LumenrakeApp::signalRunningInstance(path, 200));
    }
    ::unlink(QFile::encodeName(path).constData());
    {
        // An answer that is not the owner's.
        OwnerSocketOnAThread other(path, "no\n");
        ASSERT_TRUE(other.isListening());
        EXPECT_FALSE(LumenrakeApp::signalRunningInstance(path, 2000));
    }
    ::unlink(QFile::encodeName(path).constData());
    OwnerSocketOnAThread owner(path, "shown\n");
    ASSERT_TRUE(owner.isListening());
    EXPECT_TRUE(LumenrakeApp::signalRunningInstance(path, 2000));
    EXPECT_EQ(owner.received(), QByteArray("show\n"));
}

// The owner's own listener answers a later launch's request, while it starts too (here it never
// gets further than that), and a launch takes that answer for a hand-over.
TEST(SingleInstance, TheOwnerAnswersALaterLaunch)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("instance.socket"));
    LumenrakeApp app;
    ASSERT_TRUE(app.listenForLaterLaunches(path));
    QLocalSocket launch;
    launch.connectToServer(path);
    ASSERT_TRUE(launch.waitForConnected(kHangGuardMs));
    launch.write("show\n");
    QByteArray answer;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            answer += launch.readAll();
            return answer.contains('\n');
        },
        kHangGuardMs));
    EXPECT_EQ(answer, QByteArray("starting\n"));
    EXPECT_TRUE(LumenrakeApp::signalRunningInstance(path, kHangGuardMs));
}

TEST_F(MainWindowTest, AShortcutActsOnlyWhereItsCommandExists)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("t"), 10, 0);
    root->day().setSelectedTaskID(task->id());
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(task->status(), TaskStatus::running);
    // On another destination the command is gone, and so is its shortcut.
    windowState->setSelectedSidebarItem(TodaySidebarItem::backlog);
    settle();
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(task->status(), TaskStatus::running);
}

TEST_F(MainWindowTest, TheInspectorSlidesInWhenMotionIsNotReduced)
{
    const ScopedReduceMotion motion(false);
    const ScopedMotionPolicy policy(AppMotionPolicy{false});
    windowState->setInspectorVisible(true);
    settle();
    EXPECT_TRUE(window->inspectorColumn()->isVisible());
    EXPECT_LT(window->inspectorColumn()->maximumWidth(), 321); // still on its way
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->inspectorColumn()->width() == 321; }, kHangGuardMs))
        << window->inspectorColumn()->width();
    windowState->setInspectorVisible(false);
    settle();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !window->inspectorColumn()->isVisible(); }, kHangGuardMs));
}

// Every control of the window carries a name that screen readers read (over AT-SPI on this
// platform): the window over a day with running, planned, calendar and completed tasks, with the
// inspector open on a task and then on a calendar event.
TEST_F(MainWindowTest, EveryInteractiveWidgetHasAnAccessibleName)
{
    startDay();
    TaskItem *running = addTask(QStringLiteral("企画書のドラフトを書く"), 45, 0);
    running->setFirstAction(QStringLiteral("見出しだけ並べる"));
    addTask(QStringLiteral("経費精算"), 15, 1, {}, TaskSource::routine);
    TaskItem *meeting = addTask(QStringLiteral("チーム定例"), 60, 2, {}, TaskSource::calendar);
    meeting->setCalendarName(QStringLiteral("仕事"));
    TaskItem *done = addTask(QStringLiteral("メール返信"), 10, 3);
    root->execution().start(done);
    tick(120);
    root->execution().complete(done);
    root->execution().start(running);
    root->day().setSelectedTaskID(running->id());
    windowState->setInspectorVisible(true);
    settle();

    int checked = 0;
    for (const TaskItem *selected : {running, meeting}) {
        root->day().setSelectedTaskID(selected->id());
        settle();
        for (QWidget *w : visibleInteractiveWidgets(window.get())) {
            ++checked;
            expectAccessibleName(w);
        }
    }
    EXPECT_GT(checked, 20);
}

// At the window's minimum size, opening the inspector folds the sidebar away: the Today list keeps
// room for fifteen characters of every title beside it, with no sideways scroll bar, the header
// over the cells. The sidebar's button brings the sidebar back by closing the inspector, and so
// does closing it. No label is clipped mid-character: huge numbers are cut with an ellipsis.
TEST_F(MainWindowTest, AtTheMinimumSizeTitlesStayReadableAndNothingIsClippedMidCharacter)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("とても大きな見積もりのタスク"), 45, 0);
    addTask(QStringLiteral("経費精算"), 15, 1, {}, TaskSource::routine);
    window->resize(window->minimumSize());
    settle();
    ASSERT_EQ(window->size(), QSize(1180, 720));
    EXPECT_TRUE(window->sidebarColumn()->isVisible());
    root->day().setSelectedTaskID(task->id());
    windowState->setInspectorVisible(true);
    settle();
    EXPECT_TRUE(window->isSidebarFolded());
    EXPECT_FALSE(window->sidebarColumn()->isVisible());
    EXPECT_TRUE(windowState->isSidebarVisible()); // the user's choice stays
    EXPECT_EQ(window->sidebarAction()->toolTip(), QStringLiteral("サイドバーを開く"));

    const QString rowName = QStringLiteral("row.task.") + uuidText(task->id());
    auto *title = window->findChild<QLabel *>(rowName + QStringLiteral(".title"));
    ASSERT_TRUE(title);
    EXPECT_GE(title->width(), QFontMetrics(title->font()).horizontalAdvance(QStringLiteral("とても大きな見積もり")));
    auto *titleHeader = window->findChild<QLabel *>(QStringLiteral("todayTableHeader.1"));
    ASSERT_TRUE(titleHeader);
    EXPECT_GE(titleHeader->width(), QFontMetrics(titleHeader->font()).horizontalAdvance(titleHeader->text()));
    auto *timeline = window->findChild<QScrollArea *>(QStringLiteral("today.timeline"));
    ASSERT_TRUE(timeline);
    EXPECT_FALSE(timeline->horizontalScrollBar()->isVisible());
    const auto xIn = [this](const QWidget *w) { return w->mapTo(window.get(), QPoint(0, 0)).x(); };
    auto *status = window->findChild<QWidget *>(rowName + QStringLiteral(".status"));
    auto *statusHeader = window->findChild<QLabel *>(QStringLiteral("todayTableHeader.5"));
    ASSERT_TRUE(status && statusHeader);
    EXPECT_EQ(xIn(titleHeader), xIn(title));
    EXPECT_EQ(xIn(statusHeader), xIn(status->parentWidget()));

    // Widened, it stays folded: coming back, it would take its width from the titles. Opened on a
    // window with room for all three, the Today screen whole, the inspector leaves the sidebar in
    // place; narrowed again, it folds.
    window->resize(1920, 720);
    settle();
    EXPECT_TRUE(window->isSidebarFolded());
    windowState->setInspectorVisible(false);
    settle();
    windowState->setInspectorVisible(true);
    settle();
    EXPECT_FALSE(window->isSidebarFolded());
    EXPECT_TRUE(window->sidebarColumn()->isVisible());
    window->resize(window->minimumSize());
    settle();
    ASSERT_TRUE(window->isSidebarFolded());
    // The sidebar's button brings it back, closing the inspector; the task stays selected.
    window->sidebarAction()->trigger();
    settle();
    EXPECT_FALSE(windowState->isInspectorVisible());
    EXPECT_TRUE(window->sidebarColumn()->isVisible());
    EXPECT_EQ(root->day().selectedTask(), task);
    EXPECT_EQ(window->sidebarAction()->toolTip(), QStringLiteral("サイドバーを閉じる"));
    // Elsewhere than Today, the inspector takes no room from the sidebar.
    windowState->setInspectorVisible(true);
    settle();
    ASSERT_TRUE(window->isSidebarFolded());
    windowState->setSelectedSidebarItem(TodaySidebarItem::backlog);
    settle();
    EXPECT_FALSE(window->isSidebarFolded());
    EXPECT_TRUE(window->sidebarColumn()->isVisible());
    windowState->setSelectedSidebarItem(TodaySidebarItem::today);
    settle();

    // A huge estimate: every one-line label fits its text, or is one that cuts it with an ellipsis.
    task->setEstimatedMinutes(99'999'999);
    settle();
    int labels = 0;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window.get()) || label->wordWrap() || label->text().isEmpty()
            || label->textFormat() == Qt::RichText || !label->pixmap().isNull())
            continue;
        ++labels;
        if (qobject_cast<ElidedLabel *>(label))
            continue; // draws its text cut with an ellipsis where it does not fit
        const QFontMetrics metrics(label->font());
        for (const QString &line : label->text().split(u'\n'))
            EXPECT_LE(metrics.horizontalAdvance(line), label->contentsRect().width())
                << label->objectName().toStdString() << " '" << line.toStdString() << "'";
    }
    EXPECT_GT(labels, 20);
    auto *estimate = window->findChild<ElidedLabel *>(rowName + QStringLiteral(".estimate"));
    ASSERT_TRUE(estimate);
    EXPECT_EQ(estimate->text(), QStringLiteral("1666666時間39分"));
    EXPECT_LT(estimate->width(), QFontMetrics(estimate->font()).horizontalAdvance(estimate->text()));
}

// Over the planning sheet (it opens at every first launch of a day) Ctrl+Q quits as it does from
// the window: what is pending is saved, and the session is left as any quit leaves it.
TEST_F(MainWindowTest, CtrlQQuitsOverThePlanningSheet)
{
    root->settings().setHasCompletedOnboarding(true);
    root->planningSession().presentPlanning();
    runQueued();
    settle();
    auto *sheet = qobject_cast<PlanningWorkspaceView *>(window->openSheet());
    ASSERT_TRUE(sheet);
    addTask(QStringLiteral("計画中に追加"), 10, 0); // pending: the fixture's autosave waits an hour
    EXPECT_TRUE(quitWithCtrlQIn(sheet));
    EXPECT_FALSE(window->isVisible());
    auto stored = ModelContext::open(storePath());
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->records<TaskItem>().size(), 1u);
    EXPECT_EQ(stored->records<TaskItem>().front()->title(), QStringLiteral("計画中に追加"));
}

// Over onboarding Ctrl+Q quits too, and onboarding stays unfinished: it shows again next time.
TEST_F(MainWindowTest, CtrlQQuitsOverOnboardingAndLeavesItUnfinished)
{
    root->settings().setHasCompletedOnboarding(false);
    windowState->setShowingOnboarding(true);
    settle();
    auto *sheet = qobject_cast<OnboardingSheet *>(window->openSheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(quitWithCtrlQIn(sheet));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(root->settings().hasCompletedOnboarding());
}

namespace {
// A private runtime folder for the instance sockets of one test.
struct ScopedRuntimeFolder
{
    QTemporaryDir dir;
    ScopedEnvironmentVariable variable{"XDG_RUNTIME_DIR", dir.path().toUtf8()};
};
} // namespace

TEST(SingleInstance, ASecondLaunchHandsOverWaitsForTheOwnerOrSaysItCannotReachIt)
{
    ScopedRuntimeFolder runtime;
    QTemporaryDir data;
    const QString store = data.filePath(QStringLiteral("Lumenrake/Lumenrake.sqlite"));
    auto owner = std::make_unique<InstanceLock>();
    ASSERT_EQ(LumenrakeApp::claimStore(*owner, store, 0), LumenrakeApp::Claim::owner);

    // The owner does not answer: after waiting, the launch gives up and never holds the store.
    InstanceLock later;
    EXPECT_EQ(LumenrakeApp::claimStore(later, store, 300), LumenrakeApp::Claim::unreachable);
    EXPECT_FALSE(later.isHeld());

    const QString socketPath = LumenrakeApp::instanceSocketPath(store);
    {
        // The owner's socket accepts, but the owner is stopped and never answers: the same.
        OwnerSocketOnAThread stopped(socketPath, QByteArray());
        ASSERT_TRUE(stopped.isListening());
        // It gives up after its wait, not never (only a hang reaches this limit).
        const QDeadlineTimer bounded(kHangGuardMs);
        EXPECT_EQ(LumenrakeApp::claimStore(later, store, 300), LumenrakeApp::Claim::unreachable);
        EXPECT_FALSE(bounded.hasExpired());
        EXPECT_FALSE(later.isHeld());
    }
    ::unlink(QFile::encodeName(socketPath).constData());

    {
        // The owner answers: the launch has handed over.
        OwnerSocketOnAThread answering(socketPath, "shown\n");
        ASSERT_TRUE(answering.isListening());
        // The launch waits for the answer, not for a set time: only a hang reaches the limit.
        EXPECT_EQ(LumenrakeApp::claimStore(later, store, kHangGuardMs), LumenrakeApp::Claim::handedOver);
        EXPECT_FALSE(later.isHeld());
        EXPECT_TRUE(answering.received().startsWith("show"));
    }
    ::unlink(QFile::encodeName(socketPath).constData());

    // The owner ends while a launch waits for it: the launch takes the store over. The launch asks
    // whether to stop only once it waits, having found the store held; the owner ends then.
    int asked = 0;
    EXPECT_EQ(LumenrakeApp::claimStore(later, store, kHangGuardMs,
                                       [&owner, &asked] {
                                           ++asked;
                                           owner.reset();
                                           return false;
                                       }),
              LumenrakeApp::Claim::owner);
    EXPECT_GT(asked, 0) << "the launch found the store held";
    EXPECT_TRUE(later.isHeld());
}

TEST(SingleInstance, EachStoreHasItsOwnSocketWhicheverPathLeadsToIt)
{
    ScopedRuntimeFolder runtime;
    QTemporaryDir data;
    QDir().mkpath(data.filePath(QStringLiteral("real")));
    ASSERT_TRUE(QFile::link(data.filePath(QStringLiteral("real")), data.filePath(QStringLiteral("link"))));
    const QString store = data.filePath(QStringLiteral("real/Lumenrake.sqlite"));
    const QString socket = LumenrakeApp::instanceSocketPath(store);
    EXPECT_TRUE(socket.startsWith(runtime.dir.path()));
    EXPECT_EQ(LumenrakeApp::instanceSocketPath(data.filePath(QStringLiteral("link/Lumenrake.sqlite"))), socket);
    EXPECT_NE(LumenrakeApp::instanceSocketPath(data.filePath(QStringLiteral("real/Other.sqlite"))), socket);
    // Short enough for a local socket's address wherever the store lies.
    EXPECT_LT(socket.toUtf8().size(), runtime.dir.path().toUtf8().size() + 40);
}

namespace {

// Counts the paint events that reach a widget or anything inside it.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *watched)
        : m_watched(watched)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = qobject_cast<QWidget *>(object);
            if (widget && (widget == m_watched || m_watched->isAncestorOf(widget)))
                ++count;
        }
        return false;
    }

private:
    QWidget *m_watched;
};

} // namespace

TEST_F(MainWindowTest, TypingIntoQuickAddRedrawsNeitherTheSidebarNorTheInspector)
{
    window->resize(1920, 1000); // room for the sidebar beside the inspector and the whole Today screen
    startDay();
    TaskItem *task = addTask(QStringLiteral("first"), 10, 0);
    root->day().setSelectedTaskID(task->id());
    windowState->setInspectorVisible(true);
    settle();
    auto *sidebar = window->findChild<Sidebar *>();
    auto *inspector = window->findChild<TaskInspectorPanel *>();
    auto *title = window->findChild<QLineEdit *>(QStringLiteral("quickAdd.title"));
    ASSERT_TRUE(sidebar && inspector && title);
    ASSERT_TRUE(sidebar->isVisible());
    ASSERT_TRUE(inspector->isVisible());

    // The focus comes to the field first: leaving a sidebar row repaints that row, typing must not.
    title->setFocus();
    settle();
    PaintCounter sidebarPaints(sidebar);
    PaintCounter inspectorPaints(inspector);
    PaintCounter fieldPaints(title);
    QSignalSpy sidebarRefreshes(sidebar, &Sidebar::refreshed);
    QSignalSpy inspectorRefreshes(inspector, &TaskInspectorPanel::refreshed);
    for (const QChar c : QStringLiteral("abcdefghij")) {
        QTest::keyClicks(title, QString(c));
        settle();
    }
    EXPECT_EQ(windowState->newTaskTitle(), QStringLiteral("abcdefghij"));
    EXPECT_GT(fieldPaints.count, 0); // the counter sees the field that did change
    EXPECT_EQ(sidebarPaints.count, 0);
    EXPECT_EQ(inspectorPaints.count, 0);
    EXPECT_EQ(sidebarRefreshes.count(), 0);
    EXPECT_EQ(inspectorRefreshes.count(), 0);

    // Both still follow what they show.
    root->day().setSelectedTaskID(std::nullopt);
    settle();
    EXPECT_GT(inspectorRefreshes.count(), 0);
    windowState->setSelectedSidebarItem(TodaySidebarItem::backlog);
    settle();
    EXPECT_GT(sidebarRefreshes.count(), 0);
}

namespace {

// Once a popup menu opens, moves down it with the arrow key to the entry `text` and presses Return
// there (or Escape when `text` is empty).
void chooseInNextMenu(const QString &text)
{
    auto *poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->deleteLater();
        poll->stop();
        if (text.isEmpty()) {
            QTest::keyClick(menu, Qt::Key_Escape);
            return;
        }
        for (int i = 0; i < 12 && (!menu->activeAction() || menu->activeAction()->text() != text); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    poll->start();
}

// Counts the mouse's button presses anywhere in the application.
class MousePressCounter : public QObject
{
public:
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            ++presses;
        return false;
    }
};

} // namespace

// A day from the keyboard alone: start the day, go to the list, choose the second task with the
// arrow keys, start it, complete it from the toolbar's key, carry the first to tomorrow from its
// menu and close and open the completed tasks.
TEST_F(MainWindowTest, ADayWalkedThroughWithTheKeyboardAlone)
{
    MousePressCounter mouse;
    qApp->installEventFilter(&mouse);
    TaskItem *first = addTask(QStringLiteral("first"), 10, 0);
    TaskItem *second = addTask(QStringLiteral("second"), 10, 1);
    TaskItem *third = addTask(QStringLiteral("third"), 10, 2);
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    QWidget *list = window->todayPane()->list();

    auto *startDay = window->findChild<QPushButton *>(QStringLiteral("summary.startDay"));
    ASSERT_TRUE(startDay);
    // The day's buttons come before the list in the Tab order, as they are drawn above it.
    ASSERT_TRUE(tabTo(startDay));
    QTest::keyClick(startDay, Qt::Key_Space);
    settle();
    ASSERT_TRUE(root->day().persistedPlan(root->day().now())->dayStartedAt());
    // The buttons that replace the pressed one keep the focus.
    ASSERT_TRUE(QApplication::focusWidget());
    EXPECT_TRUE(QApplication::focusWidget()->objectName().startsWith(QStringLiteral("summary.")));
    ASSERT_TRUE(tabTo(list));
    // Coming into the list chooses no task; Down chooses the first, marked as the focused row.
    settle();
    EXPECT_EQ(root->day().selectedTaskID(), std::nullopt);
    QTest::keyClick(list, Qt::Key_Down);
    settle();
    EXPECT_EQ(root->day().selectedTaskID(), first->id());
    EXPECT_TRUE(window->todayPane()->timelineRow(first->id())->isFocusMarked());

    QTest::keyClick(list, Qt::Key_Down);
    settle();
    EXPECT_EQ(root->day().selectedTaskID(), second->id());
    EXPECT_TRUE(windowState->isInspectorVisible());
    EXPECT_TRUE(window->todayPane()->timelineRow(second->id())->isFocusMarked());
    EXPECT_FALSE(window->todayPane()->timelineRow(first->id())->isFocusMarked());
    QTest::keyClick(list, Qt::Key_Space);
    settle();
    EXPECT_EQ(second->status(), TaskStatus::running);
    tick(61);
    settle();
    QTest::keyClick(list, Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
    settle();
    EXPECT_EQ(second->status(), TaskStatus::completed);
    EXPECT_EQ(root->day().selectedTaskID(), third->id());
    EXPECT_TRUE(window->startStopAction()->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), list);

    QTest::keyClick(list, Qt::Key_Up);
    settle();
    EXPECT_EQ(root->day().selectedTaskID(), first->id());
    // The menu key opens the row's menu (Escape leaves it), Shift+F10 too.
    chooseInNextMenu(QString());
    QTest::keyClick(list, Qt::Key_Menu);
    settle();
    EXPECT_EQ(first->status(), TaskStatus::planned);
    chooseInNextMenu(QStringLiteral("明日へ送る"));
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(first->status(), TaskStatus::carriedOver);
    EXPECT_EQ(window->todayPane()->timelineTaskIDs(), QList<QUuid>{third->id()});
    // The menu gone, the list keeps the window's focus; the offscreen platform hands the activation
    // back at its own pace, so it is asked for again before the next keys.
    EXPECT_EQ(window->focusWidget(), list);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    ASSERT_TRUE(QTest::qWaitFor([list] { return QApplication::focusWidget() == list; }, kHangGuardMs));

    // The completed tasks' header opens and closes with Space and Return.
    QAbstractButton *completed = window->todayPane()->completedSection()->headerButton();
    ASSERT_TRUE(tabTo(completed));
    ASSERT_TRUE(windowState->completedExpanded());
    QTest::keyClick(completed, Qt::Key_Space);
    settle();
    EXPECT_FALSE(windowState->completedExpanded());
    QTest::keyClick(completed, Qt::Key_Return);
    settle();
    EXPECT_TRUE(windowState->completedExpanded());
    // Open, its rows are part of the list's arrow keys.
    QTest::keyClick(list, Qt::Key_End);
    settle();
    EXPECT_EQ(root->day().selectedTaskID(), second->id());

    qApp->removeEventFilter(&mouse);
    EXPECT_EQ(mouse.presses, 0);
}

// Ctrl+Q quits in order from every window the application opens, also from dialogs parented
// below the main window's direct children, from one run in a nested event loop and from Qt's own
// file dialog: what is pending is saved and the application quits.
TEST_F(MainWindowTest, CtrlQQuitsFromEveryDialogWhereverItIsParented)
{
    struct DialogCase
    {
        const char *name;
        // Opens the dialog (possibly running it in a nested loop); the test finds it by name.
        std::function<void(MainWindowTest &)> open;
        const char *dialogName;
    };
    const DialogCase cases[] = {
        {"the feedback form opened from settings",
         [](MainWindowTest &t) {
             t.windowState->setShowingSettings(true);
             t.settle();
             t.window->openSheet()->findChild<QPushButton *>(QStringLiteral("settings.sendFeedback"))->click();
         },
         "feedbackForm"},
        {"the backlog's delete question, run in a loop of its own",
         [](MainWindowTest &t) {
             t.root->modelContext().insert(std::make_unique<BacklogItem>(QStringLiteral("消す候補"), QString(),
                                                                         QString(), 25, std::nullopt, QList<QUuid>{}));
             t.windowState->setSelectedSidebarItem(TodaySidebarItem::backlog);
             t.settle();
             auto *backlog = qobject_cast<BacklogView *>(t.window->destinations()->currentWidget());
             ASSERT_TRUE(backlog);
             backlog->list()->setCurrentItem(t.root->day().backlogItems.records().front()->id());
             QTest::keyClick(backlog->list(), Qt::Key_Delete);
         },
         "backlog.confirmDelete"},
        {"Qt's file dialog over a sheet",
         [](MainWindowTest &t) {
             t.windowState->setShowingSettings(true);
             t.settle();
             auto *files = new QFileDialog(t.window->openSheet());
             files->setObjectName(QStringLiteral("files"));
             files->setOption(QFileDialog::DontUseNativeDialog);
             files->setAttribute(Qt::WA_DeleteOnClose);
             files->open();
         },
         "files"},
        {"a dialog of its own, parented to no window",
         [](MainWindowTest &t) {
             auto *lone = new QDialog;
             lone->setObjectName(QStringLiteral("lone"));
             lone->setAttribute(Qt::WA_DeleteOnClose);
             QObject::connect(t.window.get(), &QObject::destroyed, lone, &QObject::deleteLater);
             lone->show();
         },
         "lone"},
    };
    int run = 0;
    for (const DialogCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (run++ > 0) {
            window.reset();
            windowState->setShowingSettings(false);
            windowState->setSelectedSidebarItem(TodaySidebarItem::today);
            showWindow();
        }
        addTask(QStringLiteral("保存待ち %1").arg(run), 10, run); // the fixture's autosave waits an hour
        const QString dialogName = QString::fromLatin1(c.dialogName);
        bool pressed = false;
        // Once the dialog shows (a nested loop may be running it) and is active, however long that
        // takes, Ctrl+Q is pressed in it.
        auto *poll = new QTimer(window.get());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, dialogName, &pressed] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() != dialogName || !w->isVisible())
                    continue;
                if (!w->isActiveWindow()) {
                    w->activateWindow(); // the next turn looks again
                    return;
                }
                poll->stop();
                QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Q, Qt::ControlModifier);
                pressed = true;
                return;
            }
        });
        bool quitting = false;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window.get(), [&quitting] { quitting = true; });
        QTimer::singleShot(0, window.get(), [this, &c, poll] {
            poll->start();
            c.open(*this);
        });
        QTimer::singleShot(kHangGuardMs, window.get(), [] { QCoreApplication::exit(1); }); // only a hang reaches it
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(quitting);
        EXPECT_FALSE(window->isVisible());
        auto stored = ModelContext::open(storePath());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->records<TaskItem>().size(), size_t(run));
    }
}

// A scroll area whose content takes the focus itself is no Tab stop of its own (an empty stop
// that shows nothing focused): on every destination, with a task and a backlog item to show, and
// on every sheet.
TEST_F(MainWindowTest, NoScrollAreaIsATabStopOfItsOwn)
{
    startDay();
    root->day().setSelectedTaskID(addTask(QStringLiteral("a"), 10, 0)->id());
    root->modelContext().insert(
        std::make_unique<BacklogItem>(QStringLiteral("候補"), QString(), QString(), 25, std::nullopt, QList<QUuid>{}));
    windowState->setInspectorVisible(true);
    const auto expectNoStop = [](QWidget *in, const QString &where) {
        for (const QScrollArea *area : in->findChildren<QScrollArea *>())
            EXPECT_FALSE(area->focusPolicy() & Qt::TabFocus)
                << where.toStdString() << " " << area->objectName().toStdString();
    };
    for (const TodaySidebarItem item : SidebarModel::kItems) {
        windowState->setSelectedSidebarItem(item);
        settle();
        expectNoStop(window.get(), SidebarModel::title(item));
    }
    windowState->setSelectedSidebarItem(TodaySidebarItem::today);
    for (const auto &[name, show] : kEverySheetOfTheWindow) {
        ((*windowState).*show)(true);
        settle();
        ASSERT_TRUE(window->openSheet()) << name;
        expectNoStop(window->openSheet(), QString::fromLatin1(name));
        ((*windowState).*show)(false);
        settle();
    }
}

// The day's change clears the chosen task. Once the new day's planning is cancelled the focus is
// back in Today's list, which chooses no task by taking it: none is chosen until the user picks a
// row, and the keyboard still picks one from there (Down: the first).
TEST_F(MainWindowTest, AfterTheNewDaysPlanningIsCancelledNoTaskIsChosenUntilTheUserPicksOne)
{
    root->settings().setHasCompletedOnboarding(true);
    startDay();
    addTask(QStringLiteral("a"), 10, 0);
    addTask(QStringLiteral("b"), 10, 1);
    root->lifecycle().selectRunningOrFirstActiveTask();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    settle();
    QWidget *list = window->todayPane()->list();
    list->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(root->day().selectedTaskID());

    // Midnight: the two tasks come into the new day, and its planning opens.
    clock.set(tokyoOn(15, 0, 0, 30));
    root->lifecycle().handleTick(clock.current());
    runQueued();
    settle();
    auto *sheet = qobject_cast<PlanningWorkspaceView *>(window->openSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(root->day().selectedTaskID(), std::nullopt);

    auto *cancel = sheet->findChild<QAbstractButton *>(QStringLiteral("planning.cancel"));
    ASSERT_TRUE(cancel);
    cancel->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->openSheet(); }, kHangGuardMs));
    ASSERT_TRUE(QTest::qWaitFor([list] { return QApplication::focusWidget() == list; }, kHangGuardMs));
    settle();
    const QList<QUuid> rows = window->todayPane()->timelineTaskIDs();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(root->day().selectedTaskID(), std::nullopt);
    for (const QUuid &id : rows)
        EXPECT_FALSE(window->todayPane()->timelineRow(id)->isFocusMarked());
    // The list shows its focus itself, around the timeline, while no row carries it.
    auto *ring = window->todayPane()->findChild<QWidget *>(QStringLiteral("today.listFocusRing"));
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisible());

    QTest::keyClick(list, Qt::Key_Down);
    settle();
    EXPECT_EQ(root->day().selectedTaskID(), std::optional<QUuid>(rows.front()));
    EXPECT_TRUE(window->todayPane()->timelineRow(rows.front())->isFocusMarked());
    EXPECT_FALSE(ring->isVisible());
}

// A file chooser that the desktop draws itself leaves Qt's dialog visible but off the screen:
// brought forward over it, the window itself takes the activation, since the off-screen dialog
// cannot.
TEST_F(MainWindowTest, BroughtForwardOverTheDesktopsOwnDialogTheWindowIsActive)
{
    QDialog files(window.get());
    files.setAttribute(Qt::WA_DontShowOnScreen);
    files.open();
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, kHangGuardMs));
    window->bringForward();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    files.close();
}

// Space on the focus bar's "停止" stops an interruption; the focus then goes neither nowhere nor to
// "1分だけ開始", which would start it again: to the banner's question when it interrupted a task,
// else to the list.
TEST_F(MainWindowTest, StoppingAnInterruptionFromTheKeyboardLeavesTheFocusOffItsRestart)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("設計"), 30, 0);
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    auto *stop = window->findChild<QPushButton *>(QStringLiteral("focus.running.button"));
    auto *restart = window->findChild<QPushButton *>(QStringLiteral("focus.next.button"));
    ASSERT_TRUE(stop && restart);

    const auto interruptAndStop = [&](const QString &title) {
        windowState->setNewTaskTitle(title);
        root->interruptions().addInterruptionAndStart();
        settle();
        stop->setFocus();
        QTest::keyClick(stop, Qt::Key_Space);
        settle();
        EXPECT_EQ(taskNamed(title)->status(), TaskStatus::planned);
        EXPECT_NE(QApplication::focusWidget(), restart);
    };
    interruptAndStop(QStringLiteral("来客")); // nothing ran before it
    EXPECT_EQ(QApplication::focusWidget(), window->todayPane()->list());

    root->execution().start(task);
    interruptAndStop(QStringLiteral("電話"));
    EXPECT_EQ(QApplication::focusWidget(),
              window->findChild<QPushButton *>(QStringLiteral("interruptionBanner.resume")));
}

// Deleting the last routine from the keyboard leaves the routine screen without a control: the
// focus goes to its entry in the sidebar, not to whatever control follows in the window's Tab order.
TEST_F(MainWindowTest, DeletingTheLastRoutineByKeyboardPutsTheFocusOnItsSidebarEntry)
{
    auto *routine = root->modelContext().insert(
        std::make_unique<RoutineItem>(QStringLiteral("経費精算"), 15, RecurrenceType::daily, 2));
    windowState->setSelectedSidebarItem(TodaySidebarItem::routines);
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    auto *screen = qobject_cast<RoutineManagerView *>(window->destinations()->currentWidget());
    ASSERT_TRUE(screen);
    QToolButton *trash = screen->row(routine->id())->deleteButton();
    trash->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), trash);
    QTest::keyClick(trash, Qt::Key_Space);
    settle();
    ASSERT_TRUE(screen->showsEmptyState());
    auto *focused = qobject_cast<SidebarNavRow *>(QApplication::focusWidget());
    ASSERT_TRUE(focused) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                         : "nothing");
    EXPECT_EQ(focused->item(), TodaySidebarItem::routines);
}

namespace {

double relativeLuminance(QColor c)
{
    const auto channel = [](float v) { return v <= 0.04045f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

} // namespace

// The focus shows on the controls a keyboard user goes through, filled blue buttons and the chosen
// sidebar row included: a mark all around, at least 3:1 against what it covers. Return on a sidebar
// row opens its destination, as Space does.
TEST_F(MainWindowTest, TheFocusMarkStandsOutAndReturnOpensADestination)
{
    addTask(QStringLiteral("a"), 10, 0);
    settle();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    auto *sidebar = window->findChild<Sidebar *>(QStringLiteral("sidebar"));
    ASSERT_TRUE(sidebar);
    const QList<QWidget *> controls = {
        sidebar->rows()[0], // chosen: white on blue
        sidebar->rows()[1],
        window->findChild<QPushButton *>(QStringLiteral("summary.startDay")), // filled blue
        window->findChild<QPushButton *>(QStringLiteral("summary.reviewPlan")),
        window->findChild<QLineEdit *>(QStringLiteral("quickAdd.title"))->parentWidget(),
        window->todayPane()->completedSection()->headerButton(),
    };
    for (QWidget *control : controls) {
        ASSERT_TRUE(control);
        QWidget *target = control == controls[4] ? window->findChild<QLineEdit *>(QStringLiteral("quickAdd.title"))
                                                 : control;
        // A mark all around: about twice the perimeter at two pixels wide, and at least the perimeter.
        control->clearFocus();
        const QImage before = control->grab().toImage();
        target->setFocus(Qt::TabFocusReason);
        settle();
        const QImage after = control->grab().toImage();
        int count = 0;
        for (int y = 0; y < before.height(); ++y) {
            for (int x = 0; x < before.width(); ++x) {
                const double a = relativeLuminance(before.pixelColor(x, y));
                const double b = relativeLuminance(after.pixelColor(x, y));
                if ((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) >= 3.0)
                    ++count;
            }
        }
        EXPECT_GE(count, 2 * (control->width() + control->height())) << control->objectName().toStdString();
    }

    SidebarNavRow *review = sidebar->rows()[1];
    review->setFocus(Qt::TabFocusReason);
    QTest::keyClick(review, Qt::Key_Return);
    settle();
    EXPECT_EQ(windowState->selectedSidebarItem(), review->item());
}

// The list opens the chosen row's menu for the keyboard's request only: a secondary click on the
// list's empty part below the rows opens nothing.
TEST_F(MainWindowTest, OnlyTheKeyboardOpensTheChosenRowsMenuFromTheList)
{
    startDay();
    root->day().setSelectedTaskID(addTask(QStringLiteral("a"), 10, 0)->id());
    settle();
    QWidget *list = window->todayPane()->list();
    for (const auto reason : {QContextMenuEvent::Mouse, QContextMenuEvent::Keyboard}) {
        bool opened = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&opened] {
            if (QWidget *menu = QApplication::activePopupWidget()) {
                opened = true;
                menu->close();
            }
        });
        poll.start();
        const QPoint below(40, list->height() - 10);
        QContextMenuEvent event(reason, below, list->mapToGlobal(below));
        QApplication::sendEvent(list, &event);
        settle();
        EXPECT_EQ(opened, reason == QContextMenuEvent::Keyboard) << int(reason);
    }
}

// A row's menu opened with the pointer is the menu of the row pointed at, which need not be the one
// the keyboard is on: after Escape the list's keyboard is on that row, by その他 or by a secondary
// click.
TEST_F(MainWindowTest, AMenuOpenedByThePointerLeavesTheKeyboardOnItsRow)
{
    startDay();
    const QUuid first = addTask(QStringLiteral("経費精算"), 10, 0)->id();
    const QUuid second = addTask(QStringLiteral("名刺の発注"), 10, 1)->id();
    settle();
    TodayPane *today = window->todayPane();
    QWidget *list = today->list();
    const QString secondName = QStringLiteral("row.task.") + uuidText(second);
    const struct
    {
        const char *what;
        QString target; // the object name of what the pointer presses
        Qt::MouseButton button;
    } cases[] = {
        {"その他", secondName + QStringLiteral(".more"), Qt::LeftButton},
        {"a secondary click", secondName, Qt::RightButton},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        root->day().setSelectedTaskID(first);
        settle();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
        list->setFocus(Qt::TabFocusReason);
        settle();
        ASSERT_TRUE(today->timelineRow(first)->isFocusMarked());
        auto *target = window->findChild<QWidget *>(c.target);
        ASSERT_TRUE(target && target->isVisible());
        EXPECT_TRUE(escapeMenuOpenedByPointer(target, c.button));
        settle();
        EXPECT_EQ(root->day().selectedTaskID(), second);
        EXPECT_EQ(window->focusWidget(), list);
        // The offscreen platform hands the activation back at its own pace.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
        settle();
        EXPECT_TRUE(today->timelineRow(second)->isFocusMarked());
        EXPECT_FALSE(today->timelineRow(first)->isFocusMarked());
    }
}
