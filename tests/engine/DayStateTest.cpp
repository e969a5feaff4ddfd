/*
 * Exercises the day state of an engine built by the fixture: which phase of the day permits
 * executing or modifying, which plan counts as today's, how the task lists are filtered and
 * ordered, what the minute totals add up to, and how the calendar follows a zone change. The tests
 * insert records into the model context, then read the answers back through root->day(). Time
 * moves through the fixture's clock, and the day changes for the lists when a tick is handled, not
 * when the clock is set.
 */
#include "engine/Orderings.h"
#include "support/EngineDayFixture.h"

#include <cmath>

using DayGates = EngineDayFixture;

// Each row builds one phase from an empty set of plans and reviews, then both gates are read.
// Modifying stays open before the day starts; executing needs a started day, and a review closed
// today shuts both.
TEST_F(DayGates, ThePhasesOfTheDayDecideWhatIsAllowed)
{
    const struct
    {
        const char *phase;
        std::function<void(EngineDayFixture &)> setup;
        bool execute;
        bool modify;
    } cases[] = {
        {"no plan", [](EngineDayFixture &) {}, false, true},
        {"planned, not started", [](EngineDayFixture &f) { f.root->lifecycle().ensureTodayPlan(); }, false, true},
        {"working day", [](EngineDayFixture &f) { f.startDay(); }, true, true},
        {"a review of today without closedAt",
         [](EngineDayFixture &f) {
             // Here the review exists but the day stays open: the gates look at closedAt, not at
             // whether a review record is present.
             f.startDay();
             f.root->modelContext().insert(
                 std::make_unique<DayReview>(f.root->day().now(), QString(), 0, 0, 0, QString()));
         },
         true, true},
        {"closed yesterday, started today",
         [](EngineDayFixture &f) {
             // The review is dated and closed on the 13th while now is on the 14th, so it must not
             // shut today's gates.
             f.startDay();
             f.root->modelContext()
                 .insert(std::make_unique<DayReview>(f.at(13, 0), QString(), 0, 0, 0, QString()))
                 ->setClosedAt(f.at(13, 20));
         },
         true, true},
        {"closed today, never started",
         [](EngineDayFixture &f) {
             // The plan is made but not started, so execution would be off anyway; what the closed
             // review adds is that modifying turns false, unlike in the "planned, not started"
             // row.
             f.root->lifecycle().ensureTodayPlan();
             f.root->modelContext()
                 .insert(std::make_unique<DayReview>(f.at(14, 0), QString(), 0, 0, 0, QString()))
                 ->setClosedAt(f.at(14, 8));
         },
         false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.phase);
        // Every row starts again from a reopened engine with its plans and reviews removed, so
        // that nothing from the row before decides the result. Both loops walk a copy of the list,
        // because removing a record while iterating over the live list could invalidate the
        // iterator.
        reopen();
        for (DayPlan *p : std::vector<DayPlan *>(root->day().dayPlans.records()))
            root->modelContext().remove(p);
        for (DayReview *r : std::vector<DayReview *>(root->day().dayReviews.records()))
            root->modelContext().remove(r);
        c.setup(*this);
        EXPECT_EQ(root->day().canExecuteToday(), c.execute);
        EXPECT_EQ(root->day().canModifyToday(), c.modify);
    }
}

TEST_F(DayGates, TodaysPlanIsTheEarliestOfTheDayAndTheCloseActionFollowsTheReview)
{
    // The plan dated 12:00 goes in first and the one dated 00:00 second, so insertion order and
    // date order disagree. The second dates disagree as well, 9:00 against 10:00, which shows that
    // todayPlan() goes by the first one.
    auto *later = root->modelContext().insert(std::make_unique<DayPlan>(at(14, 12), at(14, 9), at(14, 18)));
    auto *earlier = root->modelContext().insert(std::make_unique<DayPlan>(at(14, 0), at(14, 10), at(14, 19)));
    EXPECT_EQ(root->day().todayPlan(), earlier);                    // the plan query's order
    EXPECT_EQ(root->day().persistedPlan(root->day().now()), later); // the fetch order

    // Without a closed review the request opens the review sheet. The flag is put back to false by
    // hand so that the second request, made after the review is closed, can be seen to leave it
    // alone and switch the sidebar instead.
    root->lifecycle().requestCloseDay();
    EXPECT_TRUE(presentation.review);
    presentation.setShowingReview(false);
    root->modelContext()
        .insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()))
        ->setClosedAt(clock.current());
    root->lifecycle().requestCloseDay();
    EXPECT_FALSE(presentation.review);
    EXPECT_EQ(presentation.sidebarItem, TodaySidebarItem::review);
}

