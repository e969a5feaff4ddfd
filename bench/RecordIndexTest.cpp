// The indexes the context builds while it loads a store must be exactly what the records say, in
// every time zone, and stay so through changes and a change of zone. Checked here on generated
// history, against answers worked out from the records one by one.

#include "HistoryGenerator.h"

#include "model/Clock.h"
#include "model/UserCalendar.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

const QDate kToday(2026, 12, 14);

// Compares every facet of the index with the records.
void expectIndexMatchesRecords(ModelContext &context)
{
    RecordIndex &index = context.index();
    const UserCalendar &calendar = UserCalendar::current();
    const auto &tasks = context.records<TaskItem>();
    const auto &entries = context.records<TimeEntry>();

    std::map<qint64, std::vector<TaskItem *>> tasksByDay;
    for (TaskItem *t : tasks)
        tasksByDay[calendar.dayOf(t->plannedDate()).toJulianDay()].push_back(t);
    std::map<qint64, std::vector<TimeEntry *>> entriesByDay;
    for (TimeEntry *e : entries)
        entriesByDay[calendar.dayOf(e->startedAt()).toJulianDay()].push_back(e);
    std::map<qint64, std::vector<DayPlan *>> plansByDay;
    for (DayPlan *p : context.records<DayPlan>())
        plansByDay[calendar.dayOf(p->date()).toJulianDay()].push_back(p);
    std::map<qint64, std::vector<DayReview *>> reviewsByDay;
    for (DayReview *r : context.records<DayReview>())
        reviewsByDay[calendar.dayOf(r->date()).toJulianDay()].push_back(r);

    ASSERT_FALSE(tasksByDay.empty());
    const qint64 first = std::min(tasksByDay.begin()->first,
                                  entriesByDay.empty() ? tasksByDay.begin()->first : entriesByDay.begin()->first);
    const qint64 last = tasksByDay.rbegin()->first;
    for (qint64 day = first - 1; day <= last + 1; ++day) {
        EXPECT_EQ(index.tasksOn(day), tasksByDay[day]) << "day " << day;
        EXPECT_EQ(index.entriesOn(day), entriesByDay[day]) << "day " << day;
        EXPECT_EQ(index.plansOn(day), plansByDay[day]) << "day " << day;
        EXPECT_EQ(index.reviewsOn(day), reviewsByDay[day]) << "day " << day;
    }

    std::vector<TimeEntry *> open;
    for (TimeEntry *e : entries) {
        if (!e->endedAt())
            open.push_back(e);
    }
    EXPECT_EQ(index.openEntries(), open);

    QHash<QUuid, int> copies;
    QHash<QUuid, std::vector<TaskItem *>> byId;
    std::set<QUuid> calendarIds;
    std::vector<TaskItem *> running;
    std::vector<TaskItem *> linked;
    for (TaskItem *t : tasks) {
        if (t->planningBacklogSourceId())
            linked.push_back(t);
        if (t->carriedOverFromTaskId())
            ++copies[*t->carriedOverFromTaskId()];
        byId[t->id()].push_back(t);
        if (t->sourceRaw() == u"calendar")
            calendarIds.insert(t->id());
        if (t->statusRaw() == u"running")
            running.push_back(t);
    }
    EXPECT_EQ(index.runningTasks(), running);
    EXPECT_EQ(index.planningLinkedTasks(), linked);
    std::vector<TaskItem *> pool;
    for (TaskItem *t : tasks) {
        const TaskStatus status = t->status();
        if (!t->deletedAt() && t->sourceRaw() != u"calendar" && status != TaskStatus::completed
            && status != TaskStatus::closedToday && copies.value(t->id()) == 0)
            pool.push_back(t);
        EXPECT_EQ(index.hasCopy(t->id()), copies.value(t->id()) > 0);
        EXPECT_EQ(index.isCalendarTaskId(t->id()), calendarIds.count(t->id()) == 1);
        const auto withId = index.tasksWithId(t->id());
        EXPECT_EQ(std::vector<TaskItem *>(withId.begin(), withId.end()), byId.value(t->id()));
    }
    EXPECT_EQ(index.carryOverPool(), pool);
    EXPECT_TRUE(index.tasksWithId(QUuid::createUuid()).empty());
}

class IndexAtLoad : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        calendar = std::make_unique<ScopedUserCalendar>(GetParam(), 2);
        auto context = ModelContext::open(path());
        ASSERT_TRUE(context);
        bench::HistoryShape shape;
        shape.years = 1;
        shape.workingDaysPerYear = 120;
        bench::writeHistory(*context, shape, kToday);
    }
    QString path() const { return dir.filePath(QStringLiteral("store.sqlite")); }

    QTemporaryDir dir;
    std::unique_ptr<ScopedUserCalendar> calendar;
};

