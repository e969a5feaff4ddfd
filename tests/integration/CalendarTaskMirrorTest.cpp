#include "CalendarTaskFixture.h"

#include "model/ModelContext.h"
#include "planning/PlanningSession.h"

#include <algorithm>

namespace {
const QString kSync = QStringLiteral("Calendar同期");
} // namespace

class CalendarTaskMirrorTest : public CalendarTaskFixture
{
};

TEST_F(CalendarTaskMirrorTest, CreatesOneTaskPerEventWithTheEventsFields)
{
    CalendarStoreEvent standup = event("standup", 10, 0, 30);
    standup.location = QStringLiteral("会議室A");
    standup.url = QStringLiteral("https://meet.google.com/abc-defg-hij");
    standup.notes = QStringLiteral("議題");
    standup.attendees = {{QStringLiteral("佐藤"), std::nullopt},
                         {std::nullopt, QStringLiteral("mailto:b@example.com")}};
    show({standup, event("review", 13, 0, 90)});

    ASSERT_EQ(calendarTasks().size(), 2u);
    const TaskItem *task = taskOfEvent(QStringLiteral("standup"));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->title(), QStringLiteral("standup"));
    EXPECT_EQ(task->estimatedMinutes(), 30);
    EXPECT_EQ(task->plannedDate(), root->day().now()); // the time passed, not the start of the day
    EXPECT_EQ(task->status(), TaskStatus::planned);
    EXPECT_EQ(task->scheduledStartAt(), at(14, 10));
    EXPECT_EQ(task->scheduledEndAt(), at(14, 10, 30));
    EXPECT_EQ(task->calendarIdentifier(), QStringLiteral("work"));
    EXPECT_EQ(task->calendarName(), QStringLiteral("仕事"));
    EXPECT_EQ(task->calendarLocation(), QStringLiteral("会議室A"));
    EXPECT_EQ(task->calendarURL(), QStringLiteral("https://meet.google.com/abc-defg-hij"));
    EXPECT_EQ(task->calendarNotes(), QStringLiteral("議題"));
    EXPECT_EQ(task->calendarAttendeesRaw(), QStringLiteral("佐藤\nmailto:b@example.com"));
    EXPECT_FALSE(task->deletedAt());

    const TaskItem *review = taskOfEvent(QStringLiteral("review"));
    ASSERT_TRUE(review);
    EXPECT_EQ(review->estimatedMinutes(), 90);
    EXPECT_EQ(review->calendarAttendeesRaw(), QString()); // empty, not absent
    EXPECT_TRUE(review->calendarAttendeesRaw().has_value());
    EXPECT_FALSE(review->calendarLocation().has_value());
    // The first event went to the end of an empty day (0), the second just after it.
    EXPECT_EQ(task->sortOrder(), 0);
    EXPECT_DOUBLE_EQ(review->sortOrder(), 0.01);
    EXPECT_FALSE(root->modelContext().hasChanges()); // saved
}

TEST_F(CalendarTaskMirrorTest, UpdatesTheTaskOfAnEventAndKeepsTheUsersOrderAndWork)
{
    show({event("standup", 10, 0, 30)});
    TaskItem *task = taskOfEvent(QStringLiteral("standup"));
    ASSERT_TRUE(task);
    task->setSortOrder(42);
    task->setNote(QStringLiteral("メモ"));
    clock.advanceSeconds(60);

    CalendarStoreEvent moved = event("standup", 11, 0, 45);
    moved.title = QStringLiteral("朝会");
    show({moved});

    ASSERT_EQ(calendarTasks().size(), 1u);
    EXPECT_EQ(task->title(), QStringLiteral("朝会"));
    EXPECT_EQ(task->estimatedMinutes(), 45);
    EXPECT_EQ(task->scheduledStartAt(), at(14, 11));
    EXPECT_EQ(task->sortOrder(), 42);
    EXPECT_EQ(task->note(), QStringLiteral("メモ"));
    EXPECT_EQ(task->updatedAt(), clock.current());
}

