#include "CalendarTaskFixture.h"

#include "settings/CalendarSettingsSection.h"
#include "settings/SettingsSheetPresenter.h"

#include <algorithm>
#include <map>

namespace {

// A day of 2,000 events of 15 minutes, one every 43.2 seconds from midnight, as a broken feed or
// a generated calendar gives it: far more than the manager keeps.
class CrowdedCalendarDayTest : public CalendarTaskFixture
{
public:
    static constexpr int kEvents = 2000;
    static constexpr qint64 kSpacingMs = 43'200;

    void SetUp() override
    {
        CalendarTaskFixture::SetUp();
        root->setCalendarHooks(&controls());
        calendarState->events = crowdedDay();
    }

    QList<CalendarStoreEvent> crowdedDay() const
    {
        QList<CalendarStoreEvent> events;
        for (int i = 0; i < kEvents; ++i)
            events.append(fakeEvent(name(i).constData(), work, at(14, 0).addMSecs(i * kSpacingMs), 15));
        return events;
    }
    static QByteArray name(int i) { return "event-" + QByteArray::number(i); }
    static QString id(int i) { return QString::fromLatin1(name(i)); }

    // The calendar's passes of the minute before `time` and of `time`, as the clock's ticks run them.
    void passesUpTo(const QDateTime &time)
    {
        clock.set(time.addSecs(-60));
        root->lifecycle().handleTick(clock.current());
        tick(60);
    }

    // The calendar tasks Today lists as still to come (planned, not deleted), in the list's order.
    QStringList openCalendarTasks()
    {
        QStringList out;
        for (TaskItem *t : root->day().todayTasks()) {
            if (t->source() == TaskSource::calendar && t->status() == TaskStatus::planned && !t->isDeleted())
                out << *t->calendarEventIdentifier();
        }
        return out;
    }

    static QStringList ids(int first, int last)
    {
        QStringList out;
        for (int i = first; i <= last; ++i)
            out << id(i);
        return out;
    }

    std::optional<QString> settingsNote()
    {
        SettingsSheetPresenter presenter(root->settingsOperations(), nullptr, {});
        return presenter.calendarSection().leftOutEventsNote;
    }

    // The deleted calendar tasks, of any status or only planned.
    std::vector<TaskItem *> deletedCalendarTasks(bool plannedOnly = false)
    {
        std::vector<TaskItem *> out;
        for (TaskItem *t : calendarTasks()) {
            if (t->isDeleted() && (!plannedOnly || t->status() == TaskStatus::planned))
                out.push_back(t);
        }
        return out;
    }

    QStringList keptEvents() { return blockIds(root->calendarManager().blocks()); }
};

} // namespace

