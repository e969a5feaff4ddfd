/*
 * Checks the per-item and overall task figures that ClassificationPeriodStats gathers for a list
 * of projects or tags over a period. A test calls update with the ids, the period and the current
 * moment, then reads statsOf and overview; update reports whether it had to count again. The
 * figures are compared with a slow recount that tests each task directly, or with numbers worked
 * out by hand. Further tests fix which changes lead to a new count and what is reported while
 * older tasks cannot be read from the store.
 */
#include "analytics/ClassificationPeriodStats.h"
#include "model/Clock.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"
#include "support/StoreFixture.h"
#include "support/TestEnvironment.h"
#include "support/TokyoDay.h"
#include "support/UnreadableHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The test framework builds a new fixture for each test, so each begins with its own empty store
// in memory.
class PeriodStatsFixture : public ::testing::Test
{
public:
    std::unique_ptr<ModelContext> context = ModelContext::open(QStringLiteral(":memory:"));

    // The context takes over the task. The returned pointer lets a test change the task afterwards
    // and must not be used once that context is gone.
    TaskItem *addTask(const QDateTime &planned, std::optional<QUuid> project, std::optional<QString> tags,
                      qint64 estimate = 10, qint64 actual = 5)
    {
        auto task = std::make_unique<TaskItem>(QStringLiteral("t"), estimate, planned, TaskSource::planned, 0);
        task->setActualMinutes(actual);
        task->setProjectId(project);
        task->setTagIDsRaw(tags);
        return context->insert(std::move(task));
    }
};

// What the managers' statistics are by their plain definition: every task of the store that is not
// soft-deleted, tested against the period, then against each item.
struct Reference
{
    std::vector<TaskItem *> inPeriod;

    // Reads the store once and keeps plain pointers to the matching tasks, so a Reference
    // describes the store at the moment it was made. Build a new one after tasks are added,
    // deleted or moved to another date.
    Reference(ModelContext &context, ClassificationPeriod period, const QDateTime &now)
    {
        for (TaskItem *task : context.records<TaskItem>()) {
            if (!task->isDeleted()
                && ClassificationPeriods::contains(period, task->plannedDate(), now, UserCalendar::current()))
                inPeriod.push_back(task);
        }
    }
    // Asking whether the list contains the tag counts a task once even if it names the tag twice.
    // A task with two different tags counts for both of them.
    ClassificationStats of(ClassificationKind kind, const QUuid &id) const
    {
        std::vector<TaskItem *> mine;
        for (TaskItem *task : inPeriod) {
            if (kind == ClassificationKind::project ? task->projectId() == id : task->tagIDs().contains(id))
                mine.push_back(task);
        }
        return ClassificationStats::of(mine);
    }
    // This is not the sum of the items' figures: a task with two listed tags would enter such a
    // sum twice, while here it is one task.
    ClassificationStats overview(ClassificationKind kind, const std::vector<QUuid> &ids) const
    {
        const QSet<QUuid> set(ids.begin(), ids.end());
        return kind == ClassificationKind::project ? ClassificationAnalytics::projectOverview(inPeriod, set)
                                                   : ClassificationAnalytics::tagOverview(inPeriod, set);
    }
};

} // namespace