TEST_F(CalendarTaskMirrorTest, TwoPassesInARowCreateNoSecondTask)
{
    show({event("standup", 10, 0, 30)});
    mirror().syncCalendarTasks(root->day().now());
    show({event("standup", 10, 0, 30)});
    EXPECT_EQ(calendarTasks().size(), 1u);
}

TEST_F(CalendarTaskMirrorTest, AVanishedEventTakesItsPlannedUnstartedTaskAndBringsItBack)
{
    CalendarStoreEvent allDay = event("offsite", 0, 0, 24 * 60);
    show({event("standup", 10, 0, 30), allDay});
    TaskItem *task = taskOfEvent(QStringLiteral("standup"));
    ASSERT_TRUE(task);
    ASSERT_FALSE(taskOfEvent(QStringLiteral("offsite"))->deletedAt());

    clock.advanceSeconds(60);
    const QDateTime vanishedAt = clock.current();
    allDay.isAllDay = true; // an event that became all-day counts as gone
    show({allDay});
    EXPECT_EQ(task->deletedAt(), vanishedAt);
    EXPECT_EQ(taskOfEvent(QStringLiteral("offsite"))->deletedAt(), vanishedAt);

    clock.advanceSeconds(60);
    show({});
    EXPECT_EQ(task->deletedAt(), vanishedAt); // an earlier deletion time stays

    CalendarStoreEvent back = event("standup", 10, 15, 30);
    show({back});
    EXPECT_FALSE(task->deletedAt());
    EXPECT_EQ(task->scheduledStartAt(), at(14, 10, 15));
    EXPECT_EQ(calendarTasks().size(), 2u);
}

TEST_F(CalendarTaskMirrorTest, OnlyPlannedUnstartedTasksVanish)
{
    struct Case
    {
        const char *status;
        bool hasStarted;
        bool vanishes;
    };
    const Case cases[] = {
        {"planned", false, true},    {"planned", true, false},  {"paused", true, false},
        {"completed", false, false}, {"running", false, false}, {"someday", false, true}, // unknown reads as planned
    };
    std::vector<TaskItem *> tasks;
    for (const Case &c : cases) {
        TaskItem *task = addCalendarTask(QString::fromUtf8(c.status) + QString::number(tasks.size()), 1);
        task->setStatusRaw(QString::fromUtf8(c.status));
        task->setHasStarted(c.hasStarted);
        tasks.push_back(task);
    }
    TaskItem *withoutEvent = addTask(QStringLiteral("no event"), 30, 1, std::nullopt, TaskSource::calendar);
    show({});
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(tasks[i]->isDeleted(), cases[i].vanishes) << cases[i].status << cases[i].hasStarted;
    EXPECT_FALSE(withoutEvent->isDeleted());
}

TEST_F(CalendarTaskMirrorTest, ADeletedTaskComesBackOnlyWhilePlanned)
{
    TaskItem *planned = addCalendarTask(QStringLiteral("a"), 1);
    planned->softDelete(at(14, 8));
    TaskItem *completed = addCalendarTask(QStringLiteral("b"), 2);
    completed->setStatus(TaskStatus::completed);
    completed->softDelete(at(14, 8));
    show({event("a", 10, 0, 30), event("b", 10, 0, 45)});
    EXPECT_FALSE(planned->isDeleted());
    EXPECT_TRUE(completed->isDeleted());
    EXPECT_EQ(completed->estimatedMinutes(), 45); // refreshed all the same
}

TEST_F(CalendarTaskMirrorTest, AHiddenTaskIsSkippedForGood)
{
    show({event("standup", 10, 0, 30)});
    TaskItem *task = taskOfEvent(QStringLiteral("standup"));
    ASSERT_TRUE(task);
    root->listEditing().deleteTask(task);
    ASSERT_TRUE(task->calendarHiddenAt());
    const QDateTime hiddenAt = *task->calendarHiddenAt();
    clock.advanceSeconds(60);

    CalendarStoreEvent renamed = event("standup", 10, 0, 30);
    renamed.title = QStringLiteral("renamed");
    show({renamed});
    EXPECT_EQ(calendarTasks().size(), 1u);
    EXPECT_EQ(task->title(), QStringLiteral("standup"));
    EXPECT_EQ(task->calendarHiddenAt(), hiddenAt);
    EXPECT_TRUE(task->isDeleted());

    show({});
    EXPECT_EQ(task->calendarHiddenAt(), hiddenAt);
}

