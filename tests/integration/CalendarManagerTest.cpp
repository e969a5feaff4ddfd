/*
 * Drives CalendarManager over a fake store and checks permission states, access requests, shown
 * issues, calendar lists and the blocks of a day. The tests and the fake store share one state
 * object: a test sets status, calendars and events there, calls the manager, then reads back the
 * manager's properties and the calls and queries the fake recorded. An answer to an access request
 * is given through that state and takes effect only after the event queue has run, so
 * deliverAnswers has to follow it. The user's time zone and the clock are fixed, which makes day
 * limits and the split into ended and later events predictable.
 */
#include "support/FakeCalendarStore.h"
#include "support/QStringPrinter.h"

#include "integration/CalendarManager.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Status = CalendarAuthorizationStatus;
using Permission = CalendarManager::PermissionState;

// The messages are spelled out in full, so a change of wording in the manager makes the tests that
// compare them fail.
const QString kRestricted = QStringLiteral(
    "このコンピュータの管理設定により、カレンダーへのアクセスが制限されています。管理者に設定を確認してください。");
const QString kOpenFailed = QStringLiteral("システム設定を開けませんでした。システム設定の「プライバシーとセキュリティ"
                                           "」→「カレンダー」でLumenrakeを許可してください。");
const QString kRefused = QStringLiteral(
    "カレンダーを表示できませんでした。システム設定でLumenrakeのカレンダーアクセスを許可してください。");

// A status this build does not name.
const Status kUnknownStatus = static_cast<Status>(42);

// The account comes back as sourceTitle on the blocks and as the first part of a calendar's
// display name.
CalendarStoreCalendar calendar(const char *id, const QString &title, const QString &account)
{
    return {QString::fromUtf8(id), title, account};
}

// Keeps the order of the options, so that comparisons check the sorting too.
QStringList optionIds(const QList<CalendarSourceOption> &options)
{
    QStringList out;
    for (const CalendarSourceOption &o : options)
        out << o.id;
    return out;
}

class CalendarManagerTest : public ::testing::Test
{
protected:
    static constexpr const char *kZone = "Asia/Tokyo";
    // Declared before the manager, as is the clock, so both are in place when it is built and are
    // still there while it is destroyed.
    ScopedUserCalendar userCalendar{kZone, 2};
    FixedClock clock{zonedTime(kZone, 2026, 12, 14, 9, 0)};
    // Held by the test as well as by the store the manager owns, so it can still be used after the
    // manager is gone.
    std::shared_ptr<FakeCalendarState> state = std::make_shared<FakeCalendarState>();
    std::unique_ptr<CalendarManager> manager = std::make_unique<CalendarManager>(
        std::make_unique<FakeCalendarStore>(state));
    // The same instant as the fixed clock. A test that needs another time of day has to move the
    // clock as well as the date it passes to refresh.
    const QDateTime now = zonedTime(kZone, 2026, 12, 14, 9, 0);
    const CalendarStoreCalendar work = calendar("work", QStringLiteral("仕事"), QStringLiteral("Google"));

    // Also called by hand in the table tests, after state and manager have been replaced. It fills
    // calendars and events only and leaves the status as the new state has it.
    void SetUp() override
    {
        state->calendars = {work};
        state->events = {fakeEvent("standup", work, zonedTime(kZone, 2026, 12, 14, 10, 0), 15)};
    }

    // Loads the day once with full access, so both lists hold something.
    void loadWithAccess()
    {
        // Only the store's status is put back. The manager goes on reporting allowed, with one
        // block and one calendar, until the test's next call changes that.
        const Status before = state->status;
        state->status = Status::fullAccess;
        manager->refresh(now, std::nullopt);
        state->status = before;
        ASSERT_EQ(manager->blocks().size(), 1);
        ASSERT_EQ(manager->availableCalendars().size(), 1);
    }

    // Answers are queued for the main thread, so without this call the manager still looks as it
    // did before the answer.
    void deliverAnswers() { QCoreApplication::processEvents(); }
};

} // namespace

