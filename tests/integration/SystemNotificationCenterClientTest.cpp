#include "integration/SystemNotificationCenterClient.h"
#include "engine/AppSettings.h"
#include "integration/NotificationManager.h"
#include "model/Clock.h"
#include "platform/ApplicationId.h"
#include "support/PrivateDesktop.h"
#include "support/TestEnvironment.h"
#include "support/Waits.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A notification service of the test's own on the private session bus: it records what it is
// asked to show, and can be made to list body markup or to answer nothing at all.
class TestNotificationServer : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown
    {
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QVariantMap hints;
    };
    QStringList capabilities{QStringLiteral("body"), QStringLiteral("body-markup")};
    bool silent = false;
    std::vector<Shown> shown;
    uint lastId = 0;

    explicit TestNotificationServer(const QString &address)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("notification-server")))
    {
    }
    ~TestNotificationServer() override { QDBusConnection::disconnectFromBus(m_bus.name()); }

    bool publish()
    {
        return m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
            && m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    // The user dismissed the bubble.
    void close(uint id) { Q_EMIT NotificationClosed(id, 2); }

public Q_SLOTS:
    QStringList GetCapabilities()
    {
        if (stayQuiet())
            return {};
        return capabilities;
    }
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &hints, int)
    {
        if (stayQuiet())
            return 0;
        shown.push_back({appName, replacesId, summary, body, hints});
        lastId = replacesId ? replacesId : lastId + 1;
        return lastId;
    }
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion)
    {
        if (stayQuiet())
            return {};
        vendor = QStringLiteral("test");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("test-server");
    }

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);

private:
    // A silent service takes the call and never answers it.
    bool stayQuiet()
    {
        if (silent)
            setDelayedReply(true);
        return silent;
    }

    QDBusConnection m_bus;
};

class SystemNotificationCenterTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { ASSERT_FALSE(startPrivateSessionBus().isEmpty()); }

    QTemporaryDir dir;
    FixedClock clock{zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0)};
    AppSettings settings{dir.filePath(QStringLiteral("settings.conf"))};
    std::unique_ptr<TestNotificationServer> server;
    std::unique_ptr<SystemNotificationCenterClient> client;
    std::unique_ptr<NotificationManager> manager;

    void TearDown() override
    {
        manager.reset();
        client.reset();
        server.reset();
    }

    void startServer()
    {
        server = std::make_unique<TestNotificationServer>(startPrivateSessionBus());
        ASSERT_TRUE(server->publish());
    }

    void makeManager(int callTimeoutMs = SystemNotificationCenterClient::kDefaultCallTimeoutMs)
    {
        manager.reset();
        client = std::make_unique<SystemNotificationCenterClient>(QDBusConnection::sessionBus(), callTimeoutMs);
        manager = std::make_unique<NotificationManager>(*client, settings);
    }

    // Turns reminders on and waits for the answer.
    void switchOn()
    {
        bool done = false;
        manager->setEnabled(true, [&done] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, kHangGuardMs));
    }

    // With reminders stored as on, a reminder that comes due sets the failure message and leaves
    // reminders on.
    void expectADueReminderToFail(int callTimeoutMs = SystemNotificationCenterClient::kDefaultCallTimeoutMs)
    {
        settings.setTaskNotificationsEnabled(true);
        makeManager(callTimeoutMs);
        ASSERT_TRUE(manager->isEnabled());
        manager->scheduleDayEnd(clock.current().addSecs(60));
        clock.advanceSeconds(60);
        client->deliverDueRequests();
        EXPECT_TRUE(QTest::qWaitFor([this] { return manager->statusMessage().has_value(); }, kHangGuardMs));
        EXPECT_EQ(manager->statusMessage(),
                  QStringLiteral("通知を設定できませんでした。タスクの記録は通常どおり利用できます。"));
        EXPECT_TRUE(manager->isEnabled());
    }

    bool waitForShown(std::size_t count)
    {
        return QTest::qWaitFor([this, count] { return server->shown.size() >= count; }, kHangGuardMs);
    }
};

} // namespace

