// The context's journal: a batch of writes and inserts rolled back leaves the records, the indexes,
// the live queries and the pending changes exactly as before the batch.

#include "model/LiveQuery.h"
#include "model/ModelContext.h"
#include "support/RecordIndexChecks.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"

namespace {

QDateTime utc(int day, int hour)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, 0), Qt::UTC);
}

class ModelContextJournalTest : public StoreFixture
{
protected:
    ScopedUserCalendar calendar{"Asia/Tokyo", 2};
    std::unique_ptr<ModelContext> context;
    TaskItem *first = nullptr;
    TaskItem *second = nullptr;
    TimeEntry *entry = nullptr;

    void SetUp() override
    {
        context = openStore();
        ASSERT_TRUE(context);
        first = context->insert(
            std::make_unique<TaskItem>(QStringLiteral("一"), 30, utc(14, 0), TaskSource::planned, 1));
        second = context->insert(
            std::make_unique<TaskItem>(QStringLiteral("二"), 20, utc(14, 0), TaskSource::planned, 2));
        entry = context->insert(std::make_unique<TimeEntry>(first->id(), utc(14, 1), TimeEntryType::work));
        entry->setEndedAt(utc(14, 2));
        ASSERT_TRUE(context->save());
    }

    // Writes a batch that touches what the indexes and a live query key on: days, the running
    // status, the open entries, copies and the sort order, on stored records and on new ones.
    void writeBatch()
    {
        first->setPlannedDate(utc(20, 0));
        first->setStatusRaw(QStringLiteral("running"));
        first->setNote(QStringLiteral("途中で書いたメモ"));
        second->setSortOrder(-5);
        second->setCarriedOverFromTaskId(first->id());
        entry->setEndedAt(std::nullopt);
        entry->setStartedAt(utc(3, 4));
        TaskItem *added = context->insert(
            std::make_unique<TaskItem>(QStringLiteral("新"), 10, utc(15, 0), TaskSource::planned, 0));
        added->setStatusRaw(QStringLiteral("running"));
        context->insert(std::make_unique<TimeEntry>(added->id(), utc(15, 1), TimeEntryType::work));
        second->setSortOrder(7);
    }
};

TEST_F(ModelContextJournalTest, RollingBackRestoresRecordsIndexesQueriesAndPendingChanges)
{
    LiveQuery<TaskItem> bySortOrder(*context, TaskItem::Attr::sortOrder,
                                    &LiveQuery<TaskItem>::by<&TaskItem::sortOrder>);
    ASSERT_EQ(bySortOrder.records(), (std::vector<TaskItem *>{first, second}));
    // An edit made before the batch stays pending through the rollback.
    second->setTitle(QStringLiteral("二（編集）"));
    const QDateTime firstUpdated = first->updatedAt();

    context->beginJournal();
    writeBatch();
    context->rollBackJournal();

    EXPECT_FALSE(context->isJournalling());
    EXPECT_EQ(first->plannedDate(), utc(14, 0));
    EXPECT_EQ(first->statusRaw(), QStringLiteral("planned"));
    EXPECT_EQ(first->noteStorage(), std::nullopt);
    EXPECT_EQ(first->updatedAt(), firstUpdated);
    EXPECT_EQ(second->sortOrder(), 2);
    EXPECT_EQ(second->carriedOverFromTaskId(), std::nullopt);
    EXPECT_EQ(second->title(), QStringLiteral("二（編集）"));
    EXPECT_EQ(entry->endedAt(), utc(14, 2));
    EXPECT_EQ(context->records<TaskItem>(), (std::vector<TaskItem *>{first, second}));
    EXPECT_EQ(context->records<TimeEntry>(), (std::vector<TimeEntry *>{entry}));
    EXPECT_EQ(bySortOrder.records(), (std::vector<TaskItem *>{first, second}));
    EXPECT_TRUE(context->index().runningTasks().empty());
    EXPECT_TRUE(context->index().openEntries().empty());
    EXPECT_FALSE(context->index().hasCopy(first->id()));
    expectIndexMatchesRecords(*context);

    // Only the earlier edit is written, and the batch never reaches the store.
    ASSERT_TRUE(context->hasChanges());
    ASSERT_TRUE(context->save());
    context.reset();
    context = openStore();
    ASSERT_TRUE(context);
    ASSERT_EQ(context->records<TaskItem>().size(), 2u);
    EXPECT_EQ(context->records<TaskItem>()[1]->title(), QStringLiteral("二（編集）"));
    EXPECT_EQ(context->records<TaskItem>()[0]->plannedDate(), utc(14, 0));
    EXPECT_EQ(context->records<TimeEntry>().size(), 1u);
}

TEST_F(ModelContextJournalTest, ACommittedBatchStaysAndIsSavedWhole)
{
    context->beginJournal();
    writeBatch();
    context->commitJournal();
    EXPECT_FALSE(context->isJournalling());
    // A rollback after the commit has nothing left to undo.
    context->rollBackJournal();
    ASSERT_TRUE(context->save());

    context.reset();
    context = openStore();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->records<TaskItem>().size(), 3u);
    EXPECT_EQ(context->records<TimeEntry>().size(), 2u);
    EXPECT_EQ(context->records<TaskItem>()[0]->plannedDate(), utc(20, 0));
    EXPECT_EQ(context->records<TaskItem>()[1]->sortOrder(), 7);
    expectIndexMatchesRecords(*context);
}

} // namespace
