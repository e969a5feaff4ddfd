#include "app/shell/AppRoot.h"
#include "app/shell/SidebarModel.h"
#include "app/shell/ui/LumenrakeApp.h"
#include "app/shell/ui/MainWindow.h"
#include "app/today/ui/TodayPane.h"
#include "integration/ui/CompactExecutionPanelWindow.h"
#include "integration/ui/DesktopIntegration.h"
#include "kit/WindowState.h"
#include "model/Clock.h"
#include "model/ModelContext.h"
#include "model/UserCalendar.h"
#include "planning/PlanningSession.h"
#include "support/PrivateDesktop.h"
#include "support/ScopedProcessState.h"
#include "support/TokyoDay.h"
#include "support/TrayHost.h"
#include "support/Waits.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ArchiveImportFlow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

#include <unistd.h>

// Closing the main window with a tray on the desktop leaves Lumenrake running (the day's tick, the
// tray item, the floating panel), and the tray, a second launch or the tray's going brings the
// window back; without a tray closing quits. Each case runs the application object itself, as
// main() does, on the case's own X server and session bus, over a store prepared before launch.
namespace {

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

xcb_connection_t *xConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The close the window manager sends when the user clicks the window's close button: the
// WM_DELETE_WINDOW protocol message, through the X server.
void closeAsTheWindowManagerDoes(QWidget *window)
{
    xcb_connection_t *connection = xConnection();
    ASSERT_TRUE(connection);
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

// The X window that has the keyboard's input focus (none, or the root, when no window has it).
xcb_window_t inputFocus()
{
    xcb_connection_t *connection = xConnection();
    if (!connection)
        return XCB_NONE;
    const std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    return reply ? reply->focus : xcb_window_t(XCB_NONE);
}

// Types `text` (lower-case Latin letters) as the keyboard does: every key goes, through the X
// server, to the window that has the input focus, whichever that is.
void typeAtTheInputFocus(const QString &text)
{
    xcb_connection_t *connection = xConnection();
    ASSERT_TRUE(connection);
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(connection,
                                       xcb_get_keyboard_mapping(connection, setup->min_keycode,
                                                                uint8_t(setup->max_keycode - setup->min_keycode + 1)),
                                       nullptr),
        &std::free);
    ASSERT_TRUE(mapping);
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    const int keycodes = xcb_get_keyboard_mapping_keysyms_length(mapping.get()) / std::max(perKeycode, 1);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const xcb_window_t target = inputFocus();
    for (const QChar c : text) {
        // The Latin-1 letters' keysyms are their codes.
        int keycode = -1;
        for (int i = 0; i < keycodes && keycode < 0; ++i) {
            if (keysyms[i * perKeycode] == xcb_keysym_t(c.unicode()))
                keycode = setup->min_keycode + i;
        }
        ASSERT_GE(keycode, 0) << "no key for " << c.toLatin1();
        for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t event = {};
            event.response_type = type;
            event.detail = xcb_keycode_t(keycode);
            event.time = XCB_CURRENT_TIME;
            event.root = root;
            event.event = target;
            event.child = XCB_NONE;
            event.same_screen = 1;
            // An empty mask delivers the event to the client that made the window.
            xcb_send_event(connection, 0, target, 0, reinterpret_cast<const char *>(&event));
        }
    }
    xcb_flush(connection);
}