using TodayLists = EngineDayFixture;

TEST_F(TodayLists, TodayOrderPutsAdjustedTasksLastAndKeepsTies)
{
    // Sets the status as raw text rather than through the enum, which is the only way to store a
    // value such as "weird" that the enum has no name for.
    auto make = [this](const char *title, const char *status, double sortOrder) {
        TaskItem *t = addTask(QString::fromUtf8(title), 10, sortOrder);
        t->setStatusRaw(QString::fromLatin1(status));
        return t;
    };
    make("planned 2", "planned", 2);
    make("carried -5", "carriedOver", -5);
    make("completed 0", "completed", 0);
    make("paused 1", "paused", 1);
    make("tie first", "planned", 3);
    make("tie second", "planned", 3);
    // NaN compares false with every number in both directions, so a plain less-than would break
    // the strict ordering a sort relies on. The expected list gives it a fixed place: after the
    // numbered tasks, before the carried-over one.
    make("not a number", "planned", std::nan(""));
    make("unknown status", "weird", 4);
    addTask(QStringLiteral("deleted"), 10, 0)->softDelete(clock.current());
    addTask(QStringLiteral("tomorrow"), 10, 0, at(15, 0));
    addTask(QStringLiteral("last second of today"), 10, 5, at(14, 23, 59, 59));

    // The carried-over task comes last although -5 is the lowest sort order, so status outranks
    // the number. The two tasks at 3 keep the order they were added in, and the unknown status
    // sorts among the active ones. The deleted task and tomorrow's are left out, while 23:59:59
    // still belongs to today.
    EXPECT_EQ(titles(root->day().todayTasks()),
              (QStringList{"completed 0", "paused 1", "planned 2", "tie first", "tie second", "unknown status",
                           "last second of today", "not a number", "carried -5"}));
    EXPECT_EQ(titles(root->day().activeTasks()),
              (QStringList{"paused 1", "planned 2", "tie first", "tie second", "unknown status", "last second of today",
                           "not a number"}));
    EXPECT_EQ(titles(root->day().adjustedTasks()), QStringList{"carried -5"});

    // The lists follow changes at once.
    taskNamed(QStringLiteral("tie second"))->setSortOrder(-1);
    // With -1 it passes "paused 1", which led the active list until now.
    EXPECT_EQ(root->day().activeTasks().front()->title(), "tie second");
    // And they move to the next day with `now`, not before.
    clock.set(at(15, 0, 0, 1));
    // The clock already reads one second past midnight, yet the list still holds the nine tasks of
    // the 14th until the tick is handled.
    EXPECT_EQ(root->day().todayTasks().size(), 9u);
    root->lifecycle().handleTick(clock.current());
    const QStringList next = titles(root->day().todayTasks());
    EXPECT_TRUE(next.contains("tomorrow"));
    EXPECT_FALSE(next.contains("completed 0")); // finished work stays on its day
    for (const TaskItem *t : root->day().todayTasks())
        EXPECT_EQ(UserCalendar::current().dayOf(t->plannedDate()), QDate(2026, 12, 15));
}

