// A context opened over the recent part of the store reads the rest (the history) the first time a
// read needs it. When that read fails, the reads after it must neither read the store again each
// time nor fill the log, and must never pass what is in memory off as the whole history.

#include "model/Clock.h"
#include "model/ModelContext.h"
#include "support/QStringPrinter.h"
#include "support/RecordIndexChecks.h"
#include "support/StoreFixture.h"
#include "support/TokyoDay.h"

#include <QStringList>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// Counts the warnings the code under test logs while it lives.
class WarningCounter
{
public:
    WarningCounter()
    {
        s_count = 0;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &) {
            if (type == QtWarningMsg)
                ++s_count;
        });
    }
    ~WarningCounter() { qInstallMessageHandler(m_previous); }
    WarningCounter(const WarningCounter &) = delete;
    WarningCounter &operator=(const WarningCounter &) = delete;
    int count() const { return s_count; }

private:
    static inline int s_count = 0;
    QtMessageHandler m_previous = nullptr;
};

class ModelContextHistoryTest : public StoreFixture
{
protected:
    ScopedUserCalendar calendar{kTokyo, 2};
    FixedClock clock{tokyoAt(9)};
    std::vector<QUuid> oldIds;
    // An id that no task has, which an old copy names as the task it came from.
    const QUuid orphanSource = QUuid::createUuid();

    void SetUp() override
    {
        auto context = openStore();
        ASSERT_TRUE(context);
        // Finished work of half a year ago, which only the history holds, and today's task.
        for (int i = 0; i < 3; ++i) {
            TaskItem *old = context->insert(std::make_unique<TaskItem>(
                QStringLiteral("old %1").arg(i), 30, tokyoAt(9).addDays(-200 + i), TaskSource::planned, i));
            old->setStatus(TaskStatus::completed);
            TimeEntry *entry = context->insert(
                std::make_unique<TimeEntry>(old->id(), old->plannedDate().addSecs(600), TimeEntryType::work));
            entry->setEndedAt(old->plannedDate().addSecs(1800));
            oldIds.push_back(old->id());
        }
        context->records<TaskItem>().back()->setCarriedOverFromTaskId(orphanSource);
        context->insert(std::make_unique<TaskItem>(QStringLiteral("today"), 25, tokyoAt(9), TaskSource::planned, 9));
        ASSERT_TRUE(context->save());
    }

    std::unique_ptr<ModelContext> openRecent()
    {
        auto context = ModelContext::open(path(), nullptr, StoreLoading::recent);
        EXPECT_TRUE(context);
        if (context) {
            EXPECT_FALSE(context->isHistoryComplete());
        }
        return context;
    }

    // Another program renames a table under the open store.
    void renameTable(const char *from, const char *to)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray sql = QByteArray("ALTER TABLE ") + from + " RENAME TO " + to;
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
};

TEST_F(ModelContextHistoryTest, AFailedReadIsKeptForAMinuteLoggedOnceAndThenTriedAgain)
{
    auto context = openRecent();
    ASSERT_TRUE(context);
    int failedSignals = 0;
    QObject::connect(context.get(), &ModelContext::historyLoadFailed, [&] { ++failedSignals; });
    const qint64 today = context->index().dayOf(clock.current());
    WarningCounter warnings;
    renameTable("TaskItem", "TaskItemAway");

    // The first read fails, says so once, and changes nothing.
    QString firstError;
    EXPECT_FALSE(context->ensureHistoryLoaded(&firstError));
    EXPECT_FALSE(firstError.isEmpty());
    EXPECT_EQ(failedSignals, 1);
    EXPECT_EQ(warnings.count(), 1);

    // With the table back, every read within the minute still meets the kept failure: the store is
    // not read again (the history stays incomplete), the error is the first one, nothing is logged.
    renameTable("TaskItemAway", "TaskItem");
    struct Read
    {
        const char *what;
        std::function<void(ModelContext &)> read;
    };
    const Read reads[] = {
        {"records", [](ModelContext &c) { EXPECT_EQ(taskTitles(c.records<TaskItem>()), QStringList{"today"}); }},
        {"fetchAll",
         [&](ModelContext &c) {
             EXPECT_FALSE(c.fetchAll<TaskItem>());
             EXPECT_EQ(c.lastFetchError(), firstError);
         }},
        {"an old day", [&](ModelContext &c) { EXPECT_TRUE(c.index().tasksOn(today - 200).empty()); }},
        {"an old entry's day", [&](ModelContext &c) { EXPECT_TRUE(c.index().entriesOn(today - 199).empty()); }},
        {"ensureHistoryLoaded",
         [&](ModelContext &c) {
             QString error;
             EXPECT_FALSE(c.ensureHistoryLoaded(&error));
             EXPECT_EQ(error, firstError);
         }},
    };
    for (const qint64 seconds : {0, 30, 59}) {
        clock.set(tokyoAt(9).addSecs(seconds));
        for (const Read &r : reads) {
            r.read(*context);
            EXPECT_FALSE(context->isHistoryComplete()) << r.what << " after " << seconds << " s";
        }
    }
    EXPECT_EQ(failedSignals, 1);
    EXPECT_EQ(warnings.count(), 1);

    // A minute on, the next read reads the store again and gets everything.
    clock.set(tokyoAt(9, 1));
    EXPECT_EQ(taskTitles(context->records<TaskItem>()), (QStringList{"old 0", "old 1", "old 2", "today"}));
    EXPECT_TRUE(context->isHistoryComplete());
    EXPECT_EQ(context->index().entriesOn(today - 199).size(), 1u);
    expectIndexMatchesRecords(*context);
    EXPECT_EQ(failedSignals, 1);
    EXPECT_EQ(warnings.count(), 1);
}

