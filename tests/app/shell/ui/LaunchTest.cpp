#include "app/shell/AppRoot.h"
#include "app/shell/ui/LumenrakeApp.h"
#include "app/shell/ui/MainWindow.h"
#include "model/ModelContext.h"
#include "model/UserCalendar.h"
#include "platform/InstanceLock.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

#include <csignal>

#include <gtest/gtest.h>

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList tablesIn(const QString &path)
{
    QStringList tables;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", -1, &s,
                               nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW)
                tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return tables;
}

// One number read from a store with a plain connection; -1 when it cannot be read.
qint64 countIn(const QString &path, const QByteArray &sql)
{
    qint64 count = -1;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            count = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return count;
}

// A home of the application's own for launches of the real executable: data, settings and the
// runtime folder of its sockets.
struct LaunchHome
{
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    LaunchHome()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    QString store() const { return dir.filePath(QStringLiteral("data/Lumenrake/Lumenrake.sqlite")); }
    // Test builds of the application wait that long after taking the store, before the rest of
    // their start.
    void slowTheOwnersStart(int milliseconds)
    {
        env.insert(QStringLiteral("LUMENRAKE_TEST_SLOW_START_MS"), QString::number(milliseconds));
    }
    void start(QProcess &app) const
    {
        app.setStandardOutputFile(QProcess::nullDevice());
        // What it writes out is read without taking it (peek()), for the messages below.
        app.setReadChannel(QProcess::StandardError);
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(LUMENRAKE_APP_PATH), {});
    }
};

// Whether a launch has shown the message that Lumenrake is running but does not respond (a launch
// also writes out what its start-up message says).
bool saysNotResponding(QProcess &launch)
{
    return launch.peek(1 << 20).contains("応答していません");
}

// Whether a launch has stopped as a whole, every thread of it, as its parent is told. The stop is
// left to be told again (WNOWAIT), and the launch's end is still QProcess's to collect.
bool stoppedAsAWhole(const QProcess &launch)
{
    siginfo_t info{};
    return ::waitid(P_PID, id_t(launch.processId()), &info, WSTOPPED | WNOHANG | WNOWAIT) == 0
        && info.si_pid == pid_t(launch.processId());
}

} // namespace

TEST(Launch, CreatesTheStoreWithItsEightTablesInAnEmptyDataFolder)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(LUMENRAKE_APP_PATH), {});
    ASSERT_TRUE(app.waitForStarted(kHangGuardMs));

    const QString store = home.filePath(QStringLiteral("data/Lumenrake/Lumenrake.sqlite"));
    const QStringList expected{"TaskItem",    "TimeEntry",   "DayPlan", "DayReview",
                               "RoutineItem", "ProjectItem", "TagItem", "BacklogItem"};
    EXPECT_TRUE(QTest::qWaitFor([&] { return tablesIn(store) == expected; }, kHangGuardMs))
        << tablesIn(store).join(u' ').toStdString();
    EXPECT_EQ(app.state(), QProcess::Running);
    app.kill();
    app.waitForFinished(kHangGuardMs);
}

namespace {

// Launches the application twice at once: one launch must find the store taken, hand over and end
// without saying that Lumenrake does not respond, the other must own the store, stay, and save and
// end when told to.
void launchTwiceAtOnce(const LaunchHome &home)
{
    QProcess first;
    QProcess second;
    home.start(first);
    home.start(second);
    ASSERT_TRUE(first.waitForStarted(kHangGuardMs));
    ASSERT_TRUE(second.waitForStarted(kHangGuardMs));

    const auto oneEnded = [&] {
        return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning;
    };
    const auto notResponding = [&] { return saysNotResponding(first) || saysNotResponding(second); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return oneEnded() || notResponding(); }, kHangGuardMs));
    ASSERT_FALSE(notResponding()) << "a launch says that the other does not respond";
    QProcess &handedOver = first.state() == QProcess::NotRunning ? first : second;
    QProcess &owner = &handedOver == &first ? second : first;
    EXPECT_EQ(handedOver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(handedOver.exitCode(), 0) << handedOver.readAllStandardError().toStdString();
    EXPECT_FALSE(owner.waitForFinished(200)) << "both launches ended"; // a short wait: it does not end

    owner.terminate();
    ASSERT_TRUE(owner.waitForFinished(kHangGuardMs));
    EXPECT_EQ(owner.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(owner.exitCode(), 0) << owner.readAllStandardError().toStdString();
}

} // namespace

