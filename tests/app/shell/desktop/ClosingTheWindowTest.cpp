#include "app/shell/AppRoot.h"
#include "app/shell/SidebarModel.h"
#include "app/shell/ui/LumenrakeApp.h"
#include "app/shell/ui/MainWindow.h"
#include "integration/ui/CompactExecutionPanelWindow.h"
#include "integration/ui/DesktopIntegration.h"
#include "kit/WindowState.h"
#include "model/Clock.h"
#include "model/ModelContext.h"
#include "model/UserCalendar.h"
#include "support/TokyoDay.h"
#include "support/TrayHost.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <unistd.h>

// Closing the main window with a tray on the desktop leaves Lumenrake running (the day's tick, the
// tray item, the floating panel), and the tray, a second launch or the tray's going brings the
// window back; without a tray closing quits. Each case runs the application object itself, as
// main() does, on the case's own X server and session bus, over a store prepared before launch.
namespace {

constexpr int kWaitMs = 60000;

const QString kFirstTitle = QStringLiteral("企画書の下書き");
const QString kSecondTitle = QStringLiteral("メール返信");

// One number read from the store with a connection of its own; -1 when it cannot be read.
qint64 countInStore(const QByteArray &sql)
{
    qint64 count = -1;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(ModelContext::defaultStorePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            count = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return count;
}

QByteArray storedId(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

// The close the window manager sends when the user clicks the window's close button: the
// WM_DELETE_WINDOW protocol message, through the X server.
void closeAsTheWindowManagerDoes(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    xcb_connection_t *connection = x11->connection();
    const auto atom = [connection](const char *name) {
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // An empty mask delivers the event to the client that made the window: Lumenrake.
    xcb_send_event(connection, 0, event.window, 0, reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

class ClosingTheWindowTest : public ::testing::Test
{
public:
    ScopedUserCalendar calendar{kTokyo, 2};
    FixedClock clock{tokyoAt(10)};
    QTemporaryDir home;
    QByteArray previousData = qgetenv("XDG_DATA_HOME");
    QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    QByteArray previousRuntime = qgetenv("XDG_RUNTIME_DIR");
    QThread watcherThread;
    TestStatusNotifierWatcher *watcher = nullptr;
    QUuid firstTask;
    QUuid secondTask;

    // The application's data, settings and sockets in a home of the case's own, with a day already
    // planned and started (so no sheet comes up at launch) and two tasks.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

        const QString store = ModelContext::defaultStorePath();
        QDir().mkpath(QFileInfo(store).path());
        StoreOpenError error;
        auto context = ModelContext::open(store, &error, StoreLoading::everything);
        ASSERT_TRUE(context) << error.message().toStdString();
        WindowState state([](std::function<void()>, int) {});
        AppRoot root(std::move(context), std::make_unique<AppSettings>(), state);
        root.settings().setHasCompletedOnboarding(true);
        root.lifecycle().ensureTodayPlan();
        DayPlan *plan = root.day().persistedPlan(root.day().now());
        ASSERT_TRUE(plan);
        plan->setPlannedAt(clock.current());
        plan->setDayStartedAt(clock.current());
        firstTask = root.modelContext()
                        .insert(std::make_unique<TaskItem>(kFirstTitle, 25, root.day().now(), TaskSource::planned, 0))
                        ->id();
        secondTask = root.modelContext()
                         .insert(std::make_unique<TaskItem>(kSecondTitle, 30, root.day().now(), TaskSource::planned, 1))
                         ->id();
        QString saveError;
        ASSERT_TRUE(root.modelContext().save(&saveError)) << saveError.toStdString();
    }

    void TearDown() override
    {
        if (watcher) {
            watcher->deleteLater();
            watcherThread.quit();
            watcherThread.wait();
        }
        qputenv("XDG_DATA_HOME", previousData);
        qputenv("XDG_CONFIG_HOME", previousConfig);
        qputenv("XDG_RUNTIME_DIR", previousRuntime);
    }

    // A tray on the desktop: the watcher with its host, before launch.
    void startTray()
    {
        watcherThread.start();
        watcher = new TestStatusNotifierWatcher;
        ASSERT_TRUE(registerTestWatcher(watcher, &watcherThread, QStringLiteral("closing-watcher")));
    }
    void stopTray() { unregisterTestWatcher(watcher, QStringLiteral("closing-watcher")); }
    void restartTray()
    {
        QMetaObject::invokeMethod(
            watcher,
            [] {
                QDBusConnection bus(QStringLiteral("closing-watcher"));
                bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            },
            Qt::BlockingQueuedConnection);
    }

    // Runs the application; `body` runs inside its event loop once its window shows. The case
    // decides how the application ends; should it still run a minute after the body (a failed
    // step), it is quit, and `forcedToQuit` says so. Returns run()'s exit code.
    int runApplication(const std::function<void(LumenrakeApp &)> &body)
    {
        LumenrakeApp app;
        bool started = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (started || !app.window() || !app.window()->isVisible())
                return;
            started = true;
            poll.stop();
            body(app);
            QTimer::singleShot(kWaitMs, &poll, [this] {
                forcedToQuit = true;
                QCoreApplication::quit();
            });
        });
        poll.start(10);
        const int code = app.run();
        EXPECT_TRUE(started);
        return code;
    }
    bool forcedToQuit = false;

    static TaskItem *task(LumenrakeApp &app, const QUuid &id)
    {
        for (TaskItem *t : app.root()->day().todayTasks())
            if (t->id() == id)
                return t;
        return nullptr;
    }
    // Starts the first task and lets the status surfaces follow, as the tick does.
    TaskItem *startFirstTask(LumenrakeApp &app)
    {
        TaskItem *running = task(app, firstTask);
        if (!running)
            return nullptr;
        app.root()->execution().start(running);
        app.root()->lifecycle().handleTick(Clock::now());
        return running->isRunning() ? running : nullptr;
    }
    static CompactExecutionPanelWindow *panel(LumenrakeApp &app)
    {
        return dynamic_cast<CompactExecutionPanelWindow *>(app.desktop()->compactPanel().surface());
    }
    ::testing::AssertionResult trayItemRegistered(LumenrakeApp &app)
    {
        if (!QTest::qWaitFor(
                [&] { return app.desktop()->trayItem() && !watcher->registeredStatusNotifierItems().isEmpty(); },
                kWaitMs))
            return ::testing::AssertionFailure() << "no tray item registered";
        return ::testing::AssertionSuccess();
    }
    // The window back as a new one opens: shown, active, on Today, with the focus on a control a
    // screen reader can name.
    static ::testing::AssertionResult backInFront(LumenrakeApp &app)
    {
        MainWindow *window = app.window();
        if (!QTest::qWaitFor([window] { return window->isVisible() && !window->isClosedToBackground(); }, kWaitMs))
            return ::testing::AssertionFailure() << "the window is not back";
        if (!QTest::qWaitForWindowActive(window, kWaitMs))
            return ::testing::AssertionFailure() << "the window is not active";
        if (app.windowState()->selectedSidebarItem() != TodaySidebarItem::today
            || window->destinations()->currentIndex() != int(TodaySidebarItem::today))
            return ::testing::AssertionFailure() << "not on Today";
        if (!QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, kWaitMs))
            return ::testing::AssertionFailure()
                << "nothing has the focus; active window: "
                << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                << ", focus window: "
                << (QGuiApplication::focusWindow() ? qPrintable(QGuiApplication::focusWindow()->objectName()) : "none")
                << ", window's focus child: "
                << (window->focusWidget() ? window->focusWidget()->metaObject()->className() : "none");
        const QWidget *focused = QApplication::focusWidget();
        if (focused->window() != window || focused->accessibleName().isEmpty())
            return ::testing::AssertionFailure()
                << "the focus is on an unnamed control: " << focused->metaObject()->className();
        return ::testing::AssertionSuccess();
    }
};

} // namespace

// The window manager's close with a task running: the window goes, the day goes on (the tray's
// texts follow the tick, the floating panel shows), and "Lumenrakeを表示" brings the window back
// on Today with the screens as a new window starts them.
TEST_F(ClosingTheWindowTest, WithATrayClosingLeavesTheDayRunningUntilTheTrayShowsTheWindow)
{
    startTray();
    const int code = runApplication([this](LumenrakeApp &app) {
        ASSERT_TRUE(trayItemRegistered(app));
        TaskItem *running = startFirstTask(app);
        ASSERT_TRUE(running && running->isRunning());
        // The user was elsewhere: the backlog, the inspector open on a task.
        app.root()->day().setSelectedTaskID(secondTask);
        app.windowState()->setInspectorVisible(true);
        app.windowState()->setSelectedSidebarItem(TodaySidebarItem::backlog);
        MainWindow *window = app.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));

        closeAsTheWindowManagerDoes(window);
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kWaitMs));
        EXPECT_TRUE(window->isClosedToBackground());
        // Written at the close, not at the autosave's turn.
        EXPECT_EQ(countInStore("SELECT count(*) FROM TimeEntry WHERE endedAt IS NULL AND taskId = '"
                               + storedId(firstTask) + "'"),
                  1);

        // The floating panel shows: Lumenrake is no longer the active application.
        ASSERT_TRUE(QTest::qWaitFor([&app] { return panel(app) && panel(app)->isVisible(); }, kWaitMs));

        // The tray item stays, and the window's own tick keeps its texts moving.
        TrayItemReader tray(watcher->registeredStatusNotifierItems().constLast());
        const QStringList menu = tray.menuLines();
        EXPECT_EQ(menu.value(0), QStringLiteral("実行中: ") + kFirstTitle + QStringLiteral(" (disabled)"));
        EXPECT_TRUE(menu.contains(QStringLiteral("Lumenrakeを表示")));
        EXPECT_EQ(menu.constLast(), QStringLiteral("Lumenrakeを終了"));
        clock.advanceSeconds(125);
        EXPECT_TRUE(QTest::qWaitFor([&tray] { return tray.toolTip().value(0).endsWith(u"\n02:05"); }, kWaitMs))
            << tray.toolTip().value(0).toStdString();

        tray.click(QStringLiteral("Lumenrakeを表示"));
        ASSERT_TRUE(backInFront(app));
        EXPECT_FALSE(app.windowState()->isInspectorVisible());
        // Chosen as at launch: the running task.
        EXPECT_EQ(app.root()->day().selectedTaskID(), std::optional<QUuid>(firstTask));
        // Lumenrake is in front again: the panel goes.
        EXPECT_TRUE(QTest::qWaitFor([&app] { return !panel(app)->isVisible(); }, kWaitMs));
        EXPECT_TRUE(running->isRunning());

        window->quitApplication();
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(forcedToQuit);
}