TEST_F(ModelContextHistoryTest, AFailureThatLastsIsTriedOncePerMinuteAndLoggedOnlyWhenItChanges)
{
    auto context = openRecent();
    ASSERT_TRUE(context);
    int failedSignals = 0;
    QObject::connect(context.get(), &ModelContext::historyLoadFailed, [&] { ++failedSignals; });
    WarningCounter warnings;
    renameTable("TaskItem", "TaskItemAway");

    // Read on every second of three minutes, as a live query read on the tick would be.
    for (int second = 0; second < 180; ++second) {
        clock.set(tokyoAt(9).addSecs(second));
        EXPECT_EQ(context->records<TaskItem>().size(), 1u);
    }
    EXPECT_EQ(failedSignals, 3); // at 0, 60 and 120 seconds
    EXPECT_EQ(warnings.count(), 1);

    // Another cause is logged; the clock set back an hour counts as time passed.
    renameTable("TimeEntry", "TimeEntryAway");
    renameTable("TaskItemAway", "TaskItem");
    clock.set(tokyoAt(8));
    EXPECT_FALSE(context->ensureHistoryLoaded());
    EXPECT_EQ(failedSignals, 4);
    EXPECT_EQ(warnings.count(), 2);
    EXPECT_EQ(context->loadedRecords<TaskItem>().size(), 1u) << "a half-read history was kept";

    // Nothing was written meanwhile: the store still holds every row.
    renameTable("TimeEntryAway", "TimeEntry");
    context.reset();
    auto whole = openStore();
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->records<TaskItem>().size(), 4u);
    EXPECT_EQ(whole->records<TimeEntry>().size(), 3u);
}

// What the index answers for an id, as text.
QString lookup(ModelContext &context, const QUuid &id)
{
    return QStringLiteral("tasks=%1 copy=%2 calendar=%3")
        .arg(context.index().tasksWithId(id).size())
        .arg(context.index().hasCopy(id))
        .arg(context.index().isCalendarTaskId(id));
}

TEST_F(ModelContextHistoryTest, LookupsOfIdsAnswerAsTheWholeStoreAndReadTheHistoryOnlyWhenItMayHoldThem)
{
    auto whole = openStore();
    ASSERT_TRUE(whole);
    const QUuid todayId = whole->records<TaskItem>().back()->id();
    struct Case
    {
        const char *what;
        QUuid id;
        bool readsHistory;
    };
    const Case cases[] = {
        {"a task in memory", todayId, false},
        {"an id no row holds", QUuid::createUuid(), false},
        {"a task only the history holds", oldIds.front(), true},
        {"an id only the history names as a copy's source", orphanSource, true},
    };
    for (const Case &c : cases) {
        auto lazy = openRecent();
        ASSERT_TRUE(lazy);
        // Twice: the second answer, from what the first learnt, must be the same.
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(lookup(*lazy, c.id), lookup(*whole, c.id)) << c.what << ", round " << round;
        EXPECT_EQ(lazy->isHistoryComplete(), c.readsHistory) << c.what;
    }
}