TEST(Launch, SimultaneousLaunchesOnOneStoreGiveOneWindowAndOneOwner)
{
    LaunchHome home;
    // Unfinished work from three days ago, waiting to be carried over by whoever owns the store.
    constexpr int kWaiting = 4;
    {
        StoreOpenError error;
        auto context = ModelContext::open(home.store(), &error);
        ASSERT_TRUE(context) << error.message().toStdString();
        const QDateTime past = UserCalendar::current().startOfDay(QDateTime::currentDateTimeUtc()).addDays(-3);
        for (int i = 0; i < kWaiting; ++i) {
            context->insert(std::make_unique<TaskItem>(QStringLiteral("待ち %1").arg(i), 30, past.addSecs(3600),
                                                       TaskSource::planned, i));
        }
        context->insert(std::make_unique<DayPlan>(past, past.addSecs(9 * 3600), past.addSecs(18 * 3600)));
        ASSERT_TRUE(context->save());
    }
    const QByteArray plansToday =
        "SELECT count(*) FROM DayPlan WHERE date(date, 'unixepoch', 'localtime') = date('now', 'localtime')";
    const QByteArray copies = "SELECT count(*) FROM TaskItem WHERE carriedOverFromTaskId IS NOT NULL";
    const QByteArray doubledCopies = "SELECT count(*) FROM (SELECT carriedOverFromTaskId FROM TaskItem "
                                     "WHERE carriedOverFromTaskId IS NOT NULL GROUP BY 1 HAVING count(*) > 1)";

    for (int round = 0; round < 20 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        launchTwiceAtOnce(home);
        EXPECT_EQ(countIn(home.store(), plansToday), 1);
        EXPECT_EQ(countIn(home.store(), copies), kWaiting);
        EXPECT_EQ(countIn(home.store(), doubledCopies), 0);
    }
}

// The owner's start slowed beyond a later launch's whole wait for an answer (as a loaded machine
// can slow it): a launch at the same moment is answered while the owner still starts, and ends at
// once without saying that Lumenrake does not respond. The owner's window shows once it exists.
TEST(Launch, ALaterLaunchIsAnsweredWhileTheOwnerIsStillStarting)
{
    LaunchHome home;
    home.slowTheOwnersStart(LumenrakeApp::kHandOverWaitMs + 3000);
    // The owner is told to quit once the other launch has ended, which ends its slow start too.
    for (int round = 0; round < 3 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        launchTwiceAtOnce(home);
    }
}

// An owner that cannot run (stopped with SIGSTOP) answers nothing, not even from the thread that
// answers while it starts: a later launch says, after its wait, that Lumenrake does not respond.
TEST(Launch, ALaterLaunchSaysThatAStoppedOwnerDoesNotRespond)
{
    LaunchHome home;
    QProcess owner;
    home.start(owner);
    // Owning: its store has its tables (it may still be starting).
    ASSERT_TRUE(QTest::qWaitFor([&] { return tablesIn(home.store()).size() == 8; }, kHangGuardMs));
    ASSERT_EQ(::kill(pid_t(owner.processId()), SIGSTOP), 0);
    // kill() returns before the stop has reached every thread: the thread that takes it first may
    // be in a wait that a stop does not cut short (a page read from a busy disk), and until it
    // stops the others run on. The thread that answers later launches would answer "starting",
    // and the later launch would rightly end at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return stoppedAsAWhole(owner); }, kHangGuardMs));
    QProcess later;
    home.start(later);
    EXPECT_TRUE(QTest::qWaitFor([&] { return saysNotResponding(later) || later.state() == QProcess::NotRunning; },
                                kHangGuardMs));
    EXPECT_TRUE(saysNotResponding(later)) << later.exitCode();
    // A signal closes the message and ends the launch as a quit, as it would have during the wait.
    // The owner may have been stopped before it handles signals (its store is made while Qt
    // starts): it is killed.
    later.terminate();
    EXPECT_TRUE(later.waitForFinished(kHangGuardMs));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
    owner.kill();
    ASSERT_TRUE(owner.waitForFinished(kHangGuardMs));
}

TEST(Launch, AnOwnerKilledOutrightLeavesTheStoreToTheNextLaunches)
{
    LaunchHome home;
    QProcess killed;
    home.start(killed);
    // Up and owning: its store has its tables.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tablesIn(home.store()).size() == 8; }, kHangGuardMs));
    killed.kill(); // SIGKILL: the lock file and the socket stay behind
    ASSERT_TRUE(killed.waitForFinished(kHangGuardMs));
    ASSERT_TRUE(QFile::exists(home.dir.filePath(QStringLiteral("data/Lumenrake/Lumenrake.lock"))));
    launchTwiceAtOnce(home);
}

