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

    std::vector<TaskItem *> deletedCalendarTasks()
    {
        std::vector<TaskItem *> out;
        for (TaskItem *t : calendarTasks()) {
            if (t->isDeleted())
                out.push_back(t);
        }
        return out;
    }
};

} // namespace

TEST_F(CrowdedCalendarDayTest, TodayHoldsTheEventsInProgressAndNextAsTheDayGoesOn)
{
    const qsizetype limit = CalendarManager::kMaxEventsPerDay;
    ASSERT_EQ(limit, 300); // the rows below count with it
    const struct
    {
        int hour;
        int minute;
        int firstOpen; // the earliest event in progress
        int lastOpen;
        int inProgress; // the last event to have started
        qsizetype ended;
        qsizetype later;
    } cases[] = {
        {0, 30, 21, 320, 41, 21, 1679},
        {10, 0, 813, 1112, 833, 813, 887},
        {16, 0, 1313, 1612, 1333, 1313, 387},
        {23, 50, 1966, 1999, 1986, 1700, 0}, // 34 ahead; the 266 that ended last fill the day
    };
    TaskItem *running = nullptr;
    TaskItem *worked = nullptr;
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.hour << ":" << c.minute);
        passesUpTo(at(14, c.hour, c.minute));

        const QStringList open = openCalendarTasks();
        EXPECT_EQ(open, ids(c.firstOpen, c.lastOpen));
        EXPECT_TRUE(open.contains(id(c.inProgress)));
        EXPECT_TRUE(c.inProgress == kEvents - 1 || open.contains(id(c.inProgress + 1)));
        EXPECT_EQ(root->calendarManager().leftOutEvents().ended, c.ended);
        EXPECT_EQ(root->calendarManager().leftOutEvents().later, c.later);
        EXPECT_EQ(settingsNote(), CalendarSettings::leftOutEventsText(limit, c.ended, c.later));

        // Every event is still in the calendar: no task of an earlier hour was taken away, and
        // each kept event has one task.
        EXPECT_TRUE(deletedCalendarTasks().empty());
        EXPECT_EQ(root->calendarManager().blocks().size(), limit);
        for (const CalendarBlock &block : root->calendarManager().blocks())
            ASSERT_TRUE(taskOfEvent(block.id)) << block.id.toStdString();

        if (!running) {
            // A task of an event in progress that runs, and one with time recorded: once their
            // events end and leave what the day keeps, they complete and stay.
            running = taskOfEvent(id(c.inProgress));
            running->setStatus(TaskStatus::running);
            running->setStartedAt(clock.current());
            running->setHasStarted(true);
            worked = taskOfEvent(id(c.inProgress + 1));
            worked->setActualSeconds(90);
        } else {
            EXPECT_FALSE(running->isDeleted());
            EXPECT_EQ(running->status(), TaskStatus::completed);
            EXPECT_EQ(running->completedAt(), running->scheduledEndAt());
            EXPECT_FALSE(worked->isDeleted());
            EXPECT_EQ(worked->actualSeconds(), 90);
        }
    }
    // The tasks of the day are those of the events kept at some pass, each once: the pass a minute
    // before each row keeps 300 events not mirrored before, the row's own pass one more (none at
    // 23:50, when the day's last event was kept already).
    EXPECT_EQ(calendarTasks().size(), size_t(300 + 1 + 300 + 1 + 300 + 1 + 300));
}

TEST_F(CrowdedCalendarDayTest, AMinuteLaterNothingLeavesBeforeItEndsAndNothingIsTakenAway)
{
    passesUpTo(at(14, 10, 0));
    QStringList before = openCalendarTasks();
    ASSERT_EQ(before.size(), 300);
    std::map<QString, TaskItem *> taskOf;
    for (TaskItem *t : calendarTasks())
        taskOf[*t->calendarEventIdentifier()] = t;

    for (int minute = 1; minute <= 30; ++minute) {
        SCOPED_TRACE(minute);
        tick(60);
        const QStringList open = openCalendarTasks();
        ASSERT_EQ(open.size(), 300);
        for (const QString &event : before) {
            if (open.contains(event))
                continue;
            // Only an event that ended leaves Today's list, as a completed task.
            TaskItem *task = taskOf.at(event);
            ASSERT_EQ(task->status(), TaskStatus::completed) << event.toStdString();
            ASSERT_LE(*task->scheduledEndAt(), clock.current());
        }
        ASSERT_TRUE(deletedCalendarTasks().empty());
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
    passesUpTo(at(14, 10, 0));
    ASSERT_EQ(openCalendarTasks(), ids(813, 1112));

    // Twenty new events at 10:05 take the places of the twenty latest ahead: 1094 to 1113 are left
    // out now, and the tasks of 1094 to 1112 stay as they were.
    QList<CalendarStoreEvent> events = crowdedDay();
    for (int k = 0; k < 20; ++k) {
        const QByteArray name = "early-" + QByteArray::number(k);
        events.append(fakeEvent(name.constData(), work, at(14, 10, 5), 30));
    }
    calendarState->events = events;
    tick(60);
    EXPECT_EQ(root->calendarManager().leftOutEvents().later, kEvents - 1094);
    for (int i = 1094; i <= 1112; ++i) {
        TaskItem *task = taskOfEvent(id(i));
        ASSERT_TRUE(task);
        EXPECT_FALSE(task->isDeleted()) << i;
        EXPECT_EQ(task->status(), TaskStatus::planned);
    }
    EXPECT_TRUE(deletedCalendarTasks().empty());
    EXPECT_FALSE(taskOfEvent(id(1113)));

    // One of them taken out of the calendar is gone: its task leaves the day.
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const CalendarStoreEvent &e) { return e.eventIdentifier == id(1100); }),
                 events.end());
    calendarState->events = events;
    tick(60);
    const std::vector<TaskItem *> deleted = deletedCalendarTasks();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted.front()->calendarEventIdentifier(), id(1100));
    EXPECT_FALSE(taskOfEvent(id(1101))->isDeleted());
}
