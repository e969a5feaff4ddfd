/*
 * Runs the main window inside the test process over the fixture's root and checks both directions:
 * what changes in the root shows in the widgets, and what is clicked, triggered or typed reaches
 * the root. Changes are coalesced on their way to the widgets, so a test makes its change, calls
 * settle, and then reads the window. The single-instance tests use no window; they work with a
 * store lock and a local socket, and their server receives only while the event loop turns.
 */
#include "app/MotionSystem.h"
#include "app/SidebarModel.h"
#include "app/ui/FeedbackToast.h"
#include "app/ui/LumenrakeApp.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Sidebar.h"
#include "platform/InstanceLock.h"
#include "support/EngineFixture.h"

#include <QAbstractButton>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>

#include <chrono>
#include <thread>

namespace {

// The motion reader and the motion policy are shared by the whole process. SetUp puts its reader
// in place before the window is made, and TearDown resets both, so a test may change them without
// touching the next one.
class MainWindowTest : public EngineFixture
{
public:
    std::unique_ptr<MainWindow> window;

    void SetUp() override
    {
        EngineFixture::SetUp();
        // The window reads the system's setting; these tests want changes applied at once.
        SystemReduceMotion::setReader([] { return true; });
        window = std::make_unique<MainWindow>(*root);
        window->show();
        // A failure here is fatal, and googletest then skips the test body, so no test goes on
        // with a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
    }
    void TearDown() override
    {
        // The window goes first, so none is left to react when the motion settings are put back.
        window.reset();
        SystemReduceMotion::setReader({});
        setCurrentAppMotionPolicy(AppMotionPolicy{});
    }
    // Lets the coalesced change notifications reach the widgets.
    void settle()
    {
        // More than one turn, because handling one event may post another.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(MainWindowTest, TitleSizesAndTheSixDestinations)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Lumenrake"));
    EXPECT_EQ(window->minimumSize(), QSize(1180, 720));
    // Qt holds a widget to its minimum size, so the smaller request leaves the width at 1180 or
    // more.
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
    EXPECT_EQ(root->selectedSidebarItem(), TodaySidebarItem::backlog);
    // Row and page share an index: the fourth row, バックログ, opens page 3.
    EXPECT_EQ(window->destinations()->currentIndex(), 3);
    int highlighted = 0;
    // Each bool counts as 0 or 1, so a sum of 1 also shows that the row for 今日 lost its highlight.
    for (const SidebarNavRow *row : sidebar->rows())
        highlighted += row->isSelected();
    EXPECT_EQ(highlighted, 1);
    EXPECT_TRUE(sidebar->rows()[3]->isSelected());
    // Away from Today no task command exists.
    for (QAction *a : {window->startStopAction(), window->completeAction(), window->moveUpAction(), window->moveDownAction()})
        EXPECT_FALSE(a->isVisible());

    // Raw values are matched with their case: "backlog" is a destination, while "Backlog" gives no
    // value.
    EXPECT_EQ(SidebarModel::fromRawValue(QStringLiteral("backlog")), TodaySidebarItem::backlog);
    EXPECT_FALSE(SidebarModel::fromRawValue(QStringLiteral("Backlog")));
}

TEST_F(MainWindowTest, TheSidebarAndTheInspectorColumnFollowTheRoot)
{
    EXPECT_FALSE(window->inspectorColumn()->isVisible());
    root->setInspectorVisible(true);
    settle();
    ASSERT_TRUE(window->inspectorColumn()->isVisible());
    EXPECT_EQ(window->inspectorColumn()->width(), 321); // a hairline and the 320-wide panel
    root->setInspectorVisible(false);
    settle();
    EXPECT_FALSE(window->inspectorColumn()->isVisible());

    // The tooltip names what the next trigger will do, so it turns from closing to opening once
    // the column is hidden.
    EXPECT_EQ(window->sidebarAction()->toolTip(), QStringLiteral("サイドバーを閉じる"));
    window->sidebarAction()->trigger();
    settle();
    EXPECT_FALSE(window->sidebarColumn()->isVisible());
    EXPECT_EQ(window->sidebarAction()->toolTip(), QStringLiteral("サイドバーを開く"));
}

TEST_F(MainWindowTest, ASaveFailureShowsTheAlertWithTheExactText)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("t"), 10, 0);
    // From here on each save fails with this text. The alert puts the sentence of the failed
    // operation first and this text on the next line, so start and stop differ only in the first
    // line.
    failSaves(QStringLiteral("disk I/O error"));
    root->start(task);
    settle();
    ASSERT_TRUE(window->alert());
    EXPECT_EQ(window->alert()->windowTitle(), QStringLiteral("保存できませんでした"));
    EXPECT_EQ(window->alert()->text(), QStringLiteral("開始記録を保存できませんでした。\ndisk I/O error"));
    // A newer error replaces the text of the alert on screen.
    root->stop(task);
    settle();
    EXPECT_EQ(window->alert()->text(), QStringLiteral("停止記録を保存できませんでした。\ndisk I/O error"));
    auto *close = window->alert()->findChild<QPushButton *>(QStringLiteral("alert.close"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("閉じる"));
    close->click();
    settle();
    // The close button clears the message in the root as well, not just the box on screen.
    EXPECT_FALSE(root->persistenceErrorMessage());
}

TEST_F(MainWindowTest, TheToastShowsTheNewestMessageUntilItsOwnClear)
{
    // Takes the place of real timers: work given to the scheduler is only stored here with its
    // delay, so the test decides when each clear runs and never waits.
    std::vector<std::pair<int, std::function<void()>>> delayed;
    root->setScheduler([&delayed](int ms, std::function<void()> work) { delayed.emplace_back(ms, std::move(work)); });
    auto *toast = window->findChild<FeedbackToast *>(QStringLiteral("feedbackToast"));
    ASSERT_TRUE(toast);
    EXPECT_FALSE(toast->isVisible());
    root->showFeedback(QStringLiteral("今日を始めました"));
    settle();
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->text(), QStringLiteral("今日を始めました"));
    root->showFeedback(QStringLiteral("今日の記録を保存しました"));
    settle();
    EXPECT_EQ(toast->text(), QStringLiteral("今日の記録を保存しました"));
    // Each message schedules a clear of its own and the older one is not cancelled. A clear must
    // therefore act only while its own message is still showing, which running the two in order
    // checks.
    ASSERT_EQ(delayed.size(), 2u);
    EXPECT_EQ(delayed[0].first, 2400);
    delayed[0].second(); // the older message's clear leaves the newer one
    settle();
    EXPECT_EQ(root->feedbackMessage(), QStringLiteral("今日の記録を保存しました"));
    EXPECT_TRUE(toast->isVisible());
    delayed[1].second();
    settle();
    EXPECT_FALSE(root->feedbackMessage());
    EXPECT_FALSE(toast->isVisible());
}