// Without a tray nothing could bring the window back, so closing it (here with Ctrl+W) quits,
// writing what the autosave had not yet written.
TEST_F(ClosingTheWindowTest, WithoutATrayClosingQuitsWithEverythingSaved)
{
    QUuid added;
    const int code = runApplication([this, &added](LumenrakeApp &app) {
        // Only the quit can write what follows.
        app.root()->modelContext().setAutosaveDelay(60 * 60 * 1000);
        ASSERT_TRUE(startFirstTask(app));
        added = app.root()
                    ->modelContext()
                    .insert(std::make_unique<TaskItem>(QStringLiteral("閉じる直前"), 10, app.root()->day().now(),
                                                       TaskSource::planned, 2))
                    ->id();
        app.window()->activateWindow(); // no window manager does it here
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.window(), kWaitMs));
        QTest::keyClick(app.window(), Qt::Key_W, Qt::ControlModifier);
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(forcedToQuit);
    EXPECT_EQ(countInStore("SELECT count(*) FROM TaskItem WHERE id = '" + storedId(added) + "'"), 1);
    EXPECT_EQ(countInStore("SELECT count(*) FROM TimeEntry WHERE taskId = '" + storedId(firstTask) + "'"), 1);
}

// Ctrl+W hides the window; a second launch brings it back in front, with the focus on a named
// control. A tray that goes while the window is away brings it back at once; with no tray left,
// closing quits, and a tray that comes back makes the next close hide again.
TEST_F(ClosingTheWindowTest, TheWindowComesBackForASecondLaunchAndWhenTheTrayGoes)
{
    startTray();
    const int code = runApplication([this](LumenrakeApp &app) {
        ASSERT_TRUE(trayItemRegistered(app));
        MainWindow *window = app.window();
        window->activateWindow(); // no window manager does it here
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, kWaitMs));
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kWaitMs));

        // A second launch asks the running one to show its window, and ends on its answer.
        bool answered = false;
        std::thread later([&answered] {
            answered = LumenrakeApp::signalRunningInstance(
                LumenrakeApp::instanceSocketPath(ModelContext::defaultStorePath()), 5000, kWaitMs);
        });
        const ::testing::AssertionResult back = backInFront(app);
        later.join();
        ASSERT_TRUE(back) << back.message();
        EXPECT_TRUE(answered);

        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kWaitMs));
        stopTray();
        ASSERT_TRUE(backInFront(app));
        EXPECT_EQ(app.desktop()->trayItem(), nullptr);

        restartTray();
        ASSERT_TRUE(QTest::qWaitFor([&app] { return app.desktop()->trayItem() != nullptr; }, kWaitMs));
        closeAsTheWindowManagerDoes(window);
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kWaitMs));
        EXPECT_TRUE(window->isClosedToBackground());
        stopTray();
        ASSERT_TRUE(backInFront(app));

        // No tray any more: this close is the last.
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(forcedToQuit);
}