// A store owner that is stopped (SIGSTOP): it holds the lock and its socket accepts connections,
// but it answers nothing. A second launch waits for it; a SIGTERM meanwhile ends that launch at
// once instead of after its wait.
TEST(Launch, ASigtermEndsASecondLaunchWhileItWaitsForAStoppedOwner)
{
    LaunchHome home;
    QDir().mkpath(QFileInfo(home.store()).path());
    InstanceLock owner;
    ASSERT_EQ(owner.acquire(InstanceLock::lockPathFor(home.store())), InstanceLock::Result::acquired);
    // The launch finds the owner's socket in its own runtime folder.
    const QByteArray socketPath = [&home] {
        const ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR",
                                                QFile::encodeName(home.dir.filePath(QStringLiteral("runtime"))));
        return QFile::encodeName(LumenrakeApp::instanceSocketPath(home.store()));
    }();
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(socketPath.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listening, 4), 0);

    QProcess later;
    home.start(later);
    ASSERT_TRUE(later.waitForStarted(kHangGuardMs));
    // Its connection waits unaccepted: the launch is in its wait, its signal handling in place.
    const auto connected = [listening] {
        pollfd pending{listening, POLLIN, 0};
        return ::poll(&pending, 1, 0) > 0;
    };
    ASSERT_TRUE(QTest::qWaitFor(connected, kHangGuardMs));
    ASSERT_EQ(later.state(), QProcess::Running);
    ::kill(pid_t(later.processId()), SIGTERM);
    // The signal ends it: had the wait of five seconds ended by itself, it would say that the owner
    // does not respond (and, with no one to close that message, go on).
    EXPECT_TRUE(QTest::qWaitFor([&] { return later.state() == QProcess::NotRunning || saysNotResponding(later); },
                                kHangGuardMs));
    EXPECT_FALSE(saysNotResponding(later));
    if (later.state() != QProcess::NotRunning)
        later.waitForFinished(kHangGuardMs);
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
    ::close(listening);
}

TEST(Launch, ATaskAddedJustBeforeSigtermIsOnDisk)
{
    QTemporaryDir runtime;
    QUuid added;
    {
        const ScopedEnvironmentVariable runtimeFolder("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        LumenrakeApp app;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!added.isNull() || !app.window() || !app.window()->isVisible())
                return;
            AppRoot *root = app.root();
            added = root->modelContext()
                        .insert(std::make_unique<TaskItem>(QStringLiteral("終了の直前"), 10, root->day().now(),
                                                           TaskSource::planned, root->listEditing().nextSortOrder()))
                        ->id();
            // Well within the autosave's delay: only the orderly quit can have written it.
            QTimer::singleShot(200, [] { ::kill(::getpid(), SIGTERM); });
        });
        poll.start(10);
        EXPECT_EQ(app.run(), 0);
    }
    ASSERT_FALSE(added.isNull());
    const QByteArray sql = "SELECT count(*) FROM TaskItem WHERE id = '"
        + added.toString(QUuid::WithoutBraces).toUpper().toLatin1() + "'";
    EXPECT_EQ(countIn(ModelContext::defaultStorePath(), sql), 1);
}

// A signal while a start-up message shows (here the refusal of a file that is not a store) ends the
// process as it does elsewhere, and nothing is written.
TEST(Launch, ASignalEndsTheLaunchWhileItsStartUpMessageShows)
{
    QTemporaryDir home;
    const ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    const ScopedEnvironmentVariable runtimeFolder("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    const QString store = ModelContext::defaultStorePath();
    QDir().mkpath(QFileInfo(store).path());
    const QByteArray notAStore("not a database, and it stays so\n");
    {
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(notAStore);
    }
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        bool sent = false;
        bool stillShowing = false;
        {
            LumenrakeApp app;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto *message = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                if (!message || !message->isVisible() || sent)
                    return;
                sent = true;
                ::kill(::getpid(), signal);
                // Should the signal be ignored, the message would wait for ever: close it when only
                // a hang can have kept it, and remember that it had to be.
                QTimer::singleShot(kHangGuardMs, message, [&stillShowing, message] {
                    stillShowing = true;
                    message->done(0);
                });
            });
            poll.start(10);
            // The store could not be opened, however the message was closed.
            EXPECT_EQ(app.run(), 1);
        }
        EXPECT_TRUE(sent);
        EXPECT_FALSE(stillShowing);
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), notAStore);
    }
}