TEST_F(MainWindowTest, ToolbarCommandsFollowTheSelectedTask)
{
    const auto actions = {window->startStopAction(), window->completeAction(), window->moveUpAction(),
                          window->moveDownAction()};
    // With no task selected the commands on Today are visible but disabled; a command that does
    // not apply to the selected kind of task is hidden instead, as the calendar task shows at the
    // end.
    for (QAction *a : actions) {
        EXPECT_TRUE(a->isVisible());
        EXPECT_FALSE(a->isEnabled());
    }
    EXPECT_EQ(window->startStopAction()->text(), QStringLiteral("開始"));
    EXPECT_EQ(window->startStopAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(window->completeAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Return));
    EXPECT_EQ(window->moveUpAction()->shortcut(), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_Up));
    EXPECT_EQ(window->moveDownAction()->shortcut(), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_Down));
    EXPECT_EQ(window->moveUpAction()->toolTip(), QStringLiteral("実行順を上へ（⌥⌘↑）"));

    startDay();
    TaskItem *first = addTask(QStringLiteral("first"), 10, 0);
    addTask(QStringLiteral("second"), 10, 1);
    root->setSelectedTaskID(first->id());
    settle();
    // The selected task is first of two and has not been started: it can start and move down, but
    // there is no place above it and nothing to complete yet.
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
    // Read from the root directly, so no settle is needed between the trigger and this check.
    EXPECT_EQ(titles(root->activeTasks()), (QStringList{"second", "first"}));

    // A calendar task keeps only the order commands.
    TaskItem *calendar = addTask(QStringLiteral("予定"), 30, 5, {}, TaskSource::calendar);
    // Needed before the checks below, since the commands follow the selected task and adding one
    // does not select it here.
    root->setSelectedTaskID(calendar->id());
    settle();
    EXPECT_FALSE(window->startStopAction()->isVisible());
    EXPECT_FALSE(window->completeAction()->isVisible());
    EXPECT_TRUE(window->moveUpAction()->isVisible());
}

