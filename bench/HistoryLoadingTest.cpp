// A context that opens with only the recent part of a long history must do the day's work exactly
// as one that loaded everything: the same store, opened both ways, goes through the start-up
// sequence, a day's work and a new day (carry-over, routine generation), and afterwards every
// record, every list of the day and everything saved must be the same.

#include "HistoryGenerator.h"

#include "app/shell/AppRoot.h"
#include "kit/WindowState.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/RecordIndexChecks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <unordered_map>
#include <unordered_set>

namespace {

const QDate kLoadingToday(2026, 12, 14); // a Monday: the Friday's copies wait over the weekend

// Each attribute of a record as comparable text; ids made during the run (random) are replaced by
// the id of the record at the same place on the other side, once that pairing is known.
using IdMap = std::unordered_map<QUuid, QUuid, UuidHash>;

template<class V>
QString valueText(const V &value, const IdMap &ids)
{
    if constexpr (std::is_same_v<V, QUuid>) {
        auto it = ids.find(value);
        return (it == ids.end() ? value : it->second).toString();
    } else if constexpr (std::is_same_v<V, std::optional<QUuid>>) {
        return value ? valueText(*value, ids) : QStringLiteral("(none)");
    } else if constexpr (std::is_same_v<V, QDateTime>) {
        return value.isValid() ? QString::number(value.toMSecsSinceEpoch()) : QStringLiteral("(invalid)");
    } else if constexpr (std::is_same_v<V, std::optional<QDateTime>>) {
        return value ? valueText(*value, ids) : QStringLiteral("(none)");
    } else if constexpr (std::is_same_v<V, QString>) {
        return value;
    } else if constexpr (std::is_same_v<V, OptionalText>) {
        return value ? QString(*value) : QStringLiteral("(none)");
    } else if constexpr (std::is_same_v<V, double>) {
        return std::isnan(value) ? QStringLiteral("nan") : QString::number(value, 'g', 17);
    } else if constexpr (std::is_same_v<V, std::optional<qint64>>) {
        return value ? QString::number(*value) : QStringLiteral("(none)");
    } else {
        return QString::number(qint64(value));
    }
}

template<class T>
QStringList describe(const T &record, const IdMap &ids)
{
    QStringList fields;
    record.visitAttributes([&](int attribute, const auto &slot) {
        fields << QLatin1String(T::attributeNames[attribute]) + u'=' + valueText(slot, ids);
    });
    return fields;
}

// The records of `lazy` must be those of `whole`, in the same order, attribute by attribute.
template<class T>
void expectSameRecords(const std::vector<T *> &whole, const std::vector<T *> &lazy, IdMap &ids, const char *what)
{
    ASSERT_EQ(whole.size(), lazy.size()) << what;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (whole[i]->id() != lazy[i]->id())
            ids[lazy[i]->id()] = whole[i]->id();
    }
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_EQ(describe(*whole[i], {}), describe(*lazy[i], ids)) << what << " #" << i;
}

void expectSameContexts(ModelContext &whole, ModelContext &lazy)
{
    IdMap ids;
    // Tasks first: entries and copies name them.
    expectSameRecords(whole.records<TaskItem>(), lazy.records<TaskItem>(), ids, "tasks");
    expectSameRecords(whole.records<TimeEntry>(), lazy.records<TimeEntry>(), ids, "entries");
    expectSameRecords(whole.records<DayPlan>(), lazy.records<DayPlan>(), ids, "plans");
    expectSameRecords(whole.records<DayReview>(), lazy.records<DayReview>(), ids, "reviews");
    expectSameRecords(whole.records<RoutineItem>(), lazy.records<RoutineItem>(), ids, "routines");
    expectSameRecords(whole.records<ProjectItem>(), lazy.records<ProjectItem>(), ids, "projects");
    expectSameRecords(whole.records<TagItem>(), lazy.records<TagItem>(), ids, "tags");
    expectSameRecords(whole.records<BacklogItem>(), lazy.records<BacklogItem>(), ids, "backlog");
}

QStringList titles(const std::vector<TaskItem *> &tasks)
{
    QStringList out;
    for (const TaskItem *task : tasks)
        out << task->title() + u'/' + task->statusRaw() + u'/' + QString::number(task->sortOrder());
    return out;
}