// The day's tasks are looked at in the order of the list of all tasks (ascending sort order, ties
// in order of arrival), not in the order they arrived.
TEST_F(CalendarTaskMirrorTest, OfTwoTasksOfOneEventTheLaterInListOrderIsUpdated)
{
    TaskItem *later = addCalendarTask(QStringLiteral("standup"), 5);
    TaskItem *earlier = addCalendarTask(QStringLiteral("standup"), 1);
    show({event("standup", 10, 0, 50)});
    EXPECT_EQ(calendarTasks().size(), 2u);
    EXPECT_EQ(later->estimatedMinutes(), 50);
    EXPECT_EQ(earlier->estimatedMinutes(), 30);
    EXPECT_FALSE(earlier->isDeleted()); // its event is still visible
}

TEST_F(CalendarTaskMirrorTest, CarriedCopiesOfCalendarTasksLeaveTheDay)
{
    // A calendar task of yesterday, deleted since, and one that shares its id with an ordinary task.
    TaskItem *yesterday = addCalendarTask(QStringLiteral("old"), 1, at(13, 9));
    yesterday->softDelete(at(13, 18));
    TaskItem *ordinary = addTask(QStringLiteral("ordinary"), 30, 1, at(12, 9));
    TaskItem *sharing = addCalendarTask(QStringLiteral("sharing"), 1, at(11, 9));
    sharing->setId(ordinary->id());

    auto copyOf = [this](const TaskItem *from, const char *title) {
        TaskItem *copy = addTask(QString::fromUtf8(title), 30, 3, std::nullopt, TaskSource::carryOver);
        copy->setCarriedOverFromTaskId(from->id());
        return copy;
    };
    TaskItem *planned = copyOf(yesterday, "planned copy");
    TaskItem *completed = copyOf(yesterday, "completed copy");
    completed->setStatus(TaskStatus::completed);
    TaskItem *ofShared = copyOf(ordinary, "copy of a shared id");
    TaskItem *running = copyOf(yesterday, "running copy");
    startDay();
    root->execution().start(running);
    ASSERT_EQ(running->statusRaw(), QStringLiteral("running"));
    TaskItem *ofOrdinary = copyOf(addTask(QStringLiteral("mine"), 30, 1, at(13, 9)), "copy of mine");

    clock.advanceSeconds(10 * 60);
    show({});
    EXPECT_TRUE(planned->isDeleted());
    EXPECT_TRUE(completed->isDeleted());
    EXPECT_TRUE(ofShared->isDeleted());
    EXPECT_FALSE(ofOrdinary->isDeleted());
    // The running copy was stopped first: its entry closed at the pass, its ten minutes credited.
    EXPECT_TRUE(running->isDeleted());
    EXPECT_NE(running->statusRaw(), QStringLiteral("running"));
    EXPECT_EQ(running->actualSeconds(), 10 * 60);
    const std::vector<TimeEntry *> entries = entriesOf(running);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->endedAt(), clock.current());
    EXPECT_TRUE(root->modelContext().index().openEntries().empty());
}