TEST_F(MainWindowTest, SheetsOpenFromTheirFlagsAndClearThemWhenClosed)
{
    // The flag in the root and the sheet drive each other: setting the flag opens the sheet, and
    // closing the sheet by its button clears the flag.
    root->setShowingSettings(true);
    settle();
    ASSERT_TRUE(window->openSheet());
    EXPECT_EQ(window->openSheet()->size(), QSize(640, 720));
    EXPECT_TRUE(window->openSheet()->isVisible());
    window->openSheet()->findChild<QAbstractButton *>(QStringLiteral("sheet.close"))->click();
    settle();
    EXPECT_FALSE(root->showingSettings());

    root->setShowingPlan(true);
    settle();
    ASSERT_TRUE(window->openSheet());
    // Escape must leave both the sheet and its flag alone, so this sheet goes away only when the
    // flag is cleared below.
    QTest::keyClick(window->openSheet(), Qt::Key_Escape); // the planning sheet ignores Escape
    settle();
    EXPECT_TRUE(root->showingPlan());
    root->setShowingPlan(false); // closed by its own operations
    settle();
    EXPECT_FALSE(window->openSheet());
}

TEST(SingleInstance, ASecondLaunchReachesTheFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("instance.socket"));
    // Nothing listens at this path yet, so the call has to report that it reached no one.
    EXPECT_FALSE(LumenrakeApp::signalRunningInstance(path, 200));
    QLocalServer server;
    ASSERT_TRUE(server.listen(path));
    QByteArray received;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        // The socket stays a child of the server and is deleted with it. The inner lambda copies
        // the pointer, because this local is gone by the time data arrives.
        QLocalSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] { received += socket->readAll(); });
    });
    bool answered = false;
    // The answer needs the server's event loop, so connect from a nested turn.
    QTimer::singleShot(0, [&] { answered = LumenrakeApp::signalRunningInstance(path, 2000); });
    // The macro turns the event loop while it waits, and that is what fires the timer above; until
    // here no call has been made.
    QTRY_VERIFY_WITH_TIMEOUT(answered, 3000);
    // The bytes may arrive after the sender has returned, so they are waited for separately, and
    // only the start of the message is checked.
    QTRY_VERIFY_WITH_TIMEOUT(received.startsWith("show"), 3000);
}

TEST_F(MainWindowTest, AShortcutActsOnlyWhereItsCommandExists)
{
    startDay();
    TaskItem *task = addTask(QStringLiteral("t"), 10, 0);
    root->setSelectedTaskID(task->id());
    settle();
    // Qt delivers a window's shortcuts only while that window is active, so being shown is not
    // enough here.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(task->status(), TaskStatus::running);
    // On another destination the command is gone, and so is its shortcut.
    root->setSelectedSidebarItem(TodaySidebarItem::backlog);
    settle();
    // The same keys would stop the task if the command were still there, so a status that stays
    // running shows that the press did nothing.
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(task->status(), TaskStatus::running);
}