TEST_F(CalendarManagerTest, RefreshFollowsTheStatusAndLeavesIssueAndRequestAlone)
{
    // A status without a name counts as denied here, whereas requestAccess treats it like
    // notDetermined and asks.
    const struct
    {
        Status status;
        Permission permission;
        bool loads;
    } cases[] = {
        {Status::notDetermined, Permission::unknown, false}, {Status::restricted, Permission::denied, false},
        {Status::denied, Permission::denied, false},         {Status::fullAccess, Permission::allowed, true},
        {Status::writeOnly, Permission::denied, false},      {kUnknownStatus, Permission::denied, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.status));
        // Each case gets a new state and manager, since the request left waiting by one case would
        // make the next one's requestAccess do nothing.
        state = std::make_shared<FakeCalendarState>();
        manager = std::make_unique<CalendarManager>(std::make_unique<FakeCalendarStore>(state));
        SetUp();
        // This puts the store's status back before the request below. With full access still in
        // force the request would read the day instead of waiting for an answer.
        loadWithAccess();
        // A request waits and an issue is shown; refresh must not touch either.
        manager->requestAccess(now, std::nullopt);
        ASSERT_TRUE(manager->isRequestingAccess());
        // Set after the request, because requestAccess clears the issue that was there.
        const CalendarManager::AccessIssue issue{QUuid::createUuid(), QStringLiteral("shown"), true};
        manager->setAccessIssue(issue);

        state->status = c.status;
        manager->refresh(now, std::nullopt);
        EXPECT_EQ(manager->permissionState(), c.permission);
        // A refresh without access empties both lists. A request that meets the same status keeps
        // them.
        EXPECT_EQ(manager->blocks().size(), c.loads ? 1 : 0);
        EXPECT_EQ(manager->availableCalendars().size(), c.loads ? 1 : 0);
        EXPECT_TRUE(manager->isRequestingAccess());
        ASSERT_TRUE(manager->accessIssue());
        EXPECT_EQ(manager->accessIssue()->id, issue.id);
        EXPECT_FALSE(state->calls.contains(QStringLiteral("reset")));
    }
}

TEST_F(CalendarManagerTest, RequestAccessActsOnTheStatus)
{
    // Each row is one status at the moment of the request. The statuses that send the user to the
    // settings appear twice, once with settings that open and once with settings that do not.
    const struct
    {
        Status status;
        bool canOpenSettings;
        std::optional<Permission> permission; // absent: stays as it was until the answer
        // Absent means that no issue is left at all, not that the old one stays.
        std::optional<QString> issue;
        bool asks;
        // Counts attempts, so a failed opening is 1 as well.
        int settingsOpened;
        bool keepsLists; // the earlier lists stay (true) or the day is read again
    } cases[] = {
        {Status::notDetermined, true, std::nullopt, std::nullopt, true, 0, true},
        {kUnknownStatus, true, std::nullopt, std::nullopt, true, 0, true},
        {Status::restricted, true, Permission::denied, kRestricted, false, 0, true},
        {Status::denied, true, Permission::denied, std::nullopt, false, 1, true},
        {Status::denied, false, Permission::denied, kOpenFailed, false, 1, true},
        {Status::writeOnly, true, Permission::denied, std::nullopt, false, 1, true},
        {Status::writeOnly, false, Permission::denied, kOpenFailed, false, 1, true},
        {Status::fullAccess, true, Permission::allowed, std::nullopt, false, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.status) << " settings " << c.canOpenSettings);
        state = std::make_shared<FakeCalendarState>();
        manager = std::make_unique<CalendarManager>(std::make_unique<FakeCalendarStore>(state));
        SetUp();
        loadWithAccess();
        // An old issue is in place in each case, so a missing issue afterwards shows that the
        // request cleared it.
        manager->setAccessIssue(CalendarManager::AccessIssue{QUuid::createUuid(), QStringLiteral("old"), true});
        // Added after the first load, so the number of blocks tells whether the day was read
        // again: 1 means the old list was kept, 2 means a new read.
        state->events.append(fakeEvent("review", work, zonedTime(kZone, 2026, 12, 14, 15, 0), 30));
        state->status = c.status;
        state->canOpenSettings = c.canOpenSettings;
        state->calls.clear();

        manager->requestAccess(now, std::nullopt);
        // The load above left the manager at allowed, which is therefore what an absent permission
        // stands for.
        EXPECT_EQ(manager->permissionState(), c.permission.value_or(Permission::allowed));
        EXPECT_EQ(manager->isRequestingAccess(), c.asks);
        EXPECT_EQ(state->pendingRequests.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(state->settingsOpened, c.settingsOpened);
        if (c.issue) {
            ASSERT_TRUE(manager->accessIssue());
            EXPECT_EQ(manager->accessIssue()->message, *c.issue);
            // Neither message offers the settings: one is about a restriction that an
            // administrator manages, the other about settings that have just failed to open.
            EXPECT_FALSE(manager->accessIssue()->offersSettings);
        } else {
            EXPECT_FALSE(manager->accessIssue()); // the old issue is cleared first
        }
        EXPECT_EQ(manager->blocks().size(), c.keepsLists ? 1 : 2);
        EXPECT_EQ(manager->availableCalendars().size(), 1);
        EXPECT_FALSE(state->calls.contains(QStringLiteral("reset")));
    }
}

