/*
 * Checks which calendar blocks are offered for display and that a changed authorization asks for a
 * new read. Each test builds a root of its own over a fake store, with its database and settings
 * in the fixture's directory. The first test fills the manager once and then varies the setting
 * and the permission, which the integration applies whenever the visible blocks are requested. The
 * second puts recording hooks in place of the real ones and lets the store announce a change.
 */
#include "support/FakeCalendarStore.h"
#include "support/QStringPrinter.h"

#include "integration/CalendarIntegration.h"
#include "support/EngineFixture.h"

#include <QCoreApplication>

namespace {
using Status = CalendarAuthorizationStatus;
} // namespace

class VisibleCalendarBlocksTest : public EngineFixture
{
};

TEST_F(VisibleCalendarBlocksTest, OnlyWithTheIntegrationOnAndAccessAllowedAndNeverAllDay)
{
    // Shared with the store, which moves into the manager; through this pointer the test can still
    // change the status afterwards.
    auto state = std::make_shared<FakeCalendarState>();
    const CalendarStoreCalendar work{QStringLiteral("work"), QStringLiteral("仕事"), QString()};
    CalendarStoreEvent allDay = fakeEvent("holiday", work, zonedTime(kZone, 2026, 12, 14), 24 * 60);
    allDay.isAllDay = true;
    state->events = {fakeEvent("a", work, zonedTime(kZone, 2026, 12, 14, 10, 0), 30), allDay,
                     fakeEvent("b", work, zonedTime(kZone, 2026, 12, 14, 11, 0), 30)};
    StoreOpenError error;
    WindowState calendarWindow([](std::function<void()>, int) {}); // this root's own, shown nowhere
    AppRoot calendarRoot(ModelContext::open(dir.filePath(QStringLiteral("calendar.sqlite")), &error),
                         std::make_unique<AppSettings>(dir.filePath(QStringLiteral("calendar.conf"))),
                         std::make_unique<CalendarManager>(std::make_unique<FakeCalendarStore>(state)), calendarWindow);
    CalendarManager &manager = calendarRoot.calendarManager();

    const QStringList timed{QStringLiteral("a"), QStringLiteral("b")};
    state->status = Status::fullAccess;
    manager.refresh(calendarRoot.day().now(), std::nullopt);
    // The manager holds the all-day event too, so it is the integration that leaves it out below.
    ASSERT_EQ(manager.blocks().size(), 3);
    EXPECT_EQ(blockIds(calendarRoot.calendarIntegration().visibleCalendarBlocks()), timed);

    calendarRoot.settings().setCalendarIntegrationEnabled(false);
    EXPECT_TRUE(calendarRoot.calendarIntegration().visibleCalendarBlocks().isEmpty()); // still held, but not used
    calendarRoot.settings().setCalendarIntegrationEnabled(true);
    EXPECT_EQ(blockIds(calendarRoot.calendarIntegration().visibleCalendarBlocks()), timed);

    state->status = Status::denied;
    manager.requestAccess(calendarRoot.day().now(), std::nullopt); // keeps what it read
    ASSERT_EQ(manager.permissionState(), CalendarManager::PermissionState::denied);
    // Confirms that the blocks are still held, so the empty result below comes from the denied
    // permission and not from lost data.
    ASSERT_EQ(manager.blocks().size(), 3);
    EXPECT_TRUE(calendarRoot.calendarIntegration().visibleCalendarBlocks().isEmpty());
}

TEST_F(VisibleCalendarBlocksTest, AChangedAnswerReadsTheCalendarAgainAsOnReturningToTheApplication)
{
    // Declared before the root, which is given a pointer to it, so it outlives the root. Only the
    // refresh is recorded; the other two overrides do nothing.
    struct RecordingHooks : CalendarHooks
    {
        std::vector<QDateTime> refreshed;
        void refreshCalendarIfEnabled(const QDateTime &day) override { refreshed.push_back(day); }
        void mirrorReadEvents(const QDateTime &) override {}
        bool completeElapsedCalendarTasks(const std::vector<TaskItem *> &, const QDateTime &) override { return false; }
    } hooks;
    auto state = std::make_shared<FakeCalendarState>();
    auto store = std::make_unique<FakeCalendarStore>(state);
    // Taken before the store is moved into the manager, which owns it from then on; the pointer is
    // good while the root lives.
    FakeCalendarStore *fake = store.get();
    StoreOpenError error;
    WindowState calendarWindow([](std::function<void()>, int) {}); // this root's own, shown nowhere
    AppRoot calendarRoot(ModelContext::open(dir.filePath(QStringLiteral("calendar.sqlite")), &error),
                         std::make_unique<AppSettings>(dir.filePath(QStringLiteral("calendar.conf"))),
                         std::make_unique<CalendarManager>(std::move(store)), calendarWindow);
    calendarRoot.setCalendarHooks(&hooks);
    // The hook is called during the emit, so the result can be checked without running an event
    // loop.
    Q_EMIT fake->authorizationChanged();
    ASSERT_EQ(hooks.refreshed.size(), 1u);
    EXPECT_EQ(hooks.refreshed[0], calendarRoot.day().now());
}
