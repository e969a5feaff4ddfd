// The indexes the context builds while it loads a store must be exactly what the records say, in
// every time zone, and stay so through changes and a change of zone. Checked here on generated
// history (tests/model/RecordIndexTest.cpp checks the same on a handful of records).

#include "HistoryGenerator.h"

#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/RecordIndexChecks.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDate kIndexToday(2026, 12, 14);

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
        bench::writeHistory(*context, shape, kIndexToday);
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
    FixedClock clock(QDateTime(kIndexToday, QTime(10, 0), QTimeZone(GetParam())).toUTC());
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

} // namespace