TEST_F(CrowdedCalendarDayTest, TodayHoldsTheEventsInProgressAndNextAsTheDayGoesOn)
{
    const int limit = int(CalendarManager::kMaxEventsPerDay);
    // At 23:50 the 34 events still ahead, the one that started last among them, leave room for the
    // ones that ended last; the rows below place no two hours' events in one day's choice.
    static_assert(CalendarManager::kMaxEventsPerDay > 34 && CalendarManager::kMaxEventsPerDay < 790);
    // Where the day stands at each row, whatever the limit: the first event not ended (an event of
    // 15 minutes, one every 43.2 seconds, has ended once 900 seconds passed its start) and the last
    // one to have started.
    const struct
    {
        int hour;
        int minute;
        int firstOpen;  // the earliest event in progress
        int inProgress; // the last event to have started
    } cases[] = {
        {0, 30, 21, 41},
        {10, 0, 813, 833},
        {16, 0, 1313, 1333},
        {23, 50, 1966, 1986}, // 34 ahead; those that ended last fill the day
    };
    TaskItem *running = nullptr;
    TaskItem *worked = nullptr;
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hour << ":" << c.minute);
        passesUpTo(at(14, c.hour, c.minute));

        // Every event ahead up to the limit, earliest first; the ones that ended last fill the rest.
        const int ahead = kEvents - c.firstOpen;
        const int keptAhead = std::min(ahead, limit);
        const int lastOpen = c.firstOpen + keptAhead - 1;
        const qsizetype later = ahead - keptAhead;
        const qsizetype ended = c.firstOpen - (limit - keptAhead);
        const QStringList open = openCalendarTasks();
        EXPECT_EQ(open, ids(c.firstOpen, lastOpen));
        EXPECT_TRUE(open.contains(id(c.inProgress)));
        EXPECT_TRUE(c.inProgress == kEvents - 1 || open.contains(id(c.inProgress + 1)));
        EXPECT_EQ(root->calendarManager().leftOutEvents().ended, ended);
        EXPECT_EQ(root->calendarManager().leftOutEvents().later, later);
        // The task with time recorded still lists its event once that has ended and left.
        const qsizetype endedListed = worked && !keptEvents().contains(*worked->calendarEventIdentifier()) ? 1 : 0;
        EXPECT_EQ(settingsNote(), CalendarSettings::leftOutEventsText(limit, ended - endedListed, later));

        // Each kept event has its one task on Today; of the tasks of an earlier hour, those the
        // day completed went with their events, and only those.
        EXPECT_EQ(root->calendarManager().blocks().size(), limit);
        for (const CalendarBlock &block : root->calendarManager().blocks()) {
            TaskItem *task = taskOfEvent(block.id);
            ASSERT_TRUE(task) << block.id.toStdString();
            EXPECT_FALSE(task->isDeleted()) << block.id.toStdString();
        }
        for (TaskItem *task : deletedCalendarTasks()) {
            EXPECT_EQ(task->status(), TaskStatus::completed) << task->title().toStdString();
            EXPECT_FALSE(keptEvents().contains(*task->calendarEventIdentifier()));
        }

        if (!running) {
            // A task of an event in progress that runs, and one with time recorded: once their
            // events end and leave what the day keeps, both complete; the one without time goes
            // with its event, the one with the user's time stays.
            running = taskOfEvent(id(c.inProgress));
            running->setStatus(TaskStatus::running);
            running->setStartedAt(clock.current());
            running->setHasStarted(true);
            worked = taskOfEvent(id(c.inProgress + 1));
            worked->setActualSeconds(90);
        } else {
            EXPECT_TRUE(running->isDeleted());
            EXPECT_FALSE(running->calendarHiddenAt());
            EXPECT_EQ(running->status(), TaskStatus::completed);
            EXPECT_EQ(running->completedAt(), running->scheduledEndAt());
            EXPECT_FALSE(worked->isDeleted());
            EXPECT_EQ(worked->status(), TaskStatus::completed);
            EXPECT_EQ(worked->actualSeconds(), 90);
        }
    }
    // The tasks of the day are those of the events kept at some pass, each once: the pass a minute
    // before each row keeps `limit` events not mirrored before, the row's own pass one more (none
    // at 23:50, when the day's last event was kept already).
    EXPECT_EQ(calendarTasks().size(), size_t(4 * limit + 3));
}

TEST_F(CrowdedCalendarDayTest, AMinuteLaterOnlyEndedEventsLeaveAndTheirCompletedTasksGo)
{
    passesUpTo(at(14, 10, 0));
    const qsizetype limit = CalendarManager::kMaxEventsPerDay;
    QStringList before = openCalendarTasks();
    ASSERT_EQ(before.size(), limit);
    std::map<QString, TaskItem *> taskOf;
    for (TaskItem *t : calendarTasks())
        taskOf[*t->calendarEventIdentifier()] = t;

    for (int minute = 1; minute <= 30; ++minute) {
        SCOPED_TRACE(minute);
        tick(60);
        const QStringList open = openCalendarTasks();
        ASSERT_EQ(open.size(), limit);
        for (const QString &event : before) {
            if (open.contains(event))
                continue;
            // Only an event that ended leaves Today's list, as a completed task.
            TaskItem *task = taskOf.at(event);
            ASSERT_EQ(task->status(), TaskStatus::completed) << event.toStdString();
            ASSERT_LE(*task->scheduledEndAt(), clock.current());
        }
        // The day holds the kept events' tasks and no more: a task goes, completed, exactly when
        // its event has left what the day keeps.
        const QStringList kept = keptEvents();
        for (TaskItem *t : calendarTasks()) {
            const bool stillKept = kept.contains(*t->calendarEventIdentifier());
            ASSERT_EQ(t->isDeleted(), !stillKept) << t->title().toStdString();
            if (!stillKept) {
                ASSERT_EQ(t->status(), TaskStatus::completed) << t->title().toStdString();
            }
        }
        // An event keeps its task: none is made twice.
        for (TaskItem *t : calendarTasks()) {
            const auto [it, added] = taskOf.emplace(*t->calendarEventIdentifier(), t);
            ASSERT_EQ(it->second, t) << "a second task for " << it->first.toStdString();
        }
        before = open;
    }
}