class HistoryLoading : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        calendar = std::make_unique<ScopedUserCalendar>(GetParam(), 2);
        clock = std::make_unique<FixedClock>(QDateTime(kLoadingToday, QTime(9, 0), QTimeZone(GetParam())).toUTC());
        {
            auto context = ModelContext::open(path("whole"));
            ASSERT_TRUE(context);
            bench::HistoryShape shape;
            shape.years = 1;
            shape.workingDaysPerYear = 150; // about seven months: longer than the recent days
            summary = bench::writeHistory(*context, shape, kLoadingToday);
            // Work left open over the weekend, and a task taken from the backlog while planning.
            TaskItem *friday = nullptr;
            for (TaskItem *task : context->records<TaskItem>()) {
                if (task->status() == TaskStatus::completed && task->plannedDate() < clock->current().addDays(-2))
                    friday = task;
            }
            ASSERT_TRUE(friday);
            friday->setStatus(TaskStatus::running);
            context->insert(
                std::make_unique<TimeEntry>(friday->id(), friday->plannedDate().addSecs(3600), TimeEntryType::work));
            context->records<TaskItem>().front()->setPlanningBacklogSourceId(QUuid::createUuid());
            ASSERT_TRUE(context->save());
        }
        ASSERT_TRUE(QFile::copy(path("whole"), path("lazy")));
    }

    QString path(const char *name) const { return dir.filePath(QLatin1String(name) + QStringLiteral(".sqlite")); }

    std::unique_ptr<AppRoot> makeRoot(const char *name, StoreLoading loading)
    {
        auto context = ModelContext::open(path(name), nullptr, loading);
        if (!context)
            return nullptr;
        context->setAutosaveDelay(60 * 60 * 1000);
        // No window: the window state only takes what the operations present, and goes with the
        // root, its parent.
        auto *window = new WindowState([](std::function<void()>, int) {});
        auto root = std::make_unique<AppRoot>(
            std::move(context),
            std::make_unique<AppSettings>(dir.filePath(QLatin1String(name) + QStringLiteral(".conf"))), *window);
        window->setParent(root.get());
        root->setScheduler([](int, std::function<void()>) {});
        return root;
    }

    QTemporaryDir dir;
    std::unique_ptr<ScopedUserCalendar> calendar;
    std::unique_ptr<FixedClock> clock;
    bench::HistorySummary summary;
};

TEST_P(HistoryLoading, TheDaysWorkOverTheRecentPartEqualsItOverTheWholeStore)
{
    auto whole = makeRoot("whole", StoreLoading::everything);
    auto lazy = makeRoot("lazy", StoreLoading::recent);
    ASSERT_TRUE(whole && lazy);
    ModelContext &lazyContext = lazy->modelContext();
    ASSERT_FALSE(lazyContext.isHistoryComplete());
    EXPECT_LT(lazyContext.loadedRecords<TaskItem>().size() * 2, size_t(summary.tasks));
    EXPECT_LT(lazyContext.loadedRecords<TimeEntry>().size() * 2, size_t(summary.entries));

    // The start-up sequence (the entry left open, carry-over, routines, the plan), the day's lists,
    // a task started and stopped, then a new day over midnight.
    for (AppRoot *root : {whole.get(), lazy.get()}) {
        root->lifecycle().runStartupSequence();
        root->lifecycle().ensureTodayPlan();
    }
    EXPECT_FALSE(lazyContext.isHistoryComplete()) << "start-up read the history";
    EXPECT_EQ(titles(whole->day().todayTasks()), titles(lazy->day().todayTasks()));
    EXPECT_EQ(titles(whole->day().activeTasks()), titles(lazy->day().activeTasks()));
    EXPECT_EQ(whole->day().remainingEstimate(), lazy->day().remainingEstimate());
    ASSERT_FALSE(whole->day().todayTasks().empty());

    for (AppRoot *root : {whole.get(), lazy.get()}) {
        TaskItem *first = root->day().todayTasks().front();
        root->execution().start(first);
    }
    clock->advanceSeconds(25 * 60);
    for (AppRoot *root : {whole.get(), lazy.get()})
        root->execution().stop(root->day().todayTasks().front());
    clock->advanceSeconds(15 * 3600); // past midnight into Tuesday
    for (AppRoot *root : {whole.get(), lazy.get()})
        root->lifecycle().handleTick(clock->current());
    EXPECT_FALSE(lazyContext.isHistoryComplete()) << "the new day read the history";
    EXPECT_EQ(titles(whole->day().todayTasks()), titles(lazy->day().todayTasks()));
    EXPECT_EQ(titles(whole->day().activeTasks()), titles(lazy->day().activeTasks()));
    EXPECT_EQ(whole->day().remainingEstimate(), lazy->day().remainingEstimate());
    ASSERT_TRUE(whole->modelContext().save());
    ASSERT_TRUE(lazyContext.save());

    // Every record, once the history is read, in the order a whole load gives; the index over them
    // is what the records say.
    ASSERT_TRUE(lazyContext.ensureHistoryLoaded());
    EXPECT_TRUE(lazyContext.isHistoryComplete());
    expectSameContexts(whole->modelContext(), lazyContext);
    expectIndexMatchesRecords(lazyContext);

    // And what each saved: a save over the recent part neither lost nor changed a row it never read.
    whole.reset();
    lazy.reset();
    auto wholeAgain = ModelContext::open(path("whole"));
    auto lazyAgain = ModelContext::open(path("lazy"));
    ASSERT_TRUE(wholeAgain && lazyAgain);
    expectSameContexts(*wholeAgain, *lazyAgain);
}