TEST_F(CalendarManagerTest, APendingRequestIgnoresFurtherRequests)
{
    manager->requestAccess(now, std::nullopt);
    const CalendarManager::AccessIssue issue{QUuid::createUuid(), QStringLiteral("still shown"), false};
    // Has to come after the first request, which would have cleared it.
    manager->setAccessIssue(issue);
    state->status = Status::restricted; // would set an issue if it were read
    state->calls.clear();

    // Were this call to act on the restricted status, it would replace the issue with kRestricted
    // and set the permission to denied. The checks below rule out both.
    manager->requestAccess(now, std::nullopt);
    EXPECT_TRUE(state->calls.isEmpty());
    EXPECT_EQ(state->pendingRequests.size(), 1u);
    ASSERT_TRUE(manager->accessIssue());
    EXPECT_EQ(manager->accessIssue()->id, issue.id);
    EXPECT_EQ(manager->permissionState(), Permission::unknown);
}

TEST_F(CalendarManagerTest, AGrantedAnswerResetsTheStoreAndLoadsTheRequestedDay)
{
    // A day after the clock's date, so the test can tell whether the load uses the date given with
    // the request or the current one.
    const QDateTime requestedDay = zonedTime(kZone, 2026, 12, 15, 8, 0);
    const CalendarStoreCalendar home = calendar("home", QStringLiteral("家"), QStringLiteral("Local"));
    state->calendars = {work, home};
    state->events.append(fakeEvent("dinner", home, zonedTime(kZone, 2026, 12, 15, 19, 0), 60));
    // The date and the selection have to be kept until the answer arrives, as the answer carries
    // neither.
    manager->requestAccess(requestedDay, QSet<QString>{QStringLiteral("home")});
    // Set while the request waits, to show that a granted answer clears it.
    manager->setAccessIssue(CalendarManager::AccessIssue{QUuid::createUuid(), QStringLiteral("x"), true});
    state->calls.clear();

    state->answer(true, QStringLiteral("ignored with a granted answer"));
    EXPECT_TRUE(manager->isRequestingAccess()); // the answer waits for the main thread's queue
    EXPECT_TRUE(state->calls.isEmpty());
    deliverAnswers();

    EXPECT_FALSE(manager->isRequestingAccess());
    EXPECT_EQ(manager->permissionState(), Permission::allowed);
    EXPECT_FALSE(manager->accessIssue());
    // The reset comes before both reads, so that the lists are read from the store as it is after
    // access was granted.
    EXPECT_EQ(state->calls, (QStringList{"reset", "calendars", "events"}));
    ASSERT_EQ(state->queries.size(), 1u);
    // The request named 8:00, but the query runs from midnight to midnight of that day.
    EXPECT_EQ(state->queries[0].start, zonedTime(kZone, 2026, 12, 15));
    EXPECT_EQ(state->queries[0].end, zonedTime(kZone, 2026, 12, 16));
    EXPECT_EQ(state->queries[0].calendars, QStringList{QStringLiteral("home")});
    // The event standup is out on two counts: it is on the 14th and belongs to the calendar work.
    EXPECT_EQ(blockIds(manager->blocks()), QStringList{QStringLiteral("dinner")});
}