TEST_F(SystemNotificationCenterTest, AReminderReachesTheServiceOnceTheClockPassesItsDate)
{
    startServer();
    makeManager();
    switchOn();
    ASSERT_TRUE(manager->isEnabled());

    const QUuid task = QUuid::createUuid();
    manager->scheduleTaskEstimate(task, QStringLiteral("資料作成"), clock.current().addSecs(25 * 60));
    manager->scheduleDayEnd(clock.current().addSecs(8 * 3600));
    EXPECT_EQ(client->pendingCount(), 2);
    clock.advanceSeconds(25 * 60 - 1);
    client->deliverDueRequests();
    EXPECT_EQ(client->pendingCount(), 2); // a second early: still waiting

    // The client's own once-a-second check finds it after the clock passed the date.
    clock.advanceSeconds(1);
    ASSERT_TRUE(waitForShown(1));
    const TestNotificationServer::Shown first = server->shown[0];
    EXPECT_EQ(first.appName, QStringLiteral("Lumenrake"));
    EXPECT_EQ(first.summary, QStringLiteral("見積時間になりました"));
    EXPECT_EQ(first.body, QStringLiteral("「資料作成」の状況を確認しましょう。"));
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_TRUE(first.hints.contains(QStringLiteral("sound-name")));
    // The desktop links the reminder to the installed desktop entry by the application id.
    EXPECT_EQ(first.hints.value(QStringLiteral("desktop-entry")).toString(), QString::fromLatin1(kApplicationId));
    EXPECT_EQ(client->pendingCount(), 1);

    // Posted again under its identifier, the reminder replaces its bubble.
    manager->scheduleTaskEstimate(task, QStringLiteral("資料作成"), clock.current().addSecs(60));
    clock.advanceSeconds(60);
    client->deliverDueRequests();
    ASSERT_TRUE(waitForShown(2));
    EXPECT_EQ(server->shown[1].replacesId, server->lastId);

    // Once the bubble was closed, its id is no longer ours to replace.
    const uint closedId = server->lastId;
    server->close(closedId);
    manager->scheduleTaskEstimate(task, QStringLiteral("資料作成"), clock.current().addSecs(60));
    clock.advanceSeconds(60);
    client->deliverDueRequests();
    ASSERT_TRUE(waitForShown(3));
    EXPECT_EQ(server->shown[2].replacesId, 0u) << closedId;

    // The day-end reminder, and a withdrawn reminder that never shows.
    manager->scheduleTaskEstimate(task, QStringLiteral("資料作成"), clock.current().addSecs(60));
    manager->cancelTaskEstimate(task);
    clock.set(clock.current().addSecs(10 * 3600));
    client->deliverDueRequests();
    ASSERT_TRUE(waitForShown(4));
    EXPECT_EQ(server->shown[3].summary, QStringLiteral("一日の終了目標です"));
    EXPECT_EQ(server->shown[3].body, QStringLiteral("今日のログを確認して、必要なら計画を調整しましょう。"));
    EXPECT_EQ(client->pendingCount(), 0);
    EXPECT_FALSE(manager->statusMessage());
}

TEST_F(SystemNotificationCenterTest, TheBodyIsEscapedOnlyForAServiceThatReadsMarkup)
{
    startServer();
    makeManager();
    switchOn();
    const struct
    {
        bool markup;
        QString expectedBody;
    } cases[] = {
        {true, QStringLiteral("「&lt;b&gt;R&amp;D&lt;/b&gt;」の状況を確認しましょう。")},
        {false, QStringLiteral("「<b>R&D</b>」の状況を確認しましょう。")},
    };
    std::size_t shown = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.markup);
        server->capabilities = c.markup ? QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                                        : QStringList{QStringLiteral("body")};
        manager->scheduleTaskEstimate(QUuid::createUuid(), QStringLiteral("<b>R&D</b>"), clock.current().addSecs(1));
        clock.advanceSeconds(1);
        client->deliverDueRequests();
        ASSERT_TRUE(waitForShown(++shown));
        EXPECT_EQ(server->shown.back().body, c.expectedBody);
        EXPECT_EQ(server->shown.back().summary, QStringLiteral("見積時間になりました")); // titles are plain text
    }
}

TEST_F(SystemNotificationCenterTest, WithoutAServiceTheSwitchStaysOffAndDueRemindersFail)
{
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QStringLiteral("org.freedesktop.Notifications")));
    makeManager();
    switchOn();
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_FALSE(settings.taskNotificationsEnabled());
    EXPECT_EQ(manager->statusMessage(), QStringLiteral("通知は許可されていません。システム設定から変更できます。"));

    // Reminders left on from an earlier session are kept, and fail when due.
    expectADueReminderToFail();
}

TEST_F(SystemNotificationCenterTest, ASilentServiceBlocksNothingAndTimesOutAsAFailure)
{
    startServer();
    server->silent = true;
    makeManager(1000);

    // The event loop keeps running while the service keeps quiet.
    int turns = 0;
    int turnsBeforeAnswer = -1;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&turns] { ++turns; });
    heartbeat.start(10);
    bool done = false;
    manager->setEnabled(true, [&] {
        done = true;
        turnsBeforeAnswer = turns;
    });
    EXPECT_FALSE(done);
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, kHangGuardMs));
    EXPECT_GT(turnsBeforeAnswer, 0);
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_EQ(manager->statusMessage(), QStringLiteral("通知は許可されていません。システム設定から変更できます。"));

    // A reminder due while the service keeps quiet fails after the time limit, just as quietly.
    expectADueReminderToFail(1000);
}

#include "SystemNotificationCenterClientTest.moc"