// Minutes are rounded for each task before they are summed, and the figures are chosen so that
// rounding the sum instead would show.
TEST_F(TodayLists, CountsAndTotals)
{
    TaskItem *running = addTask(QStringLiteral("running"), 25, 0);
    running->setStatus(TaskStatus::running);
    // 61 seconds of running take one minute off the estimate of 25, leaving 24.
    running->setStartedAt(clock.current().addSecs(-61));
    running->setHasStarted(true);
    TaskItem *over = addTask(QStringLiteral("over"), 1, 1);
    over->setActualSeconds(4000);
    over->setHasStarted(true);
    over->setStatus(TaskStatus::paused);
    TaskItem *calendar = addTask(QStringLiteral("calendar"), 30, 2, {}, TaskSource::calendar);
    calendar->setStatus(TaskStatus::completed);
    calendar->setActualSeconds(600);
    TaskItem *done = addTask(QStringLiteral("done"), 10, 3);
    done->setStatus(TaskStatus::completed);
    done->setActualSeconds(59);
    addTask(QStringLiteral("fresh"), 15, 4);

    // In the order the tasks are added: 24 for "running", 0 for "over", whose 66 minutes against
    // an estimate of 1 must not go negative, and 15 for "fresh". The completed tasks add nothing.
    EXPECT_EQ(root->day().remainingEstimate(), 24 + 0 + 15);
    // 4000 seconds give 66 whole minutes, 600 give 10 and 59 give 0, so 76; the 4659 seconds taken
    // together would give 77. The running task adds 0 because its current stretch is not yet in
    // its actual seconds.
    EXPECT_EQ(root->day().totalActual(), 0 + 66 + 10 + 0 + 0);
    // The calendar task is completed too, but its source keeps it out of this list.
    EXPECT_EQ(titles(root->day().completedTasks()), QStringList{"done"});
    EXPECT_EQ(titles(root->day().notStartedTasks()), QStringList{"fresh"});
    EXPECT_EQ(titles(root->day().startedTasks()), (QStringList{"running", "over"}));
    EXPECT_EQ(root->day().formattedToday(), QStringLiteral("2026年12月14日（月）"));
}

// A laptop carried from Tokyo to New York: the next tick reads the system's zone again, and
// today's list, the date and the context's index of days follow it without a restart.
TEST_F(TodayLists, FollowAChangeOfTheSystemZoneAtTheNextTick)
{
    QByteArray systemZone = "Asia/Tokyo";
    // The reader captures systemZone by reference, so assigning to that variable is how the test
    // moves the laptop. The new zone shows only when the reader is next called.
    UserCalendar::setSystemReader([&systemZone] { return UserCalendar(QTimeZone(systemZone), 2); });
    UserCalendar::refreshSystem();
    UserCalendar::setOverride(std::nullopt); // the system calendar, not the fixture's fixed one

    // Now is Monday 09:00 in Tokyo, which is Sunday 19:00 in New York.
    addTask(QStringLiteral("Monday morning in Tokyo, Sunday evening in New York"), 10, 0);
    // New York is 14 hours behind Tokyo in December: 20:00 on Monday becomes 06:00 on Monday, and
    // 05:00 becomes 15:00 on Sunday.
    addTask(QStringLiteral("Monday night in Tokyo, Monday morning in New York"), 10, 1, at(14, 20));
    addTask(QStringLiteral("Monday dawn in Tokyo, Sunday afternoon in New York"), 10, 2, at(14, 5));
    tick(1);
    EXPECT_EQ(titles(root->day().todayTasks()).size(), 3);
    EXPECT_EQ(root->day().formattedToday(), QStringLiteral("2026年12月14日（月）"));

    systemZone = "America/New_York";
    EXPECT_EQ(titles(root->day().todayTasks()).size(), 3); // nothing reads the system between ticks
    tick(1);
    EXPECT_EQ(UserCalendar::current().timeZone().id(), QByteArray("America/New_York"));
    EXPECT_EQ(titles(root->day().todayTasks()),
              (QStringList{"Monday morning in Tokyo, Sunday evening in New York",
                           "Monday dawn in Tokyo, Sunday afternoon in New York"}));
    EXPECT_EQ(root->day().formattedToday(), QStringLiteral("2026年12月13日（日）"));
    // The index keys days by Julian day number. It must regroup after the zone change too: only
    // the 20:00 task still falls on the 14th.
    RecordIndex &index = root->modelContext().index();
    EXPECT_EQ(index.dayOf(clock.current()), QDate(2026, 12, 13).toJulianDay());
    EXPECT_EQ(index.tasksOn(QDate(2026, 12, 14).toJulianDay()).size(), 1u);

    // Back home: the same tick brings Tokyo's days back.
    systemZone = "Asia/Tokyo";
    tick(1);
    EXPECT_EQ(titles(root->day().todayTasks()).size(), 3);

    // The reader has to go before the test returns, since it refers to the local systemZone.
    UserCalendar::setSystemReader({});
    UserCalendar::refreshSystem();
}
