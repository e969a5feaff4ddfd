/*
 * Drives the notification manager against a fake center that holds its answers back until
 * answerAll() is called, so the tests can look at the state between a request and its reply. They
 * cover scheduling and withdrawing reminders, turning them on and off, and the failure message; a
 * last test checks the delay computation by itself. The table-driven manager tests call open() for
 * each case, which replaces the settings and the manager and empties the center. Due times are
 * offsets from a fixed clock, so they can be compared exactly.
 */
#include "integration/NotificationManager.h"
#include "engine/AppSettings.h"
#include "model/Clock.h"
#include "support/FakeNotificationCenter.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using FakeCenter = FakeNotificationCenter;

const QUuid kTask(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"));
// The UUID appears in upper case and without braces, while QUuid::toString() by default gives
// lower case with braces. A reminder is found again by this exact text, so the spelling has to
// match between scheduling and cancelling.
const QString kTaskIdentifier = QStringLiteral("lumenrake.task-estimate.6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString kDayEnd = QStringLiteral("lumenrake.day-end");

// The order of the members matters. They are destroyed in reverse, so the manager goes before the
// settings and the center it was built over, and the directory with the settings file goes after
// them.
class NotificationManagerTest : public ::testing::Test
{
public:
    QTemporaryDir dir;
    FixedClock clock{zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0)};
    FakeCenter center;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<NotificationManager> manager;

    void SetUp() override { open(false); }

    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.conf")); }

    // A manager over a stored setting, and a center with nothing pending.
    void open(bool storedEnabled)
    {
        // The old manager goes first, as the settings it was built over are replaced below.
        // Answers still held by the center are then let out before the pending list and the
        // counters are reset, so nothing from one case is counted in the next.
        manager.reset();
        center.answerAll();
        center.pending.clear();
        center.stateQueries = 0;
        center.permissionRequests = 0;
        settings = std::make_unique<AppSettings>(settingsPath());
        // Has to be written before the manager is made, because the manager reads the stored value
        // only then.
        settings->setTaskNotificationsEnabled(storedEnabled);
        manager = std::make_unique<NotificationManager>(center, *settings);
    }

    // The setting as a fresh reader of the file finds it.
    bool storedSetting()
    {
        settings->sync();
        return AppSettings(settingsPath()).taskNotificationsEnabled();
    }

    // Zero gives the present moment and a negative number a time already passed. Equal arguments
    // give equal times, so a table can state the expected date with the same call.
    QDateTime later(qint64 seconds) const { return clock.current().addSecs(seconds); }
};

} // namespace

TEST_F(NotificationManagerTest, SchedulesWhenOnAndAheadAndWithdrawsOtherwise)
{
    // A reminder is kept only if it is strictly ahead: 1 second ahead is scheduled, while 0 and
    // -60 are withdrawn. The quoted title holds a closing bracket of its own, to show that the
    // text goes into the body unchanged.
    const struct
    {
        const char *name;
        bool enabled;
        bool dayEnd;
        qint64 dueInSeconds;
        QString title;
        std::optional<AppNotificationRequest> expected; // nothing: withdrawn
    } cases[] = {
        {"day end ahead",
         true,
         true,
         3600,
         {},
         AppNotificationRequest{kDayEnd, QStringLiteral("一日の終了目標です"),
                                QStringLiteral("今日のログを確認して、必要なら計画を調整しましょう。"), later(3600)}},
        {"day end now", true, true, 0, {}, std::nullopt},
        {"day end passed", true, true, -60, {}, std::nullopt},
        {"day end while off", false, true, 3600, {}, std::nullopt},
        {"estimate ahead, title kept as typed", true, false, 1, QStringLiteral("資料「A」B"),
         AppNotificationRequest{kTaskIdentifier, QStringLiteral("見積時間になりました"),
                                QStringLiteral("「資料「A」B」の状況を確認しましょう。"), later(1)}},
        {"estimate now", true, false, 0, QStringLiteral("t"), std::nullopt},
        {"estimate while off", false, false, 1500, QStringLiteral("t"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.enabled);
        // An earlier reminder under the identifier, and one of another task that must stay.
        const QString identifier = c.dayEnd ? kDayEnd : kTaskIdentifier;
        // The old text and date differ from every expected request, so a leftover entry cannot
        // pass for a newly scheduled one, and the withdrawn cases have something to remove.
        center.pending[identifier] = {identifier, QStringLiteral("old"), QStringLiteral("old"), later(10)};
        center.pending[QStringLiteral("lumenrake.task-estimate.other")] = {};

        if (c.dayEnd)
            manager->scheduleDayEnd(later(c.dueInSeconds));
        else
            manager->scheduleTaskEstimate(kTask, c.title, later(c.dueInSeconds));
        center.answerAll();

        EXPECT_TRUE(center.pending.count(QStringLiteral("lumenrake.task-estimate.other")));
        if (c.expected) {
            // Stops here if the entry is missing, since the subscript in the next line would
            // insert an empty one.
            ASSERT_TRUE(center.pending.count(identifier));
            EXPECT_EQ(center.pending[identifier], *c.expected);
        } else {
            EXPECT_FALSE(center.pending.count(identifier));
        }
        // Withdrawing a reminder, for being off or already due, does not count as a failure.
        EXPECT_FALSE(manager->statusMessage());
    }
}

TEST_F(NotificationManagerTest, CancelsWithdrawWhetherRemindersAreOnOrOff)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        open(enabled);
        for (const QString &identifier : {kDayEnd, kTaskIdentifier, QStringLiteral("lumenrake.task-estimate.other")})
            center.pending[identifier] = {identifier, {}, {}, later(60)};
        // There is no answerAll() in this test: a withdrawal shows in the center as soon as the
        // call returns.
        manager->cancelTaskEstimate(kTask);
        EXPECT_FALSE(center.pending.count(kTaskIdentifier));
        EXPECT_TRUE(center.pending.count(kDayEnd));
        manager->cancelDayEnd();
        EXPECT_FALSE(center.pending.count(kDayEnd));
        manager->removePendingRequests({QStringLiteral("lumenrake.task-estimate.other")});
        EXPECT_TRUE(center.pending.empty());
        // Withdrawing must not depend on the authorization, so the center is not even asked for
        // it.
        EXPECT_EQ(center.stateQueries, 0);
    }
}