// A sheet holds work of the user's: with one open the window does not close, and a sheet that
// comes due while the window is closed waits for the window rather than showing alone.
TEST_F(ClosingTheWindowTest, SheetsKeepTheWindowOpenAndWaitForIt)
{
    startTray();
    const int code = runApplication([this](LumenrakeApp &app) {
        ASSERT_TRUE(trayItemRegistered(app));
        MainWindow *window = app.window();
        app.windowState()->setShowingSettings(true);
        ASSERT_TRUE(
            QTest::qWaitFor([window] { return window->openSheet() && window->openSheet()->isVisible(); }, kWaitMs));
        QDialog *sheet = window->openSheet();
        EXPECT_FALSE(window->close());
        closeAsTheWindowManagerDoes(window);
        QTest::qWait(300); // to show that nothing closes
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isClosedToBackground());
        EXPECT_EQ(window->openSheet(), sheet);
        EXPECT_TRUE(sheet->isVisible());

        app.windowState()->setShowingSettings(false);
        ASSERT_TRUE(QTest::qWaitFor([window] { return window->openSheet() == nullptr; }, kWaitMs));
        // Closing to the tray leaves the window to come back: Qt counts the close as refused.
        EXPECT_FALSE(window->close());
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kWaitMs));
        app.windowState()->setShowingSettings(true);
        QTest::qWait(300); // to show that no sheet opens by itself
        EXPECT_EQ(window->openSheet(), nullptr);

        TrayItemReader(watcher->registeredStatusNotifierItems().constLast()).activate();
        ASSERT_TRUE(QTest::qWaitFor([window] { return window->isVisible(); }, kWaitMs));
        EXPECT_TRUE(
            QTest::qWaitFor([window] { return window->openSheet() && window->openSheet()->isVisible(); }, kWaitMs));
        app.windowState()->setShowingSettings(false);
        window->quitApplication();
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(forcedToQuit);
}