TEST_P(IndexAtLoad, MatchesTheRecordsAfterLoadingChangesAndAChangeOfZone)
{
    auto context = ModelContext::open(path());
    ASSERT_TRUE(context);
    expectIndexMatchesRecords(*context);

    // Changes after the load: a copy of an unfinished task, a task moved to another day, an entry
    // left open, a task running, a deletion, a changed id, tasks linked to a backlog item and one of
    // them released again.
    FixedClock clock(QDateTime(kToday, QTime(10, 0), QTimeZone(GetParam())).toUTC());
    RecordIndex &index = context->index();
    ASSERT_FALSE(index.carryOverPool().empty());
    TaskItem *waiting = index.carryOverPool().front();
    auto copy = std::make_unique<TaskItem>(waiting->title(), 30, clock.current(), TaskSource::carryOver, 0);
    copy->setCarriedOverFromTaskId(waiting->id());
    TaskItem *copied = context->insert(std::move(copy));
    const auto &tasks = context->records<TaskItem>();
    TaskItem *moved = tasks[tasks.size() / 2];
    moved->setPlannedDate(moved->plannedDate().addDays(-40));
    TaskItem *runner = tasks[tasks.size() / 3];
    runner->setStatus(TaskStatus::running);
    context->insert(std::make_unique<TimeEntry>(runner->id(), clock.current(), TimeEntryType::work));
    context->remove(tasks[tasks.size() / 4]);
    tasks[tasks.size() / 5]->setId(copied->id()); // two tasks now share an id
    context->remove(context->records<TimeEntry>().front());
    for (TaskItem *task : {copied, tasks[tasks.size() / 6], tasks[tasks.size() / 7], tasks[tasks.size() / 8]})
        task->setPlanningBacklogSourceId(QUuid::createUuid());
    tasks[tasks.size() / 7]->setPlanningBacklogSourceId(std::nullopt);
    context->remove(tasks[tasks.size() / 8]);
    expectIndexMatchesRecords(*context);

    // What was saved is indexed the same way when the store is loaded again.
    ASSERT_TRUE(context->save());
    context.reset();
    context = ModelContext::open(path());
    ASSERT_TRUE(context);
    ASSERT_EQ(context->index().planningLinkedTasks().size(), 2u);
    expectIndexMatchesRecords(*context);

    // The same store seen from another zone: every day is worked out again.
    ScopedUserCalendar elsewhere(QByteArrayLiteral("America/Sao_Paulo"), 1);
    expectIndexMatchesRecords(*context);
}

INSTANTIATE_TEST_SUITE_P(Zones, IndexAtLoad,
                         ::testing::Values("Asia/Tokyo", "Europe/Berlin", "America/New_York", "UTC"));

// Through years with daylight-saving changes, and far out, the cached offsets give the day the zone
// conversion gives. The months around 2038 cross the last transition the zone files list, after
// which the zone's rule takes over.
TEST(DayNumbers, AgreeWithTheZoneConversionAroundEveryTransition)
{
    // Quarter hours through three ordinary years; whole hours (every transition of these zones
    // falls on one) from shortly before the last listed transition into the following autumn.
    const QDate from2010(2010, 1, 1), to2013(2013, 1, 1), from2037(2037, 10, 1), to2038(2038, 12, 1);
    constexpr int kQuarter = 15, kHour = 60;
    const struct
    {
        const char *zone;
        QDate from;
        QDate to;
        int stepMinutes;
    } spans[] = {
        {"Europe/Berlin", from2010, to2013, kQuarter},       {"America/New_York", from2010, to2013, kQuarter},
        {"Australia/Lord_Howe", from2010, to2013, kQuarter}, {"Asia/Tokyo", from2010, to2013, kQuarter},
        {"America/Sao_Paulo", from2010, to2013, kQuarter},   {"Pacific/Apia", from2010, to2013, kQuarter},
        {"America/New_York", from2037, to2038, kHour},       {"Europe/London", from2037, to2038, kHour},
        {"Europe/Dublin", from2037, to2038, kHour},          {"America/Havana", from2037, to2038, kHour},
    };
    for (const auto &span : spans) {
        const UserCalendar calendar(QTimeZone(span.zone), 1);
        DayNumbers days;
        days.setZone(calendar.timeZone());
        const qint64 begin = QDateTime(span.from, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 end = QDateTime(span.to, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
        int mismatches = 0;
        for (qint64 ms = begin; ms < end && mismatches < 5; ms += span.stepMinutes * 60 * 1000) {
            const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
            if (days.dayOf(at) != calendar.dayOf(at).toJulianDay()) {
                ++mismatches;
                ADD_FAILURE() << span.zone << " " << at.toString(Qt::ISODate).toStdString();
            }
        }
        // Going back and forth between seasons, and to instants far from any cached stretch.
        for (const QDateTime &at :
             {QDateTime(QDate(2011, 7, 1), QTime(23, 30), Qt::UTC), QDateTime(QDate(2011, 1, 1), QTime(0, 10), Qt::UTC),
              QDateTime(QDate(2039, 7, 1), QTime(2, 30), Qt::UTC), QDateTime(QDate(1900, 3, 1), QTime(12, 0), Qt::UTC),
              QDateTime(QDate(2400, 3, 1), QTime(23, 59), Qt::UTC), QDateTime(QDate(-3000, 1, 1), QTime(0, 0), Qt::UTC),
              QDateTime()}) {
            EXPECT_EQ(days.dayOf(at), calendar.dayOf(at).toJulianDay()) << span.zone;
        }
    }
}

} // namespace