TEST_F(CalendarManagerTest, ARefusedAnswerExplainsAndOffersTheSettings)
{
    const struct
    {
        // An absent error adds no detail line. An error that is present but empty still adds the
        // label with nothing after it, as the last case shows.
        std::optional<QString> error;
        QString message;
    } cases[] = {
        {std::nullopt, kRefused},
        {QStringLiteral("同意の画面を閉じました"), kRefused + QStringLiteral("\n\n詳細: 同意の画面を閉じました")},
        {QString(), kRefused + QStringLiteral("\n\n詳細: ")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // The manager is reused from case to case. This load brings the permission back from
        // denied to allowed, so that each refusal has a state to change.
        loadWithAccess();
        manager->requestAccess(now, std::nullopt);
        state->answer(false, c.error);
        deliverAnswers();
        EXPECT_FALSE(manager->isRequestingAccess());
        EXPECT_EQ(manager->permissionState(), Permission::denied);
        ASSERT_TRUE(manager->accessIssue());
        EXPECT_EQ(manager->accessIssue()->message, c.message);
        EXPECT_TRUE(manager->accessIssue()->offersSettings);
        EXPECT_EQ(manager->blocks().size(), 1); // a refusal does not empty what was read
    }
}

TEST_F(CalendarManagerTest, AnAnswerAfterDisconnectIsAppliedAndOneAfterDestructionDropped)
{
    manager->requestAccess(now, std::nullopt);
    // Ends the waiting state but does not withdraw the request. The answer given below still sets
    // the permission and loads the day.
    manager->disconnect();
    EXPECT_FALSE(manager->isRequestingAccess());
    state->answer(true);
    deliverAnswers();
    EXPECT_EQ(manager->permissionState(), Permission::allowed);
    EXPECT_EQ(manager->blocks().size(), 1);

    // Forgets the permission and the block from the first half, after which the manager asks again
    // and has a request waiting when it is destroyed.
    manager->disconnect();
    manager->requestAccess(now, std::nullopt);
    manager.reset();
    state->answer(true);
    deliverAnswers(); // nothing to apply it to; the sanitizers see any touch of the old manager
    EXPECT_TRUE(state->pendingRequests.empty());
}

TEST_F(CalendarManagerTest, DisconnectForgetsInOrderAndResetsTheStoreLast)
{
    // Together with the request and the issue below, this gives all five properties something to
    // forget.
    loadWithAccess();
    manager->requestAccess(now, std::nullopt);
    manager->setAccessIssue(CalendarManager::AccessIssue{QUuid::createUuid(), kRefused, true});
    // Drops the calls made by the load and the request, so that the numbers in order count from
    // the disconnect.
    state->calls.clear();
    // Each field's notification, with how many store calls came before it.
    QStringList order;
    // The first element is written as std::pair to fix the element type, and the other braces
    // convert to it. This works only while all five signals have the same member pointer type.
    for (auto [signal, name] : {std::pair{&CalendarManager::accessIssueChanged, "issue"},
                                {&CalendarManager::isRequestingAccessChanged, "requesting"},
                                {&CalendarManager::blocksChanged, "blocks"},
                                {&CalendarManager::availableCalendarsChanged, "calendars"},
                                {&CalendarManager::permissionStateChanged, "permission"}}) {
        // The label is copied into the lambda because the loop's own variable is gone by the time
        // the signal fires. The state is read at that moment, which gives the number of calls made
        // so far.
        QObject::connect(manager.get(), signal, manager.get(), [&order, label = name, this] {
            order << QString::fromLatin1(label) + QString::number(state->calls.size());
        });
    }
    manager->disconnect();
    // A zero after each name means that the notification came before the reset. With the reset
    // done first, the entries would read "issue1" and so on.
    EXPECT_EQ(order, (QStringList{"issue0", "requesting0", "blocks0", "calendars0", "permission0"}));
    EXPECT_EQ(state->calls, QStringList{QStringLiteral("reset")});
    EXPECT_EQ(manager->permissionState(), Permission::unknown);
    EXPECT_FALSE(manager->accessIssue());
    EXPECT_FALSE(manager->isRequestingAccess());
    EXPECT_TRUE(manager->blocks().isEmpty());
    EXPECT_TRUE(manager->availableCalendars().isEmpty());
}

TEST_F(CalendarManagerTest, EveryAssignmentNotifiesAlsoWithTheSameValue)
{
    // With access denied both refreshes assign the same values, denied and two empty lists, so the
    // second one changes nothing and still has to notify.
    state->status = Status::denied;
    QSignalSpy permission(manager.get(), &CalendarManager::permissionStateChanged);
    QSignalSpy blocks(manager.get(), &CalendarManager::blocksChanged);
    QSignalSpy calendars(manager.get(), &CalendarManager::availableCalendarsChanged);
    QSignalSpy issue(manager.get(), &CalendarManager::accessIssueChanged);
    manager->refresh(now, std::nullopt);
    manager->refresh(now, std::nullopt);
    EXPECT_EQ(permission.count(), 2);
    EXPECT_EQ(blocks.count(), 2);
    EXPECT_EQ(calendars.count(), 2);
    // There was no issue to begin with, so both assignments replace nothing with nothing, and each
    // counts.
    manager->setAccessIssue(std::nullopt);
    manager->setAccessIssue(std::nullopt);
    EXPECT_EQ(issue.count(), 2);
}

TEST_F(CalendarManagerTest, OpeningTheSettingsFromAnIssue)
{
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        // Set anew in each round, since opening the settings successfully removes it.
        manager->setAccessIssue(CalendarManager::AccessIssue{QUuid::createUuid(), kRefused, true});
        state->canOpenSettings = opens;
        // The counter runs on over both rounds, so it is compared with its value before the call.
        const int before = state->settingsOpened;
        manager->openSettingsFromIssue();
        EXPECT_EQ(state->settingsOpened, before + 1);
        if (opens) {
            EXPECT_FALSE(manager->accessIssue());
        } else {
            ASSERT_TRUE(manager->accessIssue());
            // The null id does not matter, as equality leaves the id out. The old issue has been
            // replaced by one that no longer offers the settings.
            EXPECT_EQ(*manager->accessIssue(), (CalendarManager::AccessIssue{QUuid(), kOpenFailed, false}));
        }
    }
}