TEST_P(HistoryLoading, AReadOfTheHistoryLoadsItFirst)
{
    auto whole = ModelContext::open(path("whole"));
    auto lazy = ModelContext::open(path("lazy"), nullptr, StoreLoading::recent);
    ASSERT_TRUE(whole && lazy);
    const qint64 today = lazy->index().dayOf(clock->current());

    // Changes waiting in memory when the history comes: they keep their place after every stored row.
    auto changeBoth = [&](ModelContext &context) {
        TaskItem *made = context.insert(
            std::make_unique<TaskItem>(QStringLiteral("made"), 20, clock->current(), TaskSource::planned, 99));
        made->setId(QUuid(QStringLiteral("{6f9619ff-8b86-d011-b42d-00c04fc964ff}")));
        const auto &friday = context.index().tasksOn(today - 3);
        ASSERT_GE(friday.size(), 2u);
        friday.front()->setTitle(QStringLiteral("renamed"));
        context.remove(friday.back());
    };
    changeBoth(*whole);
    changeBoth(*lazy);
    ASSERT_FALSE(lazy->isHistoryComplete());

    // A day before the recent ones: the history is read, and the day's list is the whole one.
    const qint64 longAgo = today - 150;
    const auto &wholeDay = whole->index().tasksOn(longAgo);
    const auto &lazyDay = lazy->index().tasksOn(longAgo);
    EXPECT_TRUE(lazy->isHistoryComplete());
    ASSERT_FALSE(wholeDay.empty());
    EXPECT_EQ(titles(wholeDay), titles(lazyDay));
    expectSameContexts(*whole, *lazy);
    expectIndexMatchesRecords(*lazy);
}

TEST_P(HistoryLoading, EveryWayIntoTheHistoryReadsItAll)
{
    // Each read that may reach beyond the recent days, on a fresh lazy context.
    struct Case
    {
        const char *what;
        std::function<void(ModelContext &)> read;
    };
    const Case cases[] = {
        {"records", [](ModelContext &c) { (void)c.records<TaskItem>(); }},
        {"fetchAll", [](ModelContext &c) { ASSERT_TRUE(c.fetchAll<TimeEntry>()); }},
        {"entries of an old day",
         [&](ModelContext &c) { (void)c.index().entriesOn(c.index().dayOf(clock->current()) - 120); }},
        {"an id only the history holds",
         [&](ModelContext &c) {
             std::unordered_set<QUuid, UuidHash> inMemory;
             for (const TaskItem *task : c.loadedRecords<TaskItem>())
                 inMemory.insert(task->id());
             auto whole = ModelContext::open(path("whole"));
             for (const TaskItem *task : whole->records<TaskItem>()) {
                 if (!inMemory.count(task->id())) {
                     (void)c.index().tasksWithId(task->id());
                     return;
                 }
             }
             FAIL() << "every id is in memory";
         }},
    };
    for (const Case &c : cases) {
        auto lazy = ModelContext::open(path("lazy"), nullptr, StoreLoading::recent);
        ASSERT_TRUE(lazy);
        ASSERT_FALSE(lazy->isHistoryComplete()) << c.what;
        c.read(*lazy);
        EXPECT_TRUE(lazy->isHistoryComplete()) << c.what;
        EXPECT_EQ(lazy->loadedRecords<TaskItem>().size(), size_t(summary.tasks)) << c.what;
    }
    // The recent days, today's lists and an id the start-up read are answered from memory.
    auto lazy = ModelContext::open(path("lazy"), nullptr, StoreLoading::recent);
    const qint64 today = lazy->index().dayOf(clock->current());
    (void)lazy->index().tasksOn(today - 60);
    (void)lazy->index().entriesOn(today - 60);
    (void)lazy->index().tasksWithId(lazy->loadedRecords<TaskItem>().back()->id());
    (void)lazy->index().hasCopy(lazy->loadedRecords<TaskItem>().back()->id());
    (void)lazy->index().tasksWithId(QUuid::createUuid());
    EXPECT_FALSE(lazy->isHistoryComplete());
}

INSTANTIATE_TEST_SUITE_P(Zones, HistoryLoading, ::testing::Values("Asia/Tokyo", "America/New_York"));

} // namespace