TEST_F(MainWindowTest, TheInspectorSlidesInWhenMotionIsNotReduced)
{
    // Undoes the fixture's choice of no motion. Both settings are changed before the inspector is
    // asked for, so that its opening already runs as a slide.
    SystemReduceMotion::setReader([] { return false; });
    setCurrentAppMotionPolicy(AppMotionPolicy{false});
    root->setInspectorVisible(true);
    settle();
    EXPECT_TRUE(window->inspectorColumn()->isVisible());
    // The column is visible from the start of the slide and grows through its maximum width, so a
    // value below 321 means it has not finished.
    EXPECT_LT(window->inspectorColumn()->maximumWidth(), 321); // still on its way
    QTRY_COMPARE_WITH_TIMEOUT(window->inspectorColumn()->width(), 321, 2000);
    root->setInspectorVisible(false);
    settle();
    // The column is hidden only at the end of the slide out, so this waits instead of checking
    // right after settle.
    QTRY_VERIFY_WITH_TIMEOUT(!window->inspectorColumn()->isVisible(), 2000);
}

TEST_F(MainWindowTest, ClosingWithChangesThatCannotBeSavedAsksBeforeDroppingThem)
{
    // The new task is the pending change that makes closing try to save, and the save then fails
    // with the text given below.
    addTask(QStringLiteral("未保存"), 10, 0);
    failSaves(QStringLiteral("database or disk is full"));
    // Runs one round: tries to close, expects a refusal with the question on screen, checks its
    // text and presses the named button. It needs a window that is still open and has changes that
    // cannot be saved.
    auto answer = [&](const char *button) {
        // close returns at once with false and leaves the question open; it does not wait for the
        // answer, which is why the test can press the button itself.
        EXPECT_FALSE(window->close());
        settle();
        QMessageBox *question = window->quitQuestion();
        EXPECT_TRUE(question);
        // A failed EXPECT goes on, so this return keeps a missing question from being used below.
        // It leaves only the lambda, and so does the ASSERT further down.
        if (!question)
            return;
        EXPECT_EQ(question->windowTitle(), QStringLiteral("保存できませんでした"));
        EXPECT_TRUE(question->text().startsWith(
            QStringLiteral("変更内容を保存できませんでした。\ndatabase or disk is full")));
        EXPECT_TRUE(question->text().contains(QStringLiteral("失われます")));
        auto *choice = question->findChild<QPushButton *>(QString::fromLatin1(button));
        ASSERT_TRUE(choice);
        EXPECT_FALSE(choice->text().isEmpty());
        choice->click();
        settle();
    };

    // Keep working: the window stays and so do the changes.
    answer("alert.keepWorking");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(root->modelContext().hasChanges());

    // Trying again while the disk is still full asks again; once there is room it saves and closes.
    answer("alert.retrySave");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->quitQuestion());
    // Lifts the fault while the second question is still open. The button is pressed directly this
    // time because answer would first try to close the window again and expect a refusal.
    root->modelContext().setFaults({});
    window->quitQuestion()->findChild<QPushButton *>(QStringLiteral("alert.retrySave"))->click();
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(root->modelContext().hasChanges());
}

TEST_F(MainWindowTest, ClosingWithoutSavingIsTheUsersChoice)
{
    addTask(QStringLiteral("捨てる"), 10, 0);
    failSaves(QStringLiteral("disk I/O error"));
    EXPECT_FALSE(window->close());
    settle();
    ASSERT_TRUE(window->quitQuestion());
    window->quitQuestion()->findChild<QPushButton *>(QStringLiteral("alert.discardChanges"))->click();
    settle();
    EXPECT_FALSE(window->isVisible());
    // Closing without saving neither writes the changes nor takes them back: they are still
    // pending in the context.
    EXPECT_TRUE(root->modelContext().hasChanges());

    // With nothing pending the window simply closes.
    window->show();
    // The dropped change is still pending, so it has to be saved first; otherwise the close below
    // would ask again.
    root->modelContext().setFaults({});
    ASSERT_TRUE(root->saveChanges(QStringLiteral("t")));
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->quitQuestion());
}