TEST_F(CalendarTaskMirrorTest, EstimatesAreTheWholeMinutesOfTheEventInsideTheDay)
{
    struct Case
    {
        QDateTime start;
        qint64 seconds;
        qint64 minutes;
    };
    const QDateTime day = at(14, 12);
    const Case cases[] = {
        {at(14, 10), 0, 1},
        {at(14, 10), 30, 1},
        {at(14, 10), 90, 1},
        {at(14, 10), 59 * 60 + 59, 59},
        {at(14, 10), 60 * 60, 60},
        {at(14, 10), -600, 1},
        {at(13, 22), 4 * 3600, 120},                        // from yesterday: from midnight on
        {at(14, 22), 4 * 3600, 120},                        // into tomorrow: until midnight
        {at(1, 0), 60 * 24 * 3600, 24 * 60},                // weeks long: the whole day
        {at(14, 9), qint64(99999999) * 7 * 86400, 15 * 60}, // DURATION:P99999999W
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalendarTaskMirror::eventMinutes(c.start, c.start.addSecs(c.seconds), 25, day), c.minutes)
            << c.start.toString(Qt::ISODate).toStdString() << " " << c.seconds;
    // Without both ends the present estimate stays, at least 1.
    EXPECT_EQ(CalendarTaskMirror::eventMinutes(QDateTime(), at(14, 10), 25, day), 25);
    EXPECT_EQ(CalendarTaskMirror::eventMinutes(at(14, 10), QDateTime(), 0, day), 1);

    // The mirrored task of an event that lasts almost forever estimates the rest of its day.
    CalendarStoreEvent endless = event("endless", 9, 0, 1);
    endless.endDate = at(14, 9).addSecs(qint64(99999999) * 7 * 86400);
    show({endless});
    ASSERT_EQ(calendarTasks().size(), 1u);
    EXPECT_EQ(calendarTasks()[0]->estimatedMinutes(), 15 * 60);
}

TEST_F(CalendarTaskMirrorTest, ANewEventGoesAfterTheLastCalendarTaskStartingNoLater)
{
    TaskItem *nine = addCalendarTask(QStringLiteral("nine"), 3);
    nine->setScheduledStartAt(at(14, 9));
    TaskItem *eleven = addCalendarTask(QStringLiteral("eleven"), 5);
    eleven->setScheduledStartAt(at(14, 11));
    addTask(QStringLiteral("mine"), 30, 7);
    TaskItem *gone = addCalendarTask(QStringLiteral("gone"), 9);
    gone->setScheduledStartAt(at(14, 7));
    gone->softDelete(at(14, 8)); // deleted tasks do not count

    struct Case
    {
        int hour;
        int minute;
        double sortOrder;
    };
    const Case cases[] = {{10, 0, 3.01}, {9, 0, 3.01}, {11, 30, 5.01}, {8, 0, 8}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(mirror().nextCalendarSortOrder(at(14, c.hour, c.minute)), c.sortOrder) << c.hour << c.minute;
}

TEST_F(CalendarTaskMirrorTest, ElapsedEventsCompleteAtTheirEnd)
{
    struct Case
    {
        const char *status;
        int endMinute; // of 10 o'clock; the time given is 10:30
        bool completes;
    };
    const Case cases[] = {
        {"planned", 30, true},     {"planned", 31, false},         {"running", 0, true},
        {"paused", 0, true},       {"someday", 0, true},           {"completed", 0, false},
        {"carriedOver", 0, false}, {"removedFromToday", 0, false}, {"closedToday", 0, false},
    };
    std::vector<TaskItem *> tasks;
    for (const Case &c : cases) {
        TaskItem *task = addCalendarTask(QString::fromUtf8(c.status), 1);
        task->setStatusRaw(QString::fromUtf8(c.status));
        task->setHasStarted(true);
        task->setStartedAt(at(14, 9));
        task->setScheduledEndAt(at(14, 10, c.endMinute));
        tasks.push_back(task);
    }
    TaskItem *deleted = addCalendarTask(QStringLiteral("deleted"), 1);
    deleted->setScheduledEndAt(at(14, 9));
    deleted->softDelete(at(14, 9));
    TaskItem *mine = addTask(QStringLiteral("mine"), 30, 1);
    mine->setScheduledEndAt(at(14, 9));
    TaskItem *unscheduled = addCalendarTask(QStringLiteral("unscheduled"), 1);
    tasks.insert(tasks.end(), {deleted, mine, unscheduled});

    clock.advanceSeconds(3 * 60 * 60);
    const QDateTime given = at(14, 10, 30);
    EXPECT_TRUE(CalendarTaskMirror::completeElapsedCalendarTasks(tasks, given));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        TaskItem *task = tasks[i];
        if (!c.completes) {
            EXPECT_EQ(task->statusRaw(), QString::fromUtf8(c.status)) << c.status << c.endMinute;
            continue;
        }
        EXPECT_EQ(task->status(), TaskStatus::completed) << c.status;
        EXPECT_EQ(task->completedAt(), task->scheduledEndAt()) << c.status;
        EXPECT_EQ(task->updatedAt(), given) << c.status;
        EXPECT_FALSE(task->hasStarted()) << c.status;
        EXPECT_FALSE(task->startedAt()) << c.status;
    }
    for (const TaskItem *t : {deleted, mine, unscheduled})
        EXPECT_EQ(t->status(), TaskStatus::planned) << t->title().toStdString();
    EXPECT_FALSE(CalendarTaskMirror::completeElapsedCalendarTasks(tasks, given)); // nothing left to do
}