TEST_F(PeriodStatsFixture, OnePassAgreesWithTestingEveryTaskForEveryItem)
{
    struct Zone
    {
        QByteArray name;
        QDateTime now;
    };
    // Tokyo keeps one offset; New York's week before 10 March 2026 holds its 23-hour day.
    const Zone zones[] = {{"Asia/Tokyo", zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0)},
                          {"America/New_York", zonedTime("America/New_York", 2026, 3, 10, 12, 0)}};
    for (const Zone &zone : zones) {
        ScopedUserCalendar calendar(zone.name);
        // A new store drops the tasks of the previous zone, which were laid out around another
        // day. The old context goes with them, so no pointer from the last round may be used.
        context = ModelContext::open(QStringLiteral(":memory:"));
        const std::vector<QUuid> ids = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
        const QUuid unlisted = QUuid::createUuid();
        const std::vector<std::optional<QUuid>> projects = {ids[0], ids[1], ids[2], unlisted, std::nullopt};
        const QString a = uuidText(ids[0]), b = uuidText(ids[1]), c = uuidText(ids[2]);
        // The lists cover one tag, two tags, the same tag twice, a list with empty parts and text
        // that is no id, a tag that is not asked for, no list and an empty list. The fourth must
        // still count for its one listed tag.
        const std::vector<std::optional<QString>> tagLists = {a,
                                                              a + u',' + b,
                                                              b + u',' + b,
                                                              QStringLiteral(",%1,,junk,%2").arg(c, uuidText(unlisted)),
                                                              uuidText(unlisted),
                                                              std::nullopt,
                                                              QString()};
        // The times crowd around midnight, where a task lands on the wrong day if the zone's
        // offset is misapplied.
        const QTime times[] = {QTime(0, 0), QTime(0, 30), QTime(12, 0), QTime(23, 30), QTime(23, 59, 59)};
        const QDate today = UserCalendar::current().dayOf(zone.now);
        int n = 0;
        // From tomorrow back to 40 days ago, so there are tasks on both sides of today and of the
        // 30-day period: 42 days with 5 times each make 210 tasks.
        for (int back = -1; back <= 40; ++back) {
            for (const QTime &time : times) {
                const QDateTime planned = QDateTime(today.addDays(-back), time, QTimeZone(zone.name)).toUTC();
                // Seven tag lists and five times of day have no common factor, so within 35 tasks
                // each list has met each time. The other cycles, 3 for started, 4 for completed
                // and 11 for deleted, mix the states in the same way.
                TaskItem *task = addTask(planned, projects[size_t(n) % projects.size()],
                                         tagLists[size_t(n) % tagLists.size()], 10 + n, n % 7);
                task->setHasStarted(n % 3 == 0);
                task->setStatusRaw(n % 4 == 0 ? QStringLiteral("completed") : QStringLiteral("planned"));
                if (n % 11 == 0)
                    task->softDelete(zone.now);
                ++n;
            }
        }

        for (const ClassificationKind kind : {ClassificationKind::project, ClassificationKind::tag}) {
            for (const ClassificationPeriod period : ClassificationPeriods::allCases) {
                SCOPED_TRACE(zone.name.toStdString() + " " + (kind == ClassificationKind::project ? "project " : "tag ")
                             + ClassificationPeriods::rawValue(period).toStdString());
                // A new object for each combination has nothing counted yet, so update must run
                // its pass and return true.
                ClassificationPeriodStats stats(*context, kind);
                ASSERT_TRUE(stats.update(ids, period, zone.now));
                const Reference reference(*context, period, zone.now);
                for (const QUuid &id : ids)
                    EXPECT_EQ(stats.statsOf(id), reference.of(kind, id));
                EXPECT_EQ(stats.overview(), reference.overview(kind, ids));
                // Tasks in the store do carry this id, but an id that was not passed to update
                // gets zero figures.
                EXPECT_EQ(stats.statsOf(unlisted), ClassificationStats{});
                // Two empty results would agree as well; this makes sure there was something to
                // compare.
                EXPECT_GT(stats.overview().taskCount, 0);
            }
        }
    }
}

TEST_F(PeriodStatsFixture, TagsStoredTwiceAndTagsThatNoLongerExist)
{
    ScopedUserCalendar calendar("Asia/Tokyo");
    const QDateTime now = zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0);
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), gone = QUuid::createUuid();
    // One task carries `a` twice and `b` once, one carries only a tag that was deleted, one is
    // soft-deleted.
    addTask(now, std::nullopt, QStringLiteral("%1,%2,%1").arg(uuidText(a), uuidText(b)), 30, 20);
    addTask(now, std::nullopt, uuidText(gone), 40, 40);
    addTask(now, std::nullopt, uuidText(a), 50, 10)->softDelete(now);

    ClassificationPeriodStats stats(*context, ClassificationKind::tag);
    stats.update(std::vector<QUuid>{a, b}, ClassificationPeriod::today, now);
    EXPECT_EQ(stats.statsOf(a), (ClassificationStats{1, 0, 0, 30, 20, 0}));
    EXPECT_EQ(stats.statsOf(b), (ClassificationStats{1, 0, 0, 30, 20, 0}));
    // Still the one task, not the 60 and 40 that adding up the two tags would give. The 40
    // estimated minutes under the deleted tag and the 50 of the soft-deleted task stay out.
    EXPECT_EQ(stats.overview(), (ClassificationStats{1, 0, 0, 30, 20, 0}));
}

