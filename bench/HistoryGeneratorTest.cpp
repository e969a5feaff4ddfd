#include "HistoryGenerator.h"

#include "app/shell/AppRoot.h"
#include "kit/WindowState.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr const char *kZone = "Asia/Tokyo";
const QDate kGeneratedToday(2026, 12, 14); // a Monday

// One year of history written to a store file and opened again, as the harness uses it.
class GeneratedHistory : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ScopedUserCalendar calendar(kZone, 2);
        s_dir = new QTemporaryDir;
        auto context = ModelContext::open(storePath());
        ASSERT_TRUE(context);
        bench::HistoryShape shape;
        shape.years = 1;
        s_summary = bench::writeHistory(*context, shape, kGeneratedToday);
        ASSERT_FALSE(context->hasChanges());
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString storePath() { return s_dir->filePath(QStringLiteral("history.sqlite")); }

    void SetUp() override
    {
        context = ModelContext::open(storePath());
        ASSERT_TRUE(context);
    }

    QDate dayOf(const QDateTime &instant) const { return calendar.dayOf(instant); }

    ScopedUserCalendar scoped{kZone, 2};
    UserCalendar calendar{QTimeZone(kZone), 2};
    std::unique_ptr<ModelContext> context;
    static inline QTemporaryDir *s_dir = nullptr;
    static inline bench::HistorySummary s_summary;
};

TEST_F(GeneratedHistory, StoreHoldsWhatTheSummaryCounts)
{
    EXPECT_EQ(s_summary.workingDays, 250);
    EXPECT_EQ(qint64(context->records<TaskItem>().size()), s_summary.tasks);
    EXPECT_EQ(qint64(context->records<TimeEntry>().size()), s_summary.entries);
    EXPECT_EQ(qint64(context->records<DayPlan>().size()), 250);
    EXPECT_EQ(qint64(context->records<DayReview>().size()), 250);
    EXPECT_EQ(context->records<RoutineItem>().size(), 30u);
    EXPECT_EQ(context->records<ProjectItem>().size(), 50u);
    EXPECT_EQ(context->records<TagItem>().size(), 100u);
    EXPECT_EQ(context->records<BacklogItem>().size(), 500u);
    // About sixteen tasks a working day with about three entries each.
    EXPECT_NEAR(double(s_summary.tasks) / 250.0, 16.0, 2.0);
    EXPECT_NEAR(double(s_summary.entries) / double(s_summary.tasks), 3.0, 0.5);
    EXPECT_GT(s_summary.interruptions, 0);
    EXPECT_GT(s_summary.softDeleted, 0);
    EXPECT_GT(s_summary.closedToday, 0);
    EXPECT_GE(s_summary.longestCarryOverChain, 3);
}

TEST_F(GeneratedHistory, EveryWorkingDayIsPlannedStartedAndClosedOnce)
{
    std::map<QDate, int> plans;
    std::map<QDate, int> reviews;
    for (const DayPlan *plan : context->records<DayPlan>()) {
        ++plans[dayOf(plan->date())];
        ASSERT_TRUE(plan->dayStartedAt());
        EXPECT_EQ(dayOf(*plan->dayStartedAt()), dayOf(plan->date()));
    }
    for (const DayReview *review : context->records<DayReview>()) {
        ++reviews[dayOf(review->date())];
        ASSERT_TRUE(review->closedAt());
    }
    EXPECT_EQ(plans.size(), 250u);
    for (const auto &[day, count] : plans) {
        EXPECT_EQ(count, 1) << day.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(reviews[day], 1) << day.toString(Qt::ISODate).toStdString();
        EXPECT_LE(day.dayOfWeek(), 5);
        EXPECT_LT(day, kGeneratedToday);
    }
}

// What the engine leaves after closing a day: nothing running, nothing open, and every unfinished
// task either closed or carried over with exactly one copy.
TEST_F(GeneratedHistory, PastDaysAreSettledAndEveryCarryOverHasOneCopy)
{
    QHash<QUuid, int> copies;
    QHash<QUuid, const TaskItem *> byId;
    for (const TaskItem *task : context->records<TaskItem>()) {
        byId.insert(task->id(), task);
        if (task->carriedOverFromTaskId())
            ++copies[*task->carriedOverFromTaskId()];
    }
    EXPECT_EQ(byId.size(), qsizetype(context->records<TaskItem>().size())) << "task ids repeat";
    QDate lastWorkingDay;
    for (const DayPlan *plan : context->records<DayPlan>())
        lastWorkingDay = std::max(lastWorkingDay, dayOf(plan->date()));

    int waiting = 0;
    for (const TaskItem *task : context->records<TaskItem>()) {
        EXPECT_NE(task->statusRaw(), u"running");
        const QString status = task->statusRaw();
        if (status == u"carriedOver")
            EXPECT_EQ(copies.value(task->id()), 1) << task->title().toStdString();
        else
            EXPECT_EQ(copies.value(task->id()), 0);
        if (task->carriedOverFromTaskId()) {
            const TaskItem *source = byId.value(*task->carriedOverFromTaskId());
            ASSERT_TRUE(source);
            EXPECT_EQ(source->statusRaw(), u"carriedOver");
            EXPECT_LT(dayOf(source->plannedDate()), dayOf(task->plannedDate()));
            EXPECT_EQ(task->carryOverRootTaskId(), source->lineageRootTaskId());
        }
        if (dayOf(task->plannedDate()) > lastWorkingDay) {
            // The copies of the last close wait on the next day, untouched.
            EXPECT_EQ(task->sourceRaw(), u"carryOver");
            EXPECT_EQ(status, u"planned");
            ++waiting;
            continue;
        }
        if (task->isDeleted() || task->isCalendarTask())
            continue;
        EXPECT_TRUE(status == u"completed" || status == u"closedToday" || status == u"carriedOver")
            << status.toStdString();
    }
    EXPECT_GT(waiting, 0);
}