// Gives the keyboard's focus to `window` at the X server, as a window manager does when the user
// clicks a window (its frame, its close button) and it does not pass the focus on to a dialog
// that blocks the window.
void focusAsTheWindowManagerDoes(QWidget *window)
{
    xcb_connection_t *connection = xConnection();
    ASSERT_TRUE(connection);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(window->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootWindow()
{
    xcb_connection_t *connection = xConnection();
    return connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root : xcb_window_t(XCB_NONE);
}

// A number the window manager keeps on a window (a workspace, the active window), as the X server
// holds it now; -1 when there is none.
qint64 heldByTheWindowManager(xcb_window_t window, const char *property)
{
    xcb_connection_t *connection = xConnection();
    if (!connection)
        return -1;
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, atomNamed(connection, property), XCB_ATOM_ANY, 0, 1),
            nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return -1;
    return *static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
}

// Moves `window` to the workspace `workspace` as a pager does (and `xdotool set_desktop_for_window`):
// a request to the window manager.
void sendToWorkspace(QWidget *window, uint32_t workspace)
{
    xcb_connection_t *connection = xConnection();
    ASSERT_TRUE(connection);
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atomNamed(connection, "_NET_WM_DESKTOP");
    event.data.data32[0] = workspace;
    event.data.data32[1] = 2;
    xcb_send_event(connection, 0, rootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(connection);
}

// The ways back to the window: the tray's menu, a click on the tray item, a second launch.
enum class WayBack { trayMenu, trayIcon, secondLaunch };

std::string wayBackName(const ::testing::TestParamInfo<WayBack> &info)
{
    switch (info.param) {
    case WayBack::trayMenu: return "TrayMenu";
    case WayBack::trayIcon: return "TrayIcon";
    case WayBack::secondLaunch: return "SecondLaunch";
    }
    return "";
}

class ClosingTheWindowTest : public ::testing::Test
{
public:
    ScopedUserCalendar calendar{kTokyo, 2};
    FixedClock clock{tokyoAt(10)};
    QTemporaryDir home;
    ScopedEnvironmentVariable dataHome{"XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data")))};
    ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config")))};
    ScopedEnvironmentVariable runtimeDir{"XDG_RUNTIME_DIR",
                                         QFile::encodeName(home.filePath(QStringLiteral("runtime")))};
    QThread watcherThread;
    TestStatusNotifierWatcher *watcher = nullptr;
    QUuid firstTask;
    QUuid secondTask;

    // The application's data, settings and sockets in a home of the case's own, with a day already
    // planned and started (so no sheet comes up at launch) and two tasks.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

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

    // Adds a task with the autosave put off beyond the case, so that only the quit can write it.
    static QUuid addTaskOnlyTheQuitWrites(LumenrakeApp &app, const QString &title)
    {
        app.root()->modelContext().setAutosaveDelay(60 * 60 * 1000);
        return app.root()
            ->modelContext()
            .insert(std::make_unique<TaskItem>(title, 10, app.root()->day().now(), TaskSource::planned, 2))
            ->id();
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
            QTimer::singleShot(kHangGuardMs, &poll, [this] {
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
                kHangGuardMs))
            return ::testing::AssertionFailure() << "no tray item registered";
        return ::testing::AssertionSuccess();
    }
    // A desktop with a window manager (openbox) and a panel along the bottom edge, as users have:
    // which window is active is then the window manager's decision, as it is for them.
    static ::testing::AssertionResult startWindowManager()
    {
        const QMargins panel(0, 0, 0, 40);
        if (!startPrivateWindowManager(panel))
            return ::testing::AssertionFailure() << "openbox did not start";
        const QRect free = QGuiApplication::primaryScreen()->geometry().marginsRemoved(panel);
        if (!QTest::qWaitFor([free] { return QGuiApplication::primaryScreen()->availableGeometry() == free; },
                             kHangGuardMs))
            return ::testing::AssertionFailure() << "the window manager is not ready";
        return ::testing::AssertionSuccess();
    }

    // Asks for the window the way `way` does; a second launch runs in `later` and says in
    // `answered` whether the running one answered.
    void askForTheWindow(WayBack way, std::thread &later, bool &answered)
    {
        switch (way) {
        case WayBack::trayMenu:
            TrayItemReader(watcher->registeredStatusNotifierItems().constLast())
                .click(QStringLiteral("Lumenrakeを表示"));
            break;
        case WayBack::trayIcon: TrayItemReader(watcher->registeredStatusNotifierItems().constLast()).activate(); break;
        case WayBack::secondLaunch:
            later = std::thread([&answered] {
                answered = LumenrakeApp::signalRunningInstance(
                    LumenrakeApp::instanceSocketPath(ModelContext::defaultStorePath()), 5000, kHangGuardMs);
            });
            break;
        }
    }

    // The new day's planning sheet over the window has the keys: it is the active window, the
    // focus is in its first field (今日触れておきたいこと), and letters typed at the keyboard arrive
    // there.
    static ::testing::AssertionResult planningTakesTheKeys(MainWindow *window)
    {
        if (!QTest::qWaitFor([window] { return window->openSheet() && window->openSheet()->isVisible(); },
                             kHangGuardMs))
            return ::testing::AssertionFailure() << "no sheet over the window";
        QDialog *sheet = window->openSheet();
        auto *entry = sheet->findChild<QLineEdit *>(QStringLiteral("planning.entry.title"));
        if (!entry)
            return ::testing::AssertionFailure() << "the sheet is not the planning";
        // Where the X server sends the keys and where Qt takes them agree.
        if (!QTest::qWaitFor(
                [sheet] {
                    return inputFocus() == xcb_window_t(sheet->winId()) && QApplication::activeWindow() == sheet;
                },
                kHangGuardMs)) {
            const xcb_window_t focus = inputFocus();
            return ::testing::AssertionFailure()
                << "the sheet is not active; active: "
                << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                << ", the keyboard's focus on "
                << (focus == xcb_window_t(window->winId()) ? "the window beneath" : "another window");
        }
        if (QApplication::focusWidget() != entry)
            return ::testing::AssertionFailure()
                << "the focus is on "
                << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
        typeAtTheInputFocus(QStringLiteral("abc"));
        if (!QTest::qWaitFor([entry] { return entry->text() == u"abc"; }, kHangGuardMs))
            return ::testing::AssertionFailure() << "typed: \"" << entry->text().toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    // The window back as a new one opens: shown, active, on Today, with the focus on a control a
    // screen reader can name.
    static ::testing::AssertionResult backInFront(LumenrakeApp &app)
    {
        MainWindow *window = app.window();
        if (!QTest::qWaitFor([window] { return window->isVisible() && !window->isClosedToBackground(); }, kHangGuardMs))
            return ::testing::AssertionFailure() << "the window is not back";
        if (!QTest::qWaitForWindowActive(window, kHangGuardMs))
            return ::testing::AssertionFailure() << "the window is not active";
        if (app.windowState()->selectedSidebarItem() != TodaySidebarItem::today
            || window->destinations()->currentIndex() != int(TodaySidebarItem::today))
            return ::testing::AssertionFailure() << "not on Today";
        if (!QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, kHangGuardMs))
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
        if (focused != window->todayPane()->list())
            return ::testing::AssertionFailure()
                << "the focus is on " << qPrintable(focused->objectName()) << ", not on Today's list";
        // What a screen reader takes for the focus as the window comes back: the first object that
        // says it is focused, looking from the window down, parents before their children. Only
        // the list or its chosen row may say so, with a name to speak.
        QAccessibleInterface *told = firstFocusedAccessible(QAccessible::queryAccessibleInterface(window));
        if (!told)
            return ::testing::AssertionFailure() << "no accessible object says it has the focus";
        const auto *toldWidget = qobject_cast<const QWidget *>(told->object());
        if (!toldWidget || (toldWidget != focused && !focused->isAncestorOf(toldWidget))
            || told->text(QAccessible::Name).isEmpty())
            return ::testing::AssertionFailure()
                << "a screen reader finds the focus on "
                << (toldWidget ? qPrintable(toldWidget->objectName()) : "an object without a widget") << " ("
                << (told->text(QAccessible::Name).isEmpty() ? "unnamed" : qPrintable(told->text(QAccessible::Name)))
                << ", role " << int(told->role()) << ")";
        return ::testing::AssertionSuccess();
    }

    // The first object under `object`, itself included, whose state says it has the focus.
    static QAccessibleInterface *firstFocusedAccessible(QAccessibleInterface *object)
    {
        if (!object)
            return nullptr;
        if (object->state().focused)
            return object;
        for (int i = 0; i < object->childCount(); ++i) {
            if (QAccessibleInterface *found = firstFocusedAccessible(object->child(i)))
                return found;
        }
        return nullptr;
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
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kHangGuardMs));
        EXPECT_TRUE(window->isClosedToBackground());
        // Written at the close, not at the autosave's turn.
        EXPECT_EQ(countInStore("SELECT count(*) FROM TimeEntry WHERE endedAt IS NULL AND taskId = '"
                               + storedId(firstTask) + "'"),
                  1);

        // The floating panel shows: Lumenrake is no longer the active application.
        ASSERT_TRUE(QTest::qWaitFor([&app] { return panel(app) && panel(app)->isVisible(); }, kHangGuardMs));

        // The tray item stays, and the window's own tick keeps its texts moving.
        TrayItemReader tray(watcher->registeredStatusNotifierItems().constLast());
        const QStringList menu = tray.menuLines();
        EXPECT_EQ(menu.value(0), QStringLiteral("実行中: ") + kFirstTitle + QStringLiteral(" (disabled)"));
        EXPECT_TRUE(menu.contains(QStringLiteral("Lumenrakeを表示")));
        EXPECT_EQ(menu.constLast(), QStringLiteral("Lumenrakeを終了"));
        clock.advanceSeconds(125);
        EXPECT_TRUE(QTest::qWaitFor([&tray] { return tray.toolTip().value(0).endsWith(u"\n02:05"); }, kHangGuardMs))
            << tray.toolTip().value(0).toStdString();

        tray.click(QStringLiteral("Lumenrakeを表示"));
        ASSERT_TRUE(backInFront(app));
        EXPECT_FALSE(app.windowState()->isInspectorVisible());
        // Chosen as at launch: the running task.
        EXPECT_EQ(app.root()->day().selectedTaskID(), std::optional<QUuid>(firstTask));
        // Lumenrake is in front again: the panel goes.
        EXPECT_TRUE(QTest::qWaitFor([&app] { return !panel(app)->isVisible(); }, kHangGuardMs));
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
        ASSERT_TRUE(QTest::qWaitForWindowActive(app.window(), kHangGuardMs));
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
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, kHangGuardMs));
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kHangGuardMs));

        // A second launch asks the running one to show its window, and ends on its answer.
        bool answered = false;
        std::thread later([&answered] {
            answered = LumenrakeApp::signalRunningInstance(
                LumenrakeApp::instanceSocketPath(ModelContext::defaultStorePath()), 5000, kHangGuardMs);
        });
        const ::testing::AssertionResult back = backInFront(app);
        later.join();
        ASSERT_TRUE(back) << back.message();
        EXPECT_TRUE(answered);

        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kHangGuardMs));
        stopTray();
        ASSERT_TRUE(backInFront(app));
        EXPECT_EQ(app.desktop()->trayItem(), nullptr);

        restartTray();
        ASSERT_TRUE(QTest::qWaitFor([&app] { return app.desktop()->trayItem() != nullptr; }, kHangGuardMs));
        closeAsTheWindowManagerDoes(window);
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kHangGuardMs));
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
        ASSERT_TRUE(QTest::qWaitFor([window] { return window->openSheet() && window->openSheet()->isVisible(); },
                                    kHangGuardMs));
        QDialog *sheet = window->openSheet();
        EXPECT_FALSE(window->close());
        closeAsTheWindowManagerDoes(window);
        QTest::qWait(300); // a short wait, to show that nothing closes
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isClosedToBackground());
        EXPECT_EQ(window->openSheet(), sheet);
        EXPECT_TRUE(sheet->isVisible());

        app.windowState()->setShowingSettings(false);
        ASSERT_TRUE(QTest::qWaitFor([window] { return window->openSheet() == nullptr; }, kHangGuardMs));
        // Closing to the tray leaves the window to come back: Qt counts the close as refused.
        EXPECT_FALSE(window->close());
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kHangGuardMs));
        app.windowState()->setShowingSettings(true);
        QTest::qWait(300); // a short wait, to show that no sheet opens by itself
        EXPECT_EQ(window->openSheet(), nullptr);

        TrayItemReader(watcher->registeredStatusNotifierItems().constLast()).activate();
        ASSERT_TRUE(QTest::qWaitFor([window] { return window->isVisible(); }, kHangGuardMs));
        EXPECT_TRUE(QTest::qWaitFor([window] { return window->openSheet() && window->openSheet()->isVisible(); },
                                    kHangGuardMs));
        app.windowState()->setShowingSettings(false);
        window->quitApplication();
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(forcedToQuit);
}