TEST_F(PeriodStatsFixture, ThePassRunsAgainOnlyWhenTasksPeriodDayOrItemsChange)
{
    ScopedUserCalendar calendar("Asia/Tokyo");
    const QDateTime now = zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0);
    auto *project = context->insert(std::make_unique<ProjectItem>(QStringLiteral("Alpha")));
    const QUuid other = QUuid::createUuid();
    TaskItem *task = addTask(now, project->id(), std::nullopt);
    std::vector<QUuid> ids{project->id(), other};

    ClassificationPeriodStats stats(*context, ClassificationKind::project);
    struct Step
    {
        const char *what;
        std::function<void()> change;
        ClassificationPeriod period;
        QDateTime now;
        bool runs;
    };
    // The steps build on each other and must keep their order: each is judged against the state
    // the one before left behind. A new day alone does not matter to the period of all tasks, but
    // it does to one counted in days. Item order and names do not affect the figures, so changing
    // them causes no pass.
    const std::vector<Step> steps = {
        {"the first time", [] {}, ClassificationPeriod::last30Days, now, true},
        {"nothing changed", [] {}, ClassificationPeriod::last30Days, now, false},
        {"a rename", [&] { project->setName(QStringLiteral("Beta")); }, ClassificationPeriod::last30Days, now, false},
        {"the same items in another order", [&] { std::swap(ids[0], ids[1]); }, ClassificationPeriod::last30Days, now,
         false},
        {"a later moment of the same day", [] {}, ClassificationPeriod::last30Days, now.addSecs(3600), false},
        {"a task changed", [&] { task->setActualMinutes(50); }, ClassificationPeriod::last30Days, now, true},
        {"another period", [] {}, ClassificationPeriod::all, now, true},
        {"the next day", [] {}, ClassificationPeriod::all, now.addDays(1), false},
        {"the next day, in a period of days", [] {}, ClassificationPeriod::today, now.addDays(1), true},
        {"another item listed", [&] { ids.push_back(QUuid::createUuid()); }, ClassificationPeriod::today,
         now.addDays(1), true},
    };
    int passes = 0;
    for (const Step &step : steps) {
        step.change();
        // The return value and passCount are checked together, so a pass cannot happen without
        // being reported.
        EXPECT_EQ(stats.update(ids, step.period, step.now), step.runs) << step.what;
        passes += step.runs;
        EXPECT_EQ(stats.passCount(), passes) << step.what;
    }
    EXPECT_EQ(stats.overview().actualMinutes, 0); // planned today, counted from tomorrow: outside
    stats.update(ids, ClassificationPeriod::all, now);
    // Going back to the period of all tasks brings the task in again, with the 50 minutes set in
    // the sixth step.
    EXPECT_EQ(stats.statsOf(project->id()).actualMinutes, 50);

    // Another time zone moves every task's day, which matters to a period of days only.
    stats.update(ids, ClassificationPeriod::today, now);
    const int before = stats.passCount();
    ScopedUserCalendar elsewhere("America/New_York");
    // Items, period, moment and tasks are the same as in the last call; the calendar alone
    // differs. 9:00 on the 14th in Tokyo is 19:00 on the 13th in New York.
    EXPECT_TRUE(stats.update(ids, ClassificationPeriod::today, now));
    EXPECT_EQ(stats.passCount(), before + 1);
}