TEST_F(NotificationManagerTest, FailuresSetTheMessageAndLaterSuccessOrTurningOffClearsIt)
{
    const QString failed = QStringLiteral("通知を設定できませんでした。タスクの記録は通常どおり利用できます。");
    open(true);
    int changes = 0;
    QObject::connect(manager.get(), &NotificationManager::changed, [&changes] { ++changes; });

    center.acceptsRequests = false;
    manager->scheduleDayEnd(later(600));
    EXPECT_FALSE(manager->statusMessage()); // the answer has not come yet
    center.answerAll();
    EXPECT_EQ(manager->statusMessage(), failed);
    EXPECT_TRUE(manager->isEnabled());
    // The one change so far is the arrival of the failure; the scheduling call itself did not
    // announce any.
    EXPECT_EQ(changes, 1);

    center.acceptsRequests = true;
    // The message is not tied to one reminder: the day end failed, and a success for a task
    // estimate clears it.
    manager->scheduleTaskEstimate(kTask, QStringLiteral("t"), later(600));
    center.answerAll();
    EXPECT_FALSE(manager->statusMessage());

    // A reminder the center accepted but could not show when it was due.
    center.failDelivery();
    EXPECT_EQ(manager->statusMessage(), failed);
    // Turning off works within the call, so the message and the pending list are checked without
    // letting the center answer.
    manager->setEnabled(false);
    EXPECT_FALSE(manager->statusMessage());
    EXPECT_TRUE(center.pending.empty());
    EXPECT_EQ(center.stateQueries, 0); // turning off asks nothing
}