// While the window is closed, the tray's "Lumenrakeを終了" and the session's SIGTERM at logout end
// Lumenrake as Ctrl+Q does: what was pending is written and the store is whole.
class QuittingWhileClosedTest : public ClosingTheWindowTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(QuittingWhileClosedTest, EndsInOrderWithTheStoreWhole)
{
    const QString way = QString::fromLatin1(GetParam());
    startTray();
    QUuid added;
    const int code = runApplication([this, &added, way](LumenrakeApp &app) {
        ASSERT_TRUE(trayItemRegistered(app));
        ASSERT_TRUE(startFirstTask(app));
        MainWindow *window = app.window();
        closeAsTheWindowManagerDoes(window);
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kWaitMs));
        // Made while the window is away; only the quit can write it.
        app.root()->modelContext().setAutosaveDelay(60 * 60 * 1000);
        added = app.root()
                    ->modelContext()
                    .insert(std::make_unique<TaskItem>(QStringLiteral("隠れている間"), 10, app.root()->day().now(),
                                                       TaskSource::planned, 2))
                    ->id();
        if (way == u"tray")
            TrayItemReader(watcher->registeredStatusNotifierItems().constLast())
                .click(QStringLiteral("Lumenrakeを終了"));
        else
            ::kill(::getpid(), SIGTERM);
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(forcedToQuit);
    EXPECT_EQ(countInStore("SELECT count(*) FROM TaskItem WHERE id = '" + storedId(added) + "'"), 1);
    EXPECT_EQ(countInStore("SELECT count(*) FROM TimeEntry WHERE taskId = '" + storedId(firstTask) + "'"), 1);
    EXPECT_EQ(countInStore("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuittingWhileClosedTest, ::testing::Values("tray", "sigterm"));