class BackIntoTheNewDayTest : public ClosingTheWindowTest, public ::testing::WithParamInterface<WayBack>
{
};

// The everyday path of a user who keeps Lumenrake in the tray overnight: closed with a task running,
// the day changes, and the new day's planning waits for the window. Brought back by the tray's
// "Lumenrakeを表示", a click on the icon or a second launch, the window comes with the planning
// sheet over it, and the sheet takes the keys at once, as it does when it opens at launch.
TEST_P(BackIntoTheNewDayTest, ThePlanningSheetTakesTheKeys)
{
    ASSERT_TRUE(startWindowManager());
    startTray();
    clock.set(tokyoAt(23, 59, 30));
    const WayBack way = GetParam();
    const int code = runApplication([this, way](LumenrakeApp &app) {
        ASSERT_TRUE(trayItemRegistered(app));
        ASSERT_TRUE(startFirstTask(app));
        MainWindow *window = app.window();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kHangGuardMs));
        closeAsTheWindowManagerDoes(window);
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kHangGuardMs));

        // Midnight passes while the window is away; the window's own tick sees it.
        clock.set(tokyoOn(15, 0, 0, 30));
        ASSERT_TRUE(QTest::qWaitFor([&app] { return app.windowState()->showingPlan(); }, kHangGuardMs));
        EXPECT_EQ(app.root()->day().now(), tokyoOn(15, 0, 0, 30));
        EXPECT_EQ(window->openSheet(), nullptr);

        std::thread later;
        bool answered = false;
        askForTheWindow(way, later, answered);
        const ::testing::AssertionResult keys = planningTakesTheKeys(window);
        if (later.joinable()) {
            later.join();
            EXPECT_TRUE(answered);
        }
        EXPECT_TRUE(keys) << keys.message();
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isClosedToBackground());

        app.root()->planningSession().cancelPlanning();
        window->quitApplication();
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(forcedToQuit);
}