TEST_F(PeriodStatsFixture, ListsReadOnceAreReadAgainWhenTheyOrTheirPlacesChange)
{
    ScopedUserCalendar calendar("Asia/Tokyo");
    const QDateTime now = zonedTime("Asia/Tokyo", 2026, 12, 14, 9, 0);
    std::vector<QUuid> ids = {QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    const QString a = uuidText(ids[0]), b = uuidText(ids[1]), c = uuidText(ids[2]);
    std::vector<TaskItem *> tasks;
    // Each day adds two tasks, so tasks[2 * day] carries the first tag, with the second on even
    // days, and tasks[2 * day + 1] the third. The six days all lie within the last seven.
    for (int day = 0; day < 6; ++day) {
        tasks.push_back(addTask(now.addDays(-day), std::nullopt, day % 2 ? a : a + u',' + b, 10 + day, day));
        tasks.push_back(addTask(now.addDays(-day), std::nullopt, c, 100, 1));
    }
    ClassificationPeriodStats stats(*context, ClassificationKind::tag);
    // Captures the id list by reference, so the later removal of a tag is seen. A failed ASSERT
    // leaves this lambda but not the test, and the remaining checks still run.
    auto check = [&](const char *what, ClassificationPeriod period) {
        ASSERT_TRUE(stats.update(ids, period, now)) << what;
        const Reference reference(*context, period, now);
        for (const QUuid &id : ids)
            EXPECT_EQ(stats.statsOf(id), reference.of(ClassificationKind::tag, id)) << what;
        EXPECT_EQ(stats.overview(), reference.overview(ClassificationKind::tag, ids)) << what;
    };
    check("the first pass", ClassificationPeriod::last7Days);
    tasks[0]->setTagIDsRaw(c);
    check("a list changed", ClassificationPeriod::last7Days);
    QString same = c;
    same.detach(); // the same text in another string
    // The two changes pull apart text and storage: one task now has a text that others already
    // use, the other has the text it had before in a separate buffer.
    tasks[1]->setTagIDsRaw(a);
    tasks[3]->setTagIDsRaw(same);
    check("lists changed to equal texts", ClassificationPeriod::last7Days);
    // A task planned on an earlier day moves every later task to another place in the pass.
    addTask(now.addDays(-5), std::nullopt, b, 7, 7);
    check("a task in front", ClassificationPeriod::last7Days);
    tasks[4]->softDelete(now);
    check("a task deleted", ClassificationPeriod::all);
    // The third tag goes, so tasks that carry nothing else must leave the overview although they
    // are still in the store.
    ids.pop_back();
    check("a tag no longer listed", ClassificationPeriod::all);
}

namespace {

// A store whose recent part holds one task of the project and the tag and whose history holds
// another, opened as the application opens it.
class UnreadableHistoryStatsTest : public StoreFixture
{
protected:
    ScopedUserCalendar calendar{kTokyo, 2};
    FixedClock clock{tokyoAt(9)};
    const QUuid projectID = QUuid::createUuid();
    const QUuid tagID = QUuid::createUuid();

    void SetUp() override
    {
        // This context ends with SetUp, so the tests work on what was saved to the file and not on
        // objects left in memory.
        auto context = openStore();
        ASSERT_TRUE(context);
        // Both tasks belong to the project and to the tag, so the expected counts are the same for
        // either kind.
        for (const int daysAgo : {200, 0}) {
            auto task = std::make_unique<TaskItem>(QStringLiteral("t"), 10, tokyoAt(9).addDays(-daysAgo),
                                                   TaskSource::planned, 0);
            task->setProjectId(projectID);
            task->setTagIDs({tagID});
            task->setStatus(TaskStatus::completed); // the old one stays in the history
            context->insert(std::move(task));
        }
        ASSERT_TRUE(context->save());
    }
};

} // namespace

// Figures over the tasks in memory would pass for those of a period that reaches into the history.
// While the history cannot be read they are unknown instead; a period of recent days is counted as
// ever, and once the history can be read the whole period is.
TEST_F(UnreadableHistoryStatsTest, APeriodReachingIntoAnUnreadableHistoryHasNoFigures)
{
    struct Case
    {
        const char *what;
        ClassificationPeriod period;
        int nowDaysBack; // the root's moment, before the clock
        bool unknown;
        qint64 tasksOnceReadable;
    };
    // The last case looks from 198 days back, so the task of 200 days ago is two days old and
    // inside its 7 days, while today's task lies in the future and outside. That makes 1 task,
    // from the history alone; the period of all tasks needs both parts and has 2.
    const Case cases[] = {
        {"every task", ClassificationPeriod::all, 0, true, 2},
        {"the last 30 days", ClassificationPeriod::last30Days, 0, false, 1},
        {"today", ClassificationPeriod::today, 0, false, 1},
        {"7 days of a moment long before the recent days", ClassificationPeriod::last7Days, 198, true, 1},
    };
    for (const ClassificationKind kind : {ClassificationKind::project, ClassificationKind::tag}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (kind == ClassificationKind::project ? " (project)" : " (tag)"));
            // The previous case moved the clock forward, so it is set back before the store is
            // opened.
            clock.set(tokyoAt(9));
            // A new context for each case, so that history read in an earlier one is not already
            // in memory.
            auto context = ModelContext::open(path(), nullptr, StoreLoading::recent);
            ASSERT_TRUE(context);
            ClassificationPeriodStats stats(*context, kind);
            const std::vector<QUuid> ids{kind == ClassificationKind::project ? projectID : tagID};
            const QDateTime now = tokyoAt(9).addDays(-c.nowDaysBack);
            {
                // The table is away as long as this object lives; the inner block ends before the
                // retry below.
                TableAway entries(path(), QStringLiteral("TimeEntry"));
                // The first call reports a change even when the result is unknown, since that too
                // is something new to show.
                EXPECT_EQ(stats.update(ids, c.period, now), true);
                EXPECT_EQ(stats.isHistoryUnreadable(), c.unknown);
                EXPECT_EQ(stats.overview().taskCount, c.unknown ? 0 : 1);
                EXPECT_EQ(stats.statsOf(ids[0]).taskCount, c.unknown ? 0 : 1);
                // Asked again within the minute: still unknown, and nothing new to show.
                EXPECT_EQ(stats.update(ids, c.period, now), false);
                EXPECT_EQ(stats.isHistoryUnreadable(), c.unknown);
            }
            // Reading the history is tried again after this interval, so the clock has to move
            // before the table's return can be noticed.
            clock.advanceSeconds(ModelContext::kHistoryRetrySeconds);
            // A new pass is expected just where the figures were unknown. The periods that were
            // already counted from the recent tasks have not changed and return false.
            EXPECT_EQ(stats.update(ids, c.period, now), c.unknown);
            EXPECT_FALSE(stats.isHistoryUnreadable());
            EXPECT_EQ(stats.overview().taskCount, c.tasksOnceReadable);
            EXPECT_EQ(stats.statsOf(ids[0]).taskCount, c.tasksOnceReadable);
        }
    }
}