TEST_F(CalendarManagerTest, IssuesCompareByMessageAndSettingsOnly)
{
    const CalendarManager::AccessIssue a{QUuid::createUuid(), kRefused, true};
    const CalendarManager::AccessIssue b{QUuid::createUuid(), kRefused, true};
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a, b);
    // Here the id is the same and the comparison still fails, so the id counts neither for nor
    // against equality.
    EXPECT_NE(a, (CalendarManager::AccessIssue{a.id, kRefused, false}));
    EXPECT_NE(a, (CalendarManager::AccessIssue{a.id, kOpenFailed, true}));
}

TEST_F(CalendarManagerTest, CalendarsAreListedByAccountThenTitleInCodePointOrder)
{
    // U+1F4C5 (a surrogate pair in UTF-16) sorts after U+FF21 by code point, before it by code unit.
    const QString astral = QString::fromUcs4(U"\U0001F4C5予定");
    const QString fullWidth = QString::fromUcs4(U"\uFF21会議");
    // The empty account sorts first, then Acme before acme, because A (U+0041) precedes a
    // (U+0061). Within acme the titles follow as B, b, U+FF21, U+1F4C5. The two calendars that are
    // equal in account and title keep the store's order.
    state->calendars = {
        calendar("z", QStringLiteral("b"), QStringLiteral("acme")),
        calendar("astral", astral, QStringLiteral("acme")),
        calendar("wide", fullWidth, QStringLiteral("acme")),
        calendar("upper", QStringLiteral("B"), QStringLiteral("acme")),
        calendar("first-same", QStringLiteral("same"), QStringLiteral("Acme")),
        calendar("second-same", QStringLiteral("same"), QStringLiteral("Acme")),
        calendar("none", QStringLiteral("x"), QString()),
    };
    state->events.clear();
    state->status = Status::fullAccess;
    manager->refresh(now, std::nullopt);
    EXPECT_EQ(optionIds(manager->availableCalendars()),
              (QStringList{"none", "first-same", "second-same", "upper", "z", "wide", "astral"}));
    // An empty account is left out together with its separator. Otherwise the name is the account,
    // " / " and the title.
    EXPECT_EQ(manager->availableCalendars()[0].displayName(), QStringLiteral("x"));
    EXPECT_EQ(manager->availableCalendars()[1].displayName(), QStringLiteral("Acme / same"));
}