INSTANTIATE_TEST_SUITE_P(Ways, BackIntoTheNewDayTest,
                         ::testing::Values(WayBack::trayMenu, WayBack::trayIcon, WayBack::secondLaunch), wayBackName);

class BackFromAnotherWorkspaceTest : public ClosingTheWindowTest, public ::testing::WithParamInterface<WayBack>
{
};

// The window left open on another workspace while the user works on the first one: "Lumenrakeを表示",
// a click on the tray item and a second launch each bring it to the user, on the workspace they
// are on, active, with the keys where they were (Today's list). The window manager says so itself:
// its current workspace, the window's workspace and its active window.
TEST_P(BackFromAnotherWorkspaceTest, TheWindowComesToTheUsersWorkspaceActive)
{
    ASSERT_TRUE(startWindowManager());
    startTray();
    const WayBack way = GetParam();
    const int code = runApplication([this, way](LumenrakeApp &app) {
        ASSERT_TRUE(trayItemRegistered(app));
        MainWindow *window = app.window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, kHangGuardMs));
        window->todayPane()->list()->setFocus();
        const auto id = qint64(window->winId());
        const xcb_window_t root = rootWindow();
        ASSERT_GE(heldByTheWindowManager(root, "_NET_NUMBER_OF_DESKTOPS"), 3);
        ASSERT_EQ(heldByTheWindowManager(root, "_NET_CURRENT_DESKTOP"), 0);

        sendToWorkspace(window, 2);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return heldByTheWindowManager(xcb_window_t(id), "_NET_WM_DESKTOP") == 2
                    && heldByTheWindowManager(root, "_NET_ACTIVE_WINDOW") != id && !QApplication::activeWindow();
            },
            kHangGuardMs));
        EXPECT_EQ(heldByTheWindowManager(root, "_NET_CURRENT_DESKTOP"), 0);

        std::thread later;
        bool answered = false;
        askForTheWindow(way, later, answered);
        const bool cameOver = QTest::qWaitFor(
            [&] {
                return heldByTheWindowManager(root, "_NET_CURRENT_DESKTOP") == 0
                    && heldByTheWindowManager(xcb_window_t(id), "_NET_WM_DESKTOP") == 0
                    && heldByTheWindowManager(root, "_NET_ACTIVE_WINDOW") == id;
            },
            kHangGuardMs);
        if (later.joinable()) {
            later.join();
            EXPECT_TRUE(answered);
        }
        ASSERT_TRUE(cameOver) << "current workspace " << heldByTheWindowManager(root, "_NET_CURRENT_DESKTOP")
                              << ", the window's " << heldByTheWindowManager(xcb_window_t(id), "_NET_WM_DESKTOP")
                              << ", the window active: " << (heldByTheWindowManager(root, "_NET_ACTIVE_WINDOW") == id);
        const ::testing::AssertionResult back = backInFront(app);
        EXPECT_TRUE(back) << back.message();
        window->quitApplication();
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(forcedToQuit);
}