TEST_F(GeneratedHistory, EntriesAreClosedDoNotOverlapAndAddUpToEachTasksTime)
{
    QHash<QUuid, const TaskItem *> byId;
    for (const TaskItem *task : context->records<TaskItem>())
        byId.insert(task->id(), task);
    QHash<QUuid, qint64> seconds;
    QDateTime previousEnd;
    for (const TimeEntry *entry : context->records<TimeEntry>()) {
        ASSERT_TRUE(entry->endedAt());
        const TaskItem *task = byId.value(entry->taskId());
        ASSERT_TRUE(task);
        const QString type = task->isInterruption() ? QStringLiteral("interruption") : QStringLiteral("work");
        EXPECT_EQ(entry->typeRaw(), type);
        EXPECT_EQ(dayOf(entry->startedAt()), dayOf(task->plannedDate()));
        // Entries arrive in the order they were started and one ends before the next begins.
        if (previousEnd.isValid()) {
            EXPECT_LE(previousEnd, entry->startedAt());
        }
        previousEnd = *entry->endedAt();
        EXPECT_EQ(entry->durationSeconds(), entry->startedAt().secsTo(*entry->endedAt()));
        seconds[entry->taskId()] += entry->durationSeconds();
    }
    for (const TaskItem *task : context->records<TaskItem>()) {
        EXPECT_EQ(task->actualSeconds(), seconds.value(task->id())) << task->title().toStdString();
        EXPECT_EQ(task->hasStarted(), task->actualSeconds() >= 60);
        if (task->isCompleted() && !task->isCalendarTask()) {
            EXPECT_TRUE(task->hasStarted());
        }
    }
}

// The engine, started on the next working morning, finds nothing to repair but the waiting copies,
// which it carries onto today; a second carry-over then has nothing left to take.
TEST_F(GeneratedHistory, StartUpOnTheNextMorningOnlyMovesTheWaitingCopies)
{
    QTemporaryDir dir;
    FixedClock clock(QDateTime(kGeneratedToday, QTime(9, 0), QTimeZone(kZone)).toUTC());
    const size_t before = context->records<TaskItem>().size();
    WindowState window([](std::function<void()>, int) {});
    AppRoot root(std::move(context), std::make_unique<AppSettings>(dir.filePath(QStringLiteral("s.conf"))), window);
    root.setScheduler([](int, std::function<void()>) {});
    EXPECT_TRUE(root.day().index.openEntries().empty());
    EXPECT_TRUE(root.day().index.runningTasks().empty());
    EXPECT_TRUE(root.day().index.planningLinkedTasks().empty());
    root.lifecycle().runStartupSequence();
    int carried = 0;
    for (const TaskItem *task : root.day().todayTasks())
        carried += task->sourceRaw() == u"carryOver" ? 1 : 0;
    EXPECT_GT(carried, 0);
    const size_t afterStartUp = root.modelContext().records<TaskItem>().size();
    EXPECT_GT(afterStartUp, before);
    root.lifecycle().applyCarryOver(root.day().now());
    EXPECT_EQ(root.modelContext().records<TaskItem>().size(), afterStartUp);
}

TEST(HistoryGenerator, SameShapeAndDayGiveTheSameRecordsAndAnotherSeedOthers)
{
    ScopedUserCalendar calendar(kZone, 2);
    auto ids = [](quint64 seed) {
        auto context = ModelContext::open(QStringLiteral(":memory:"));
        bench::HistoryShape shape;
        shape.years = 1;
        shape.workingDaysPerYear = 20;
        shape.seed = seed;
        bench::writeHistory(*context, shape, kGeneratedToday);
        QStringList out;
        for (const TaskItem *task : context->records<TaskItem>())
            out << task->id().toString() + task->title() + task->statusRaw();
        for (const TimeEntry *entry : context->records<TimeEntry>())
            out << entry->id().toString() + entry->startedAt().toString(Qt::ISODateWithMs);
        return out;
    };
    const QStringList first = ids(7);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(ids(7), first);
    EXPECT_NE(ids(8), first);
    // The same records whichever compiler built the generator: this suite is built with clang, the
    // stores the benchmark and the screen-reader scenarios read with g++, and these are the records
    // both make. What the generator writes changes this digest, and with it kGeneratorVersion.
    EXPECT_EQ(QCryptographicHash::hash(first.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex().toStdString(),
              "86b11c466f9bddfd782de98f3524ec344594ce761cebbf6ab65f9a0c2da39a03");
}

} // namespace