TEST_F(CalendarManagerTest, TheSelectionDecidesWhichCalendarsAreRead)
{
    const CalendarStoreCalendar a = calendar("a", QStringLiteral("A"), QStringLiteral("x"));
    const CalendarStoreCalendar b = calendar("b", QStringLiteral("B"), QStringLiteral("x"));
    const CalendarStoreCalendar c = calendar("c", QStringLiteral("C"), QStringLiteral("x"));
    state->calendars = {c, b, a};
    // The events start at the same moment, so the blocks keep the order given here and the
    // expected lists depend on the selection alone.
    state->events = {fakeEvent("in-a", a, now, 10), fakeEvent("in-b", b, now, 10), fakeEvent("in-c", c, now, 10)};
    state->status = Status::fullAccess;
    const struct
    {
        std::optional<QSet<QString>> selection;
        // Absent means a query without a calendar filter, which reads everything. An empty list is
        // a filter that lets nothing through, so the two must not be mixed up.
        std::optional<QStringList> queried;
        QStringList blocks;
    } cases[] = {
        {std::nullopt, std::nullopt, {"in-a", "in-b", "in-c"}},
        {QSet<QString>{}, std::nullopt, {"in-a", "in-b", "in-c"}},
        {QSet<QString>{"c", "a"}, QStringList{"a", "c"}, {"in-a", "in-c"}},
        {QSet<QString>{"gone", "b"}, QStringList{"b"}, {"in-b"}},
        // Calendars that no longer exist read nothing, never everything.
        {QSet<QString>{"gone"}, QStringList{}, {}},
    };
    for (const auto &c : cases) {
        state->queries.clear();
        manager->refresh(now, c.selection);
        // The store is queried even when no selected calendar is left, with an empty list of
        // calendars.
        ASSERT_EQ(state->queries.size(), 1u);
        // The identifiers come in sorted order, not as the store lists them: the store has c, b,
        // a, and the query for a and c names a first.
        EXPECT_EQ(state->queries[0].calendars, c.queried);
        EXPECT_EQ(blockIds(manager->blocks()), c.blocks);
        // The selection limits what is read, not what can be chosen, so all three calendars stay
        // on offer.
        EXPECT_EQ(manager->availableCalendars().size(), 3);
    }
}

TEST_F(CalendarManagerTest, BlocksAreSortedStablyByStartAndKeepTheirOwnTimes)
{
    const QDateTime yesterday = zonedTime(kZone, 2026, 12, 13, 22, 0);
    // The two ties start at 10:00 and keep the store's order, although tie-2 ends earlier and
    // tie-1 is an all-day event.
    state->events = {
        fakeEvent("late", work, zonedTime(kZone, 2026, 12, 14, 16, 0), 30),
        fakeEvent("tie-1", work, zonedTime(kZone, 2026, 12, 14, 10, 0), 30),
        fakeEvent("overnight", work, yesterday, 12 * 60),
        fakeEvent("tie-2", work, zonedTime(kZone, 2026, 12, 14, 10, 0), 5),
    };
    state->events[1].isAllDay = true;
    state->status = Status::fullAccess;
    manager->refresh(now, std::nullopt);
    EXPECT_EQ(blockIds(manager->blocks()), (QStringList{"overnight", "tie-1", "tie-2", "late"}));
    // Starts at 22:00 on the 13th and ends at 10:00 on the 14th. The block keeps both times and is
    // not cut off at midnight.
    EXPECT_EQ(manager->blocks()[0].startDate, yesterday);
    EXPECT_EQ(manager->blocks()[0].endDate, yesterday.addSecs(12 * 3600));
    EXPECT_TRUE(manager->blocks()[1].isAllDay); // all-day events stay in the list
    // The day read is the user's calendar day of the date.
    EXPECT_EQ(state->queries.back().start, zonedTime(kZone, 2026, 12, 14));
    EXPECT_EQ(state->queries.back().end, zonedTime(kZone, 2026, 12, 15));
}

