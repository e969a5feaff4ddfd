#include "model/Clock.h"
#include "model/ModelContext.h"
#include "model/UserCalendar.h"
#include "support/RecordIndexChecks.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TokyoDay.h"

// The indexes on a handful of records: built while the store loads, kept current through every
// kind of change, and worked out again when the user's zone changes. (bench/RecordIndexTest.cpp
// checks the same on years of generated history.)
class RecordIndexTest : public StoreFixture
{
protected:
    ScopedUserCalendar calendar{kTokyo, 2};
    FixedClock clock{tokyoAt(9)};

    QDateTime at(int day, int hour) const { return tokyoOn(day, hour); }
};

TEST_F(RecordIndexTest, MatchesTheRecordsAfterLoadingChangesAndAChangeOfZone)
{
    {
        auto context = openStore();
        ASSERT_TRUE(context);
        // Two days of work with late evening tasks (another day in most zones), a copy, a calendar
        // task, a running task with its open entry, a soft-deleted task, a plan and a review.
        auto *monday = context->insert(
            std::make_unique<TaskItem>(QStringLiteral("月"), 30, at(14, 9), TaskSource::planned, 0));
        auto *late = context->insert(
            std::make_unique<TaskItem>(QStringLiteral("夜"), 30, at(14, 23), TaskSource::planned, 1));
        auto copy = std::make_unique<TaskItem>(QStringLiteral("月"), 30, at(15, 0), TaskSource::carryOver, 0);
        copy->setCarriedOverFromTaskId(monday->id());
        context->insert(std::move(copy));
        context->insert(std::make_unique<TaskItem>(QStringLiteral("会議"), 60, at(15, 10), TaskSource::calendar, 1));
        late->setStatus(TaskStatus::running);
        context->insert(std::make_unique<TimeEntry>(late->id(), at(14, 23), TimeEntryType::work));
        auto closed = std::make_unique<TimeEntry>(monday->id(), at(14, 9), TimeEntryType::work);
        closed->setEndedAt(at(14, 10));
        context->insert(std::move(closed));
        context->insert(std::make_unique<TaskItem>(QStringLiteral("消"), 5, at(15, 8), TaskSource::planned, 2))
            ->softDelete(clock.current());
        context->insert(std::make_unique<DayPlan>(at(14, 0), at(14, 9), at(14, 18)));
        context->insert(std::make_unique<DayReview>(at(14, 0), QString(), 0, 0, 0, QString()));
        ASSERT_TRUE(context->save());
    }

    auto context = openStore();
    ASSERT_TRUE(context);
    expectIndexMatchesRecords(*context);

    // Changes after the load: a new copy, a task moved to another day, one that starts running, a
    // deletion, a changed id, a closed entry.
    const auto &tasks = context->records<TaskItem>();
    TaskItem *waiting = context->index().carryOverPool().front();
    auto copy = std::make_unique<TaskItem>(waiting->title(), 30, at(16, 9), TaskSource::carryOver, 0);
    copy->setCarriedOverFromTaskId(waiting->id());
    TaskItem *copied = context->insert(std::move(copy));
    tasks[1]->setPlannedDate(at(10, 12));
    tasks[0]->setStatus(TaskStatus::running);
    context->remove(tasks[3]);
    tasks[2]->setId(copied->id()); // two tasks now share an id
    context->records<TimeEntry>().front()->setEndedAt(at(15, 1));
    expectIndexMatchesRecords(*context);

    // A copy deleted and brought back: the task it came from waits for a carry-over while it stays
    // on its own day without a live copy, but not while it is still marked carried over.
    copied->softDelete(clock.current());
    expectIndexMatchesRecords(*context);
    waiting->setStatus(TaskStatus::carriedOver);
    expectIndexMatchesRecords(*context);
    waiting->setStatus(TaskStatus::planned);
    copied->setDeletedAt(std::nullopt);
    expectIndexMatchesRecords(*context);

    // The same store seen from another zone: every day is worked out again.
    ScopedUserCalendar elsewhere(QByteArrayLiteral("America/Sao_Paulo"), 1);
    expectIndexMatchesRecords(*context);
}