TEST_F(CalendarTaskMirrorTest, APassCompletesTodaysElapsedEvents)
{
    show({event("early", 8, 0, 30), event("late", 10, 0, 30)});
    EXPECT_EQ(taskOfEvent(QStringLiteral("early"))->status(), TaskStatus::completed);
    EXPECT_EQ(taskOfEvent(QStringLiteral("early"))->completedAt(), at(14, 8, 30));
    EXPECT_EQ(taskOfEvent(QStringLiteral("late"))->status(), TaskStatus::planned);
}

TEST_F(CalendarTaskMirrorTest, EveryPassSavesUnlessTheIntegrationIsOffOrAccessMissing)
{
    EXPECT_EQ(saveLabelOf([this] { show({}); }), kSync);
    EXPECT_EQ(saveLabelOf([this] { mirror().syncCalendarTasks(root->day().now()); }), kSync);

    root->settings().setCalendarIntegrationEnabled(false);
    calendarState->events = {event("standup", 10, 0, 30)};
    EXPECT_EQ(saveLabelOf([this] { mirror().syncCalendarTasks(root->day().now()); }), QString());
    root->settings().setCalendarIntegrationEnabled(true);
    calendarState->status = CalendarAuthorizationStatus::denied;
    EXPECT_EQ(saveLabelOf([this] { show({event("standup", 10, 0, 30)}); }), QString());
    EXPECT_TRUE(calendarTasks().empty());
}

TEST_F(CalendarTaskMirrorTest, RemovingTakesTheDaysPlannedUnstartedCalendarTasks)
{
    TaskItem *planned = addCalendarTask(QStringLiteral("planned"), 1);
    TaskItem *started = addCalendarTask(QStringLiteral("started"), 2);
    started->setHasStarted(true);
    TaskItem *completed = addCalendarTask(QStringLiteral("completed"), 3);
    completed->setStatus(TaskStatus::completed);
    TaskItem *deleted = addCalendarTask(QStringLiteral("deleted"), 4);
    deleted->softDelete(at(14, 8));
    TaskItem *tomorrow = addCalendarTask(QStringLiteral("tomorrow"), 1, at(15, 9));
    TaskItem *mine = addTask(QStringLiteral("mine"), 30, 5);

    EXPECT_EQ(saveLabelOf([this] { mirror().removeUnstartedCalendarTasks(root->day().now()); }),
              QStringLiteral("Calendar解除"));
    EXPECT_EQ(planned->deletedAt(), clock.current());
    EXPECT_EQ(deleted->deletedAt(), at(14, 8));
    for (const TaskItem *t : {started, completed, tomorrow, mine})
        EXPECT_FALSE(t->isDeleted()) << t->title().toStdString();
    // Also when there is nothing to remove.
    EXPECT_EQ(saveLabelOf([this] { mirror().removeUnstartedCalendarTasks(at(20, 9)); }),
              QStringLiteral("Calendar解除"));
}