INSTANTIATE_TEST_SUITE_P(Ways, BackFromAnotherWorkspaceTest,
                         ::testing::Values(WayBack::trayMenu, WayBack::trayIcon, WayBack::secondLaunch), wayBackName);

// The desktop's close with a sheet open does not close the window (the sheet holds the user's
// work). A click on the window beneath, as on its close button, may give that window the focus
// (window managers differ here): the sheet takes the activation back, so the keys still reach it.
// Here the sheet is the new day's planning, come up over the open window.
TEST_F(ClosingTheWindowTest, ASheetKeepsTheKeysWhenTheWindowBeneathIsActivatedAndClosed)
{
    ASSERT_TRUE(startWindowManager());
    startTray();
    clock.set(tokyoAt(23, 59, 30));
    const int code = runApplication([this](LumenrakeApp &app) {
        ASSERT_TRUE(trayItemRegistered(app));
        ASSERT_TRUE(startFirstTask(app));
        MainWindow *window = app.window();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, kHangGuardMs));

        clock.set(tokyoOn(15, 0, 0, 30));
        ASSERT_TRUE(planningTakesTheKeys(window));
        QDialog *sheet = window->openSheet();
        auto *entry = sheet->findChild<QLineEdit *>(QStringLiteral("planning.entry.title"));
        entry->clear();

        focusAsTheWindowManagerDoes(window);
        closeAsTheWindowManagerDoes(window);
        const ::testing::AssertionResult keys = planningTakesTheKeys(window);
        EXPECT_TRUE(keys) << keys.message();
        EXPECT_EQ(window->openSheet(), sheet);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isClosedToBackground());

        app.root()->planningSession().cancelPlanning();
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
        ASSERT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, kHangGuardMs));
        // Made while the window is away; only the quit can write it.
        added = addTaskOnlyTheQuitWrites(app, QStringLiteral("隠れている間"));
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