TEST_F(CalendarManagerTest, ADayBeyondTheLimitKeepsWhatIsAheadAtTheMomentOfTheRead)
{
    // More timed events of 15 minutes than the limit, one a minute from midnight, listed latest
    // first, and a few all-day ones: what the day keeps follows the clock at the read, whatever
    // order the store gives the events in; all-day events do not take the timed ones' places.
    const qsizetype limit = CalendarManager::kMaxEventsPerDay;
    // The number of timed events beyond the limit. In each case the ended and later counts below
    // add up to it.
    const qsizetype extra = 7;
    QList<CalendarStoreEvent> events;
    // Event e<i> starts i minutes after midnight and ends 15 minutes later. The count runs down to
    // put the latest first, and needs a signed type for the condition to end the loop at -1.
    for (qsizetype i = limit + extra - 1; i >= 0; --i) {
        const QByteArray id = "e" + QByteArray::number(i);
        events.append(fakeEvent(id.constData(), work, zonedTime(kZone, 2026, 12, 14).addSecs(i * 60), 15));
    }
    for (const char *id : {"holiday", "birthday"}) {
        events.append(fakeEvent(id, work, zonedTime(kZone, 2026, 12, 14), 24 * 60));
        events.back().isAllDay = true;
    }
    state->events = events;
    state->status = Status::fullAccess;

    const struct
    {
        int hour;
        int minute;
        // At 0:20, e5 has just ended (5 + 15 = 20) and e6 runs until 0:21. Six events are over,
        // which leaves limit + 1, so one later event has to go as well.
        qsizetype first; // the kept timed events are e<first> to e<first + limit - 1>
        qsizetype ended;
        qsizetype later;
    } cases[] = {
        {0, 0, 0, 0, extra},     // all ahead: the earliest
        {0, 20, 6, 6, 1},        // e0 to e5 have ended, e6 is in progress
        {9, 0, extra, extra, 0}, // all ended: those that ended last
    };
    // The 9:00 case needs the last event to be over by then. It ends limit + 21 minutes after
    // midnight, so the table holds for a limit of up to 519.
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hour << ":" << c.minute);
        const QDateTime at = zonedTime(kZone, 2026, 12, 14, c.hour, c.minute);
        clock.set(at);
        manager->refresh(at, std::nullopt);

        QStringList expected{"holiday", "birthday"};
        for (qsizetype i = c.first; i < c.first + limit; ++i)
            expected << QStringLiteral("e%1").arg(i);
        // Only the midnight case needs the moves below. There e0 starts together with the all-day
        // events and stands before them in the store, giving e0, holiday, birthday, e1. In the
        // other cases the first timed event starts later, and the moves change nothing.
        QStringList ids = blockIds(manager->blocks());
        // The all-day events start with the first timed one; the stable order puts them where the
        // store had them.
        ids.move(ids.indexOf(QStringLiteral("holiday")), 0);
        ids.move(ids.indexOf(QStringLiteral("birthday")), 1);
        EXPECT_EQ(ids, expected);
        const CalendarLeftOutEvents &leftOut = manager->leftOutEvents();
        EXPECT_EQ(leftOut.ended, c.ended);
        EXPECT_EQ(leftOut.later, c.later);
        // The all-day events are kept in addition to the limit, so the list holds limit + 2
        // blocks.
        EXPECT_EQ(leftOut.allDay, 0);
        EXPECT_EQ(manager->leftOutEventCount(), extra);
        // Each timed event has to be either kept or named among the left out ones, and not both.
        for (qsizetype i = 0; i < limit + extra; ++i) {
            const bool kept = i >= c.first && i < c.first + limit;
            EXPECT_EQ(leftOut.contains(QStringLiteral("e%1").arg(i)), !kept) << i;
        }
        EXPECT_FALSE(leftOut.contains(QStringLiteral("holiday")));
    }

    // A day within the limit leaves nothing out again, and so does a disconnect.
    state->events = {fakeEvent("standup", work, zonedTime(kZone, 2026, 12, 14, 10, 0), 15)};
    manager->refresh(now, std::nullopt);
    EXPECT_EQ(manager->leftOutEventCount(), 0);
    EXPECT_TRUE(manager->leftOutEvents().keys.empty());
    // The full day is loaded again so that the disconnect has something to clear. The clock still
    // stands at 9:00 from the last case, so e0 is among the left out events until then.
    state->events = events;
    manager->refresh(now, std::nullopt);
    ASSERT_EQ(manager->leftOutEventCount(), extra);
    manager->disconnect();
    EXPECT_EQ(manager->leftOutEventCount(), 0);
    EXPECT_FALSE(manager->leftOutEvents().contains(QStringLiteral("e0")));
    EXPECT_TRUE(manager->blocks().isEmpty());
}