TEST_F(ModelContextHistoryTest, AnIdTheStoreDoesNotHoldIsAskedOfItOnce)
{
    auto lazy = openRecent();
    ASSERT_TRUE(lazy);
    int failedSignals = 0;
    QObject::connect(lazy.get(), &ModelContext::historyLoadFailed, [&] { ++failedSignals; });
    const QUuid absent = QUuid::createUuid();
    EXPECT_EQ(lookup(*lazy, absent), "tasks=0 copy=0 calendar=0");

    // With the table gone, a store that is asked cannot tell and the history is tried (and fails);
    // the id already asked about is answered without the store.
    renameTable("TaskItem", "TaskItemAway");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lookup(*lazy, absent), "tasks=0 copy=0 calendar=0");
    EXPECT_EQ(failedSignals, 0) << "the store was asked again about an id it was asked about";
    (void)lazy->index().tasksWithId(QUuid::createUuid());
    EXPECT_EQ(failedSignals, 1) << "a new id was not asked of the store";
    renameTable("TaskItemAway", "TaskItem");

    // A task given the id later is found, and so is its copy.
    TaskItem *made = lazy->insert(
        std::make_unique<TaskItem>(QStringLiteral("made"), 10, clock.current(), TaskSource::planned, 20));
    made->setId(absent);
    TaskItem *copy = lazy->insert(
        std::make_unique<TaskItem>(QStringLiteral("made"), 10, clock.current().addDays(1), TaskSource::carryOver, 1));
    copy->setCarriedOverFromTaskId(absent);
    EXPECT_EQ(lookup(*lazy, absent), "tasks=1 copy=1 calendar=0");
    EXPECT_FALSE(lazy->isHistoryComplete());
}

} // namespace

// Read ahead on a thread of its own, the history comes in as a read at the need brings it: the
// same records in the same order, and an index that matches them. When the context saved while
// it was read (here a task made and deleted again), what was read ahead is not trusted: nothing
// comes twice and nothing deleted comes back.
TEST_F(ModelContextHistoryTest, AHistoryReadAheadComesInAsAReadAtTheNeedBringsIt)
{
    const auto ids = [](const auto &records) {
        std::vector<QUuid> list;
        for (const auto *record : records)
            list.push_back(record->id());
        return list;
    };
    for (const bool saveMeanwhile : {false, true}) {
        SCOPED_TRACE(saveMeanwhile ? "saved while it was read" : "nothing meanwhile");
        auto context = openRecent();
        ASSERT_TRUE(context);
        context->prefetchHistory();
        if (saveMeanwhile) {
            TaskItem *brief = context->insert(
                std::make_unique<TaskItem>(QStringLiteral("brief"), 5, tokyoAt(10), TaskSource::planned, 20));
            ASSERT_TRUE(context->save());
            context->remove(brief);
            ASSERT_TRUE(context->save());
        }
        ASSERT_TRUE(context->ensureHistoryLoaded());
        EXPECT_TRUE(context->isHistoryComplete());
        auto whole = ModelContext::open(path());
        ASSERT_TRUE(whole);
        EXPECT_EQ(ids(context->records<TaskItem>()), ids(whole->records<TaskItem>()));
        EXPECT_EQ(ids(context->records<TimeEntry>()), ids(whole->records<TimeEntry>()));
        expectIndexMatchesRecords(*context);
    }
}

// A store that cannot be read ahead (a table renamed under it) leaves the need to read it and to
// report the failure, as without the read ahead.
TEST_F(ModelContextHistoryTest, AReadAheadThatFailsLeavesTheFailureToTheNeed)
{
    WarningCounter warnings;
    auto context = openRecent();
    ASSERT_TRUE(context);
    renameTable("TimeEntry", "TimeEntryGone");
    context->prefetchHistory();
    QString error;
    EXPECT_FALSE(context->ensureHistoryLoaded(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(context->isHistoryComplete());
    EXPECT_EQ(warnings.count(), 1);
    renameTable("TimeEntryGone", "TimeEntry");
    clock.set(clock.current().addSecs(ModelContext::kHistoryRetrySeconds + 1));
    EXPECT_TRUE(context->ensureHistoryLoaded());
}