namespace {
// A private runtime folder for the instance sockets of one test.
struct ScopedRuntimeFolder
{
    QTemporaryDir dir;
    // Member initialisers run before the constructor body, so this reads the old value before the
    // body replaces it.
    QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    ScopedRuntimeFolder() { qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8()); }
    ~ScopedRuntimeFolder() { qputenv("XDG_RUNTIME_DIR", previous); }
};
} // namespace

TEST(SingleInstance, ASecondLaunchHandsOverWaitsForTheOwnerOrSaysItCannotReachIt)
{
    ScopedRuntimeFolder runtime;
    QTemporaryDir data;
    const QString store = data.filePath(QStringLiteral("Lumenrake/Lumenrake.sqlite"));
    // Held by pointer so that the thread below can end the ownership by destroying the lock.
    auto owner = std::make_unique<InstanceLock>();
    // No waiting time is needed for a store that nobody holds.
    ASSERT_EQ(LumenrakeApp::claimStore(*owner, store, 0), LumenrakeApp::Claim::owner);

    // The owner does not answer: after waiting, the launch gives up and never holds the store.
    InstanceLock later;
    EXPECT_EQ(LumenrakeApp::claimStore(later, store, 300), LumenrakeApp::Claim::unreachable);
    EXPECT_FALSE(later.isHeld());

    // The owner listens: the launch asks it to show its window.
    QLocalServer server;
    // The path is worked out from the store, so a second launch finds the owner knowing only which
    // store it wants.
    ASSERT_TRUE(server.listen(LumenrakeApp::instanceSocketPath(store)));
    QByteArray received;
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        QLocalSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QLocalSocket::readyRead, [&, socket] { received += socket->readAll(); });
    });
    EXPECT_EQ(LumenrakeApp::claimStore(later, store, 2000), LumenrakeApp::Claim::handedOver);
    EXPECT_FALSE(later.isHeld());
    QTRY_VERIFY_WITH_TIMEOUT(received.startsWith("show"), 3000);
    // With the server closed nobody can answer, so the next claim can succeed only by getting the
    // lock.
    server.close();

    // The owner ends while a launch waits for it: the launch takes the store over.
    std::thread ending([&owner] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        owner.reset();
    });
    // The lock is let go after about 200 ms, well within the 10000 ms allowed. The claim must
    // therefore keep trying while it waits; a single try at the start would find the store still
    // held.
    EXPECT_EQ(LumenrakeApp::claimStore(later, store, 10000), LumenrakeApp::Claim::owner);
    // The thread uses the local owner by reference, and destroying a thread that was not joined
    // ends the process.
    ending.join();
    EXPECT_TRUE(later.isHeld());
}

TEST(SingleInstance, EachStoreHasItsOwnSocketWhicheverPathLeadsToIt)
{
    ScopedRuntimeFolder runtime;
    QTemporaryDir data;
    QDir().mkpath(data.filePath(QStringLiteral("real")));
    // Makes a second way into the same folder, so one store can be named by two different paths.
    ASSERT_TRUE(QFile::link(data.filePath(QStringLiteral("real")), data.filePath(QStringLiteral("link"))));
    const QString store = data.filePath(QStringLiteral("real/Lumenrake.sqlite"));
    const QString socket = LumenrakeApp::instanceSocketPath(store);
    EXPECT_TRUE(socket.startsWith(runtime.dir.path()));
    // The link is resolved before the socket is named, so both paths lead to one instance. The
    // store file itself is never created here, so this must also work before the first launch has
    // made it.
    EXPECT_EQ(LumenrakeApp::instanceSocketPath(data.filePath(QStringLiteral("link/Lumenrake.sqlite"))), socket);
    EXPECT_NE(LumenrakeApp::instanceSocketPath(data.filePath(QStringLiteral("real/Other.sqlite"))), socket);
    // Short enough for a local socket's address wherever the store lies.
    EXPECT_LT(socket.toUtf8().size(), runtime.dir.path().toUtf8().size() + 40);
}