TEST_F(CrowdedCalendarDayTest, AnEventLeftOutByTheLimitKeepsItsTaskAndOneGoneLosesIt)
{
    const int limit = int(CalendarManager::kMaxEventsPerDay);
    // At 10:01 the 27 events ahead that start before 10:05 and the twenty new ones all fit.
    static_assert(CalendarManager::kMaxEventsPerDay > 27 + 20);
    passesUpTo(at(14, 10, 0));
    ASSERT_EQ(openCalendarTasks(), ids(813, 812 + limit));

    // Twenty new events at 10:05 take the places of the twenty latest ahead a minute later (814 to
    // 840 start before them): 794 + limit to 813 + limit are left out now, and the tasks of those
    // kept at 10:00 stay as they were.
    const int firstLeftOut = 794 + limit;
    QList<CalendarStoreEvent> events = crowdedDay();
    for (int k = 0; k < 20; ++k) {
        const QByteArray name = "early-" + QByteArray::number(k);
        events.append(fakeEvent(name.constData(), work, at(14, 10, 5), 30));
    }
    calendarState->events = events;
    tick(60);
    EXPECT_EQ(root->calendarManager().leftOutEvents().later, kEvents - firstLeftOut);
    for (int i = firstLeftOut; i <= 812 + limit; ++i) {
        TaskItem *task = taskOfEvent(id(i));
        ASSERT_TRUE(task);
        EXPECT_FALSE(task->isDeleted()) << i;
        EXPECT_EQ(task->status(), TaskStatus::planned);
    }
    EXPECT_TRUE(deletedCalendarTasks(true).empty());
    EXPECT_FALSE(taskOfEvent(id(813 + limit)));

    // One of them taken out of the calendar is gone: its task leaves the day.
    const QString gone = id(firstLeftOut + 6);
    events.erase(std::remove_if(events.begin(), events.end(),
                                [&gone](const CalendarStoreEvent &e) { return e.eventIdentifier == gone; }),
                 events.end());
    calendarState->events = events;
    tick(60);
    const std::vector<TaskItem *> deleted = deletedCalendarTasks(true);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted.front()->calendarEventIdentifier(), gone);
    EXPECT_FALSE(taskOfEvent(id(firstLeftOut + 7))->isDeleted());
}

// The settings' line counts the events left out over the limit that Today does not list: an event
// whose planned task was pushed back by new earlier events, or that ended with the user's time on
// its task, is still on Today and not among them.
TEST_F(CrowdedCalendarDayTest, TheSettingsLineCountsOnlyTheLeftOutEventsTodayDoesNotList)
{
    const int limit = int(CalendarManager::kMaxEventsPerDay);
    passesUpTo(at(14, 10, 0));
    // The event in progress at 10:00 (9:59:45 to 10:14:45), with time recorded on its task.
    TaskItem *worked = taskOfEvent(id(833));
    ASSERT_TRUE(worked);
    worked->setActualSeconds(120);
    QList<CalendarStoreEvent> events = crowdedDay();
    for (int k = 0; k < 20; ++k)
        events.append(fakeEvent(("early-" + QByteArray::number(k)).constData(), work, at(14, 10, 5), 30));
    calendarState->events = events;

    // At 10:01 twenty events kept a minute before are pushed back, their tasks still planned; at
    // 10:15 the worked event has ended and left.
    for (const int minutes : {1, 14}) {
        tick(60 * minutes);
        SCOPED_TRACE(clock.current().toString(Qt::ISODate).toStdString());
        const QStringList kept = keptEvents();
        qsizetype endedListed = 0;
        qsizetype laterListed = 0;
        for (TaskItem *t : root->day().todayTasks()) {
            const std::optional<QString> &event = t->calendarEventIdentifier();
            if (!t->isCalendarTask() || !event || kept.contains(*event))
                continue;
            (*t->scheduledEndAt() <= clock.current() ? endedListed : laterListed) += 1;
        }
        const CalendarLeftOutEvents &leftOut = root->calendarManager().leftOutEvents();
        EXPECT_EQ(settingsNote(),
                  CalendarSettings::leftOutEventsText(limit, leftOut.ended - endedListed, leftOut.later - laterListed));
        if (minutes == 1) {
            EXPECT_EQ(laterListed, 19);
        } else {
            EXPECT_EQ(endedListed, 1);
        }
    }
}