TEST_F(CalendarTaskMirrorTest, RestoringAHiddenTaskLetsTheNextPassDecide)
{
    show({event("standup", 10, 0, 30)});
    TaskItem *task = taskOfEvent(QStringLiteral("standup"));
    root->listEditing().deleteTask(task);
    calendarState->events.clear();

    EXPECT_EQ(saveLabelOf([&] { mirror().restoreCalendarTask(task); }), QStringLiteral("Calendarタスクを再表示"));
    EXPECT_FALSE(task->calendarHiddenAt());
    EXPECT_FALSE(task->isDeleted());

    show({}); // its event is gone: it vanishes again, now without the hidden mark
    EXPECT_TRUE(task->isDeleted());
    EXPECT_FALSE(task->calendarHiddenAt());
}

TEST_F(CalendarTaskMirrorTest, ACrowdedDayMirrorsItsFirstEventsByStartInStartOrder)
{
    // More events than the manager reads, from 10:00 two minutes apart, listed out of order: the
    // first ones by start become tasks, in the day's order by start, and the rest are counted.
    const int limit = int(CalendarManager::kMaxEventsPerDay);
    const int count = limit + 40;
    QList<CalendarStoreEvent> events;
    for (int i = 0; i < count; ++i) {
        const int n = (i * 7919) % count; // every number once, scrambled
        const QByteArray id = "event-" + QByteArray::number(n);
        events.append(fakeEvent(id.constData(), work, at(14, 10).addSecs(n * 120), 15));
    }
    show(events);

    const auto mirrored = [this] {
        std::vector<TaskItem *> tasks;
        for (TaskItem *t : root->day().todayTasks()) {
            if (t->source() == TaskSource::calendar)
                tasks.push_back(t);
        }
        return tasks;
    };
    std::vector<TaskItem *> tasks = mirrored();
    ASSERT_EQ(int(tasks.size()), limit);
    for (int n = 0; n < limit; ++n) {
        ASSERT_EQ(tasks[size_t(n)]->calendarEventIdentifier(), QStringLiteral("event-%1").arg(n)) << n;
        EXPECT_EQ(tasks[size_t(n)]->scheduledStartAt(), at(14, 10).addSecs(n * 120));
    }
    EXPECT_EQ(root->calendarManager().leftOutEventCount(), 40);
    EXPECT_EQ(calendarTasks().size(), size_t(limit)); // no hidden or deleted extras either

    // The next pass finds every task again.
    show(events);
    EXPECT_EQ(calendarTasks().size(), size_t(limit));

    // Once the first fifty events are gone, the next fifty by start take their places after the
    // tasks already there, and the gone ones leave the day.
    events.erase(
        std::remove_if(events.begin(), events.end(),
                       [this](const CalendarStoreEvent &e) { return e.startDate < at(14, 10).addSecs(50 * 120); }),
        events.end());
    show(events);
    tasks = mirrored();
    ASSERT_EQ(int(tasks.size()), count - 50);
    for (int n = 50; n < count; ++n)
        ASSERT_EQ(tasks[size_t(n - 50)]->calendarEventIdentifier(), QStringLiteral("event-%1").arg(n)) << n;
    EXPECT_EQ(root->calendarManager().leftOutEventCount(), 0);
    EXPECT_TRUE(taskOfEvent(QStringLiteral("event-0"))->deletedAt());
}