// Ctrl+Q in the file choosers of the archive's export and import, which the settings sheet runs in
// loops of their own, quits as it does from every other window: what is pending is written and
// the application ends. With a task running, with and without a tray.
class QuittingFromAFileChooserTest : public ClosingTheWindowTest,
                                     public ::testing::WithParamInterface<std::tuple<const char *, bool>>
{
};

TEST_P(QuittingFromAFileChooserTest, EndsInOrder)
{
    const auto [buttonName, withTray] = GetParam();
    if (withTray)
        startTray();
    QUuid added;
    bool pressed = false;
    const int code = runApplication([&, buttonName = buttonName](LumenrakeApp &app) {
        MainWindow *window = app.window();
        // A task runs, so the floating panel may stand beside the window.
        ASSERT_TRUE(startFirstTask(app));
        added = addTaskOnlyTheQuitWrites(app, QStringLiteral("選ぶ間に追加"));
        app.windowState()->setShowingSettings(true);
        ASSERT_TRUE(QTest::qWaitFor([window] { return window->openSheet() && window->openSheet()->isVisible(); },
                                    kHangGuardMs));
        auto *button = window->openSheet()->findChild<QAbstractButton *>(QString::fromLatin1(buttonName));
        ASSERT_TRUE(button);
        // Once the chooser shows (its own loop runs it), Ctrl+Q is pressed in it.
        auto *poll = new QTimer(window);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, &pressed] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!qobject_cast<QFileDialog *>(w) || !w->isVisible())
                    continue;
                w->activateWindow(); // no window manager does it here
                if (!QTest::qWaitForWindowActive(w, kHangGuardMs))
                    return;
                poll->stop();
                QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Q, Qt::ControlModifier);
                pressed = true;
                return;
            }
        });
        poll->start();
        QTimer::singleShot(0, button, &QAbstractButton::click);
    });
    EXPECT_TRUE(pressed);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(forcedToQuit);
    EXPECT_EQ(countInStore("SELECT count(*) FROM TaskItem WHERE id = '" + storedId(added) + "'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Choosers, QuittingFromAFileChooserTest,
                         ::testing::Combine(::testing::Values("settings.export", "settings.import"),
                                            ::testing::Bool()));

namespace {

// The import's dialogs answered as the user would: this file, and "読み込む".
struct ClosingTheWindowImportDialogs : ArchiveImportDialogs
{
    QString file;
    std::optional<QString> chooseOpenFile(const OpenFileRequest &) override { return file; }
    std::optional<int> ask(const ImportQuestion &) override { return 0; }
};

} // namespace

// Ctrl+Q and the tray's "Lumenrakeを終了" while an import writes the store are refused, as the
// window's close is behind the import's box: the import the user confirmed is not rolled back
// behind their back. It ends, and the application quits afterwards as ever.
class QuittingDuringAnImportTest : public ClosingTheWindowTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(QuittingDuringAnImportTest, IsRefusedAndTheImportEnds)
{
    const QString way = QString::fromLatin1(GetParam());
    startTray();
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool writing = false;
    bool released = false;
    bool stayedOpen = false;
    const auto release = [&] {
        const std::lock_guard lock(gateMutex);
        released = true;
        gateChanged.notify_all();
    };
    const int code = runApplication([&](LumenrakeApp &app) {
        ASSERT_TRUE(trayItemRegistered(app));
        MainWindow *window = app.window();
        // The archive holds the first task's title as it is now; the store then calls it otherwise,
        // so the store shows whether the import went in.
        QTemporaryDir archiveFolder;
        const QString archive = archiveFolder.filePath(QStringLiteral("archive.json"));
        {
            QFile file(archive);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(app.root()->archiveExport().archiveJSON().value_or(QByteArray()));
        }
        task(app, firstTask)->setTitle(QStringLiteral("取り込み前の名前"));
        ASSERT_TRUE(app.root()->modelContext().save());
        auto dialogs = std::make_unique<ClosingTheWindowImportDialogs>();
        dialogs->file = archive;
        app.root()->archiveImport().setDialogs(std::move(dialogs));
        app.root()->archiveImport().setBeforeWriting([&] {
            std::unique_lock lock(gateMutex);
            writing = true;
            gateChanged.notify_all();
            gateChanged.wait(lock, [&] { return released; });
        });
        EXPECT_EQ(app.root()->archiveImport().importData(), std::nullopt);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::lock_guard lock(gateMutex);
                return writing;
            },
            kHangGuardMs));
        ASSERT_TRUE(app.root()->modelContext().savesHeld());

        if (way == u"keys") {
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, kHangGuardMs));
            QWidget *box = QApplication::activeModalWidget();
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Q, Qt::ControlModifier);
        } else {
            TrayItemReader(watcher->registeredStatusNotifierItems().constLast())
                .click(QStringLiteral("Lumenrakeを終了"));
        }
        // A short wait: the quit, were it taken, would close the window within it.
        stayedOpen = !QTest::qWaitFor([window] { return !window->isVisible(); }, 500);
        release();
        ASSERT_TRUE(QTest::qWaitFor([&app] { return !app.root()->modelContext().savesHeld(); }, kHangGuardMs));
        window->quitApplication();
    });
    release(); // a quit taken while the import waited must not leave its worker behind
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(forcedToQuit);
    // The import went in: the title is the archive's again.
    EXPECT_EQ(countInStore("SELECT count(*) FROM TaskItem WHERE title = '" + kFirstTitle.toUtf8() + "'"), 1);
    EXPECT_EQ(countInStore("SELECT count(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, QuittingDuringAnImportTest, ::testing::Values("keys", "tray"));