TEST_F(CalendarManagerTest, ADayOfTwentyThreeHoursEndsAtTheNextMidnight)
{
    // Replaces the fixture's zone until the end of the test, so the day's limits have to follow
    // the zone in force at the refresh and not one remembered from construction.
    ScopedUserCalendar berlin("Europe/Berlin");
    state->status = Status::fullAccess;
    manager->refresh(zonedTime("Europe/Berlin", 2027, 3, 28, 12, 0), std::nullopt);
    EXPECT_EQ(state->queries.back().start, zonedTime("Europe/Berlin", 2027, 3, 28));
    EXPECT_EQ(state->queries.back().end, zonedTime("Europe/Berlin", 2027, 3, 29));
    // On this day clocks in Berlin go from 2:00 straight to 3:00. Adding 24 hours to its midnight
    // would end the query at 1:00 on the 29th and take in an hour of the next day.
    EXPECT_EQ(state->queries.back().start.secsTo(state->queries.back().end), 23 * 3600);
}

TEST_F(CalendarManagerTest, EventsBecomeBlocks)
{
    CalendarStoreEvent full = fakeEvent("full", work, now, 45);
    // Present but empty, unlike the title of bare below, which is absent. Only the absent one is
    // replaced by 予定.
    full.title = QString();
    full.location = QStringLiteral("  会議室A \n");
    full.url = QStringLiteral("https://example.com/e/1");
    full.notes = QStringLiteral("議題");
    full.attendees = {
        {QStringLiteral("  佐藤 \n"), QStringLiteral("mailto:sato@example.com")}, // a name wins
        {QStringLiteral(" \t"), QStringLiteral(" mailto:kim@example.com ")},      // a blank name gives the address
        {std::nullopt, QStringLiteral("mailto:lee@example.com")},
        {QStringLiteral("   "), QStringLiteral("  ")}, // neither: left out
        {std::nullopt, std::nullopt},
    };
    // Starts a minute after the other event, so it sorts second and can be found at index 1.
    CalendarStoreEvent bare = fakeEvent("bare", work, now.addSecs(60), 0);
    bare.eventIdentifier.reset();
    bare.title.reset();
    state->events = {full, bare};
    state->status = Status::fullAccess;
    manager->refresh(now, std::nullopt);
    ASSERT_EQ(manager->blocks().size(), 2);
    const CalendarBlock &b = manager->blocks()[0];
    EXPECT_EQ(b.id, QStringLiteral("full"));
    EXPECT_EQ(b.title, QString()); // an empty title stays empty
    EXPECT_EQ(b.startDate, now);
    EXPECT_EQ(b.endDate, now.addSecs(45 * 60));
    EXPECT_EQ(b.calendarName, QStringLiteral("仕事"));
    EXPECT_EQ(b.calendarIdentifier, QStringLiteral("work"));
    EXPECT_EQ(b.sourceTitle, QStringLiteral("Google"));
    EXPECT_EQ(b.location, QStringLiteral("  会議室A \n")); // unchanged, not trimmed
    EXPECT_EQ(b.url, QStringLiteral("https://example.com/e/1"));
    EXPECT_EQ(b.notes, QStringLiteral("議題"));
    // Three of the five attendees remain, in their original order. Names and addresses are
    // trimmed, and an address keeps its mailto: prefix.
    EXPECT_EQ(b.attendees,
              (QList<QString>{QStringLiteral("佐藤"), QStringLiteral("mailto:kim@example.com"),
                              QStringLiteral("mailto:lee@example.com")}));
    EXPECT_FALSE(b.isAllDay);

    const CalendarBlock &unnamed = manager->blocks()[1];
    EXPECT_EQ(unnamed.title, QStringLiteral("予定"));
    EXPECT_FALSE(unnamed.location);
    EXPECT_TRUE(unnamed.attendees.isEmpty());
    // Without an identifier from the store, each load makes a new random one.
    EXPECT_TRUE(QUuid::fromString(unnamed.id).version() == QUuid::Random);
    // The made-up identifier is in upper case, which QUuid's own text form is not.
    EXPECT_EQ(unnamed.id, unnamed.id.toUpper());
    // Copied, because the refresh below replaces the list that the block belongs to.
    const QString first = unnamed.id;
    manager->refresh(now, std::nullopt);
    EXPECT_NE(manager->blocks()[1].id, first);
}

TEST_F(CalendarManagerTest, AChangedAnswerOnTheConsentPageIsPassedOn)
{
    QSignalSpy changed(manager.get(), &CalendarManager::authorizationChanged);
    // Emitted on the manager's own store in place of a real change. One signal from the store has
    // to give exactly one from the manager.
    Q_EMIT manager->store().authorizationChanged();
    EXPECT_EQ(changed.count(), 1);
}