TEST_F(CalendarTaskMirrorTest, NewEventsOfOnePassGoAmongTheDaysCalendarTasksByStart)
{
    // Tasks of an earlier pass at 9:00 (order 3) and 11:00 (order 5), one of the user's own (7):
    // one pass brings events before, between, at and after them, out of order.
    TaskItem *nine = addCalendarTask(QStringLiteral("nine"), 3);
    nine->setScheduledStartAt(at(14, 9));
    nine->setScheduledEndAt(at(14, 9, 30));
    TaskItem *eleven = addCalendarTask(QStringLiteral("eleven"), 5);
    eleven->setScheduledStartAt(at(14, 11));
    eleven->setScheduledEndAt(at(14, 11, 30));
    addTask(QStringLiteral("mine"), 30, 7);
    show({event("nine", 9, 0, 30), event("eleven", 11, 0, 30), event("twelve", 12, 0, 30), event("ten", 10, 0, 30),
          event("ten-too", 10, 0, 15), event("eight", 8, 0, 30), event("seven", 7, 0, 30)});

    struct Case
    {
        const char *event;
        double sortOrder;
    };
    // Blocks come by start: "seven" and "eight" start before every calendar task and go to the
    // end (8, then just after "seven"); "ten" after "nine", "ten-too" after "ten"; "twelve" after
    // "eleven".
    const Case cases[] = {{"seven", 8},      {"eight", 8.01}, {"nine", 3},     {"ten", 3.01},
                          {"ten-too", 3.02}, {"eleven", 5},   {"twelve", 5.01}};
    for (const Case &c : cases) {
        const TaskItem *task = taskOfEvent(QString::fromUtf8(c.event));
        ASSERT_TRUE(task) << c.event;
        EXPECT_DOUBLE_EQ(task->sortOrder(), c.sortOrder) << c.event;
    }
    EXPECT_EQ(calendarTasks().size(), 7u);
}

// The planning sheet often opens before the calendar's first pass of the day (at launch the
// calendars are read on a thread). Cancelling it puts back the day as it stood at the opening,
// and the day's calendar tasks come back with it at once, as the events stand, while the clock
// stands still; what the user changed in the sheet is still undone.
TEST_F(CalendarTaskMirrorTest, CancellingThePlanKeepsTheDaysCalendarTasksAsTheEventsStand)
{
    root->setCalendarHooks(&controls());
    show({event("early", 9, 0, 10), event("review", 13, 0, 60)});
    TaskItem *review = taskOfEvent(QStringLiteral("review"));
    ASSERT_TRUE(review);
    const double reviewOrder = review->sortOrder();

    root->planningSession().presentPlanning();
    ASSERT_TRUE(windowState->showingPlan());
    // While the sheet is open the user moves the review, and the calendar's passes complete the
    // early event, which has ended, bring a new one and retitle the review.
    review->setSortOrder(reviewOrder + 10);
    tick(15 * 60);
    CalendarStoreEvent retitled = event("review", 13, 0, 60);
    retitled.title = QStringLiteral("四半期レビュー");
    show({event("early", 9, 0, 10), event("standup", 10, 0, 30), retitled});
    ASSERT_TRUE(taskOfEvent(QStringLiteral("standup")));
    ASSERT_EQ(taskOfEvent(QStringLiteral("early"))->status(), TaskStatus::completed);

    root->planningSession().cancelPlanning();
    EXPECT_FALSE(windowState->showingPlan());
    EXPECT_EQ(review->sortOrder(), reviewOrder);
    EXPECT_FALSE(root->modelContext().hasChanges());

    struct Expected
    {
        const char *event;
        const char *title;
        TaskStatus status;
    };
    const auto expectTheDaysCalendarTasks = [&](const char *where) {
        SCOPED_TRACE(where);
        for (const Expected &e :
             {Expected{"early", "early", TaskStatus::completed}, Expected{"standup", "standup", TaskStatus::planned},
              Expected{"review", "四半期レビュー", TaskStatus::planned}}) {
            SCOPED_TRACE(e.event);
            const TaskItem *task = taskOfEvent(QString::fromUtf8(e.event));
            ASSERT_TRUE(task);
            EXPECT_FALSE(task->deletedAt());
            EXPECT_EQ(task->title(), QString::fromUtf8(e.title));
            EXPECT_EQ(task->status(), e.status);
            const std::vector<TaskItem *> &today = root->day().todayTasks();
            EXPECT_NE(std::find(today.begin(), today.end(), task), today.end()) << "not on Today";
        }
    };
    expectTheDaysCalendarTasks("in memory");
    reopen();
    expectTheDaysCalendarTasks("in the store");
}