TEST_F(NotificationManagerTest, TurningOnFollowsTheAuthorizationAndStoresEveryOutcome)
{
    using State = NotificationAuthorizationState;
    const QString refused = QStringLiteral("通知は許可されていません。システム設定から変更できます。");
    // In the denied case a granting answer lies ready, yet zero requests are expected: the user is
    // asked only when the state is still undetermined. An empty answer there stands for a request
    // that failed, and it ends like a refusal, with the same message.
    const struct
    {
        const char *name;
        State state;
        std::optional<bool> permissionAnswer;
        bool expectedEnabled;
        int expectedRequests;
    } cases[] = {
        {"allowed", State::allowed, std::nullopt, true, 0},
        {"denied", State::denied, true, false, 0},
        {"never asked, granted", State::notDetermined, true, true, 1},
        {"never asked, refused", State::notDetermined, false, false, 1},
        {"never asked, request failed", State::notDetermined, std::nullopt, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The stored value starts opposite to the outcome, so the write shows.
        open(!c.expectedEnabled);
        center.state = c.state;
        center.permissionAnswer = c.permissionAnswer;
        center.pending[kDayEnd] = {kDayEnd, {}, {}, later(60)};
        int done = 0;
        manager->setEnabled(true, [&done] { ++done; });
        // Even when access is already allowed, the callback waits for the center's answer.
        EXPECT_EQ(done, 0);
        center.answerAll();
        EXPECT_EQ(done, 1);
        EXPECT_EQ(manager->isEnabled(), c.expectedEnabled);
        EXPECT_EQ(storedSetting(), c.expectedEnabled);
        EXPECT_EQ(manager->statusMessage(), c.expectedEnabled ? std::nullopt : std::optional<QString>(refused));
        EXPECT_EQ(center.permissionRequests, c.expectedRequests);
        EXPECT_TRUE(center.pending.count(kDayEnd)); // turning on withdraws nothing
    }

    // The stored value is read once, when the manager is made.
    open(true);
    // Changes the setting behind the manager's back, which must keep the value it holds.
    settings->setTaskNotificationsEnabled(false);
    EXPECT_TRUE(manager->isEnabled());
}

TEST_F(NotificationManagerTest, ALaterSwitchSupersedesOneStillWaitingForItsAnswer)
{
    // Turning off reports at once, while turning on waits for an answer and is dropped if another
    // switch comes first. In "on, off, on" the first call is dropped, the off reports and the last
    // on reports, which makes 2. In "on twice" only the second reports, which makes 1.
    const struct
    {
        const char *name;
        std::vector<bool> switches; // all made before any answer arrives
        bool expectedEnabled;
        int expectedDone;
    } cases[] = {
        {"on, then off quickly", {true, false}, false, 1},
        {"off, then on", {false, true}, true, 2},
        {"on twice", {true, true}, true, 1},
        {"on, off, on", {true, false, true}, true, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(false);
        int done = 0;
        for (const bool on : c.switches)
            manager->setEnabled(on, [&done] { ++done; });
        center.answerAll();
        EXPECT_EQ(manager->isEnabled(), c.expectedEnabled);
        EXPECT_EQ(storedSetting(), c.expectedEnabled);
        EXPECT_EQ(done, c.expectedDone); // a superseded call never reports
    }
}

TEST_F(NotificationManagerTest, AWithdrawalWinsOverAnEarlierSchedulingUnderTheSameIdentifier)
{
    // Each step is a call made in the same turn, before the center answered any of them
    // ("answer" lets it answer everything so far).
    const struct
    {
        const char *name;
        QStringList steps;
        std::optional<qint64> expectedDueIn; // nothing: no reminder left
    } cases[] = {
        {"start and stop in one turn", {"start 600", "stop"}, std::nullopt},
        {"start, stop, start", {"start 600", "stop", "start 900"}, 900},
        {"start, answer, stop, start", {"start 600", "answer", "stop", "start 900"}, 900},
        {"started twice", {"start 600", "start 900"}, 900},
        {"start, then off", {"start 600", "off"}, std::nullopt},
        {"start, then already due", {"start 600", "start 0"}, std::nullopt},
        {"stop, then start", {"stop", "start 600"}, 600},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(true);
        for (const QString &step : c.steps) {
            // For "start 900", mid(6) skips the word and the space and leaves "900".
            if (step.startsWith(u"start"))
                manager->scheduleTaskEstimate(kTask, QStringLiteral("t"), later(step.mid(6).toLongLong()));
            else if (step == u"stop")
                manager->cancelTaskEstimate(kTask);
            else if (step == u"off")
                manager->setEnabled(false);
            else
                center.answerAll();
        }
        center.answerAll();
        EXPECT_FALSE(center.answering());
        if (c.expectedDueIn) {
            // Exactly one entry is allowed, so a superseded start cannot survive beside the last
            // one.
            ASSERT_EQ(center.pending.size(), 1u);
            EXPECT_EQ(center.pending[kTaskIdentifier].deliveryDate, later(*c.expectedDueIn));
        } else {
            EXPECT_TRUE(center.pending.empty());
        }
    }
}

TEST(NotificationDelay, IsTheTimeToTheDeliveryDateButAtLeastOneSecond)
{
    const QDateTime now = zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0);
    // Fractions are kept above the minimum: 1500 ms gives 1.5. Anything shorter is raised to one
    // second, so 300 ms, zero and a date 5 seconds in the past all give 1.0.
    const struct
    {
        qint64 aheadMs;
        double expectedSeconds;
    } cases[] = {{20000, 20.0}, {300, 1.0}, {1500, 1.5}, {0, 1.0}, {-5000, 1.0}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(reminderDelaySeconds(now.addMSecs(c.aheadMs), now), c.expectedSeconds) << c.aheadMs;
}
