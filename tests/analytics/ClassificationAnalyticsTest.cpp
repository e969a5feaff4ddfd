/*
 * Checks the figures behind the classification charts: the sums over a set of tasks, the moments a
 * period takes in, the number and text a metric makes of the sums, and the sorting and cutting of
 * chart rows. Tables of cases drive many of the tests, each row carrying the text or values shown
 * when it fails. TaskSpec and Tasks build real tasks for the sums and overviews, while entry() and
 * variance() make ready stats for the charts without tasks. ClassificationStats is filled by
 * position throughout: tasks, started, completed, estimated minutes, actual minutes, and tasks
 * both started and completed.
 */
#include "analytics/ClassificationAnalytics.h"
#include "model/Clock.h"
#include "model/TextHelpers.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

// The two limits are not mirror images: kMin lies one further from zero than kMax, so its size
// does not fit in a qint64. The saturation test leans on that.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// What a test task carries; everything else is left as a new task has it.
struct TaskSpec
{
    // The last three arguments have defaults, so a row can stop after the actual minutes. A row
    // that needs a project but no seconds passes {} for the seconds.
    TaskSpec(bool started, const QString &status, qint64 estimate, qint64 actual,
             std::optional<qint64> seconds = std::nullopt, std::optional<QUuid> project = std::nullopt,
             const QString &tags = QString())
        : started(started)
        , status(status)
        , estimate(estimate)
        , actual(actual)
        , seconds(seconds)
        , project(project)
        , tags(tags)
    {
    }
    bool started;
    // Raw text rather than a TaskStatus, so that a row can hold a status that names no case, such
    // as "done".
    QString status;
    qint64 estimate;
    qint64 actual;
    // Stored beside the whole minutes in `actual` and free to hold a part of a minute more, as 119
    // seconds beside 1 minute.
    std::optional<qint64> seconds;
    std::optional<QUuid> project;
    QString tags; // a null text stores no list at all
};

// Builds tasks from specs and keeps them alive for one test. The functions under test take plain
// pointers that own nothing, so the owners sit in a second vector in the same order. The pointers
// must not be used once this object is gone.
class Tasks
{
public:
    // The planned moment defaults to a fixed one, the epoch in UTC, so no result depends on the
    // day the test runs.
    TaskItem *add(const TaskSpec &spec, const QDateTime &planned = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc()))
    {
        auto task = std::make_unique<TaskItem>(QStringLiteral("t"), spec.estimate, planned, TaskSource::planned, 0);
        task->setHasStarted(spec.started);
        task->setStatusRaw(spec.status);
        task->setActualMinutes(spec.actual);
        task->setActualSecondsStorage(spec.seconds);
        task->setProjectId(spec.project);
        // A null text skips the setter, so the task keeps the list a new task has.
        if (!spec.tags.isNull())
            task->setTagIDsRaw(spec.tags);
        m_owned.push_back(std::move(task));
        // The pointer is read back from the owner because `task` is null after the move. When the
        // vector grows it moves the owners, not the tasks, so pointers handed out earlier stay
        // good.
        m_list.push_back(m_owned.back().get());
        return m_list.back();
    }
    const std::vector<TaskItem *> &list() const { return m_list; }

private:
    std::vector<std::unique_ptr<TaskItem>> m_owned;
    std::vector<TaskItem *> m_list;
};

// The fresh id lets a test tell rows of the same name apart.
ClassificationAnalysisEntry entry(const QString &name, ClassificationStats stats)
{
    return {QUuid::createUuid(), name, stats};
}

// Stats of one task whose actual minus estimated minutes is `minutes`: 30 becomes 0 estimated and
// 30 actual, -45 becomes 45 estimated and 0 actual, so neither sum is negative. For a positive
// argument the actual minutes equal it too, which is why charts by actual time use this helper as
// well. kMin must not be passed, since negating it overflows.
ClassificationStats variance(qint64 minutes)
{
    return minutes >= 0 ? ClassificationStats{1, 0, 0, 0, minutes, 0} : ClassificationStats{1, 0, 0, -minutes, 0, 0};
}

QStringList names(const std::vector<ClassificationChartDatum> &rows)
{
    QStringList out;
    for (const ClassificationChartDatum &row : rows)
        out << row.name;
    return out;
}

} // namespace

// In the overlap row the first task raises the started, completed and overlap counts and the
// second only the started one, which gives {2, 2, 1, 35, 25, 1}.
TEST(ClassificationStatsTest, CountsAndSumsOfTaskSets)
{
    struct Case
    {
        const char *what;
        std::vector<TaskSpec> tasks;
        ClassificationStats expected;
    };
    // The row with seconds expects 0 + 1 = 1 actual minute from the stored minutes. Adding the
    // seconds first, 59 + 119 = 178, would give 2 whole minutes.
    const std::vector<Case> cases = {
        {"no task", {}, {}},
        {"completed but never started counts as completed only",
         {{false, QStringLiteral("completed"), 30, 20}},
         {1, 0, 1, 30, 20, 0}},
        {"started and completed counts in both counts and in their overlap",
         {{true, QStringLiteral("completed"), 30, 20}, {true, QStringLiteral("running"), 5, 5}},
         {2, 2, 1, 35, 25, 1}},
        {"a status that differs in letter case, or names none, is not completed",
         {{true, QStringLiteral("Completed"), 10, 5}, {false, QStringLiteral("done"), 0, 0}},
         {2, 1, 0, 10, 5, 0}},
        {"seconds beyond the stored whole minutes are not read",
         {{true, QStringLiteral("running"), 0, 0, 59}, {true, QStringLiteral("paused"), 5, 1, 119}},
         {2, 2, 0, 5, 1, 0}},
        {"negative stored minutes are summed as they stand",
         {{false, QStringLiteral("planned"), -10, -3}, {false, QStringLiteral("planned"), 25, 4}},
         {2, 0, 0, 15, 1, 0}},
    };
    for (const Case &c : cases) {
        Tasks tasks;
        for (const TaskSpec &spec : c.tasks)
            tasks.add(spec);
        EXPECT_EQ(ClassificationStats::of(tasks.list()), c.expected) << c.what;
    }
}

// The result is the exact sum held to the 64-bit range, not a sum held at each step. For kMax, 1,
// -5 the exact sum is kMax - 4; stopping at kMax after the second value would lose the 1 and end
// at kMax - 5.
TEST(ClassificationStatsTest, SumsNearThe64BitLimitSaturateWhateverTheOrder)
{
    struct Case
    {
        const char *what;
        std::vector<qint64> minutes;
        qint64 expected;
    };
    const std::vector<Case> cases = {
        {"past the top", {kMax - 10, 100}, kMax},
        {"past the bottom", {kMin + 5, -100}, kMin},
        {"back below the top after passing it", {kMax, 1, -5}, kMax - 4},
        {"back below the top, other order", {1, kMax, -5}, kMax - 4},
        {"the extremes cancel", {kMin, kMax, 1}, 0},
    };
    // Each value goes in as both estimated and actual minutes, so the two sums meet the same
    // limits.
    for (const Case &c : cases) {
        Tasks tasks;
        for (const qint64 m : c.minutes)
            tasks.add(TaskSpec(false, QStringLiteral("planned"), m, m));
        const ClassificationStats stats = ClassificationStats::of(tasks.list());
        EXPECT_EQ(stats.estimatedMinutes, c.expected) << c.what;
        EXPECT_EQ(stats.actualMinutes, c.expected) << c.what;
    }

    // Differences of sums saturate too, and the most negative one still has a size to sort by.
    const ClassificationStats huge{1, 0, 0, kMin, kMax, 0};
    // kMax - kMin is far past the top and kMin - 1 is one below the bottom, so each difference
    // stops at its limit.
    EXPECT_EQ(ClassificationMetrics::value(ClassificationMetric::variance, huge), kMax);
    EXPECT_EQ(ClassificationMetrics::value(ClassificationMetric::variance, ClassificationStats{1, 0, 0, 1, kMin, 0}),
              kMin);
    // "bottom" comes first because the size of kMin is one more than kMax. Negating kMin as a
    // qint64 would overflow, so the sort has to get that size another way.
    const std::vector<ClassificationAnalysisEntry> entries = {entry(QStringLiteral("top"), {1, 0, 0, 0, kMax}),
                                                              entry(QStringLiteral("bottom"), {1, 0, 0, 0, kMin})};
    EXPECT_EQ(names(ClassificationAnalytics::chartData(entries, ClassificationMetric::actual, std::nullopt)),
              (QStringList{"bottom", "top"}));
    // The size of kMin is 9223372036854775808 minutes: 153722867280912930 hours take up
    // 9223372036854775800 of them and 8 are left.
    EXPECT_EQ(ClassificationMetrics::formatted(ClassificationMetric::actual, kMin),
              QStringLiteral("-153722867280912930時間8分"));
}

// A period is made of whole calendar days and ends with the day of `now`. On 14 December last7Days
// runs from midnight of the 8th up to, but not including, midnight of the 15th, and last30Days
// starts 29 days back, on 15 November. Moments later today than `now` are inside.
TEST(ClassificationPeriodTest, BoundsFollowCalendarDaysAtMidnightAndAcrossDaylightSaving)
{
    struct Case
    {
        const char *what;
        const char *zone;
        ClassificationPeriod period;
        // `now` places the period and `date` is the moment tested against it. Both have the same
        // type, so a row with the two swapped still compiles.
        QDateTime now;
        QDateTime date;
        bool expected;
    };
    const QByteArray tokyo = "Asia/Tokyo";
    const QByteArray newYork = "America/New_York";
    const QDateTime tokyoNow = zonedTime(tokyo, 2026, 12, 14, 9, 0);
    // New York moves its clocks forward on 8 March 2026 (a 23-hour day) and back on 1 November 2026
    // (a 25-hour day).
    const QDateTime springNow = zonedTime(newYork, 2026, 3, 10, 12, 0);
    // Six calendar days before 3 November is 28 October, which puts the 25-hour day inside the
    // week.
    const QDateTime autumnNow = zonedTime(newYork, 2026, 11, 3, 12, 0);
    // `all` sets no bounds, so even a date without a value passes. The last row has a `now`
    // without a value instead: there is no day to count back from, and the answer is false.
    const std::vector<Case> cases = {
        {"today: any time of the day", tokyo, ClassificationPeriod::today, tokyoNow,
         zonedTime(tokyo, 2026, 12, 14, 23, 59, 59), true},
        {"today: midnight starting it", tokyo, ClassificationPeriod::today, tokyoNow, zonedTime(tokyo, 2026, 12, 14),
         true},
        {"today: the day before", tokyo, ClassificationPeriod::today, tokyoNow,
         zonedTime(tokyo, 2026, 12, 13, 23, 59, 59), false},
        {"7 days: midnight six days back", tokyo, ClassificationPeriod::last7Days, tokyoNow,
         zonedTime(tokyo, 2026, 12, 8), true},
        {"7 days: a moment before it", tokyo, ClassificationPeriod::last7Days, tokyoNow,
         zonedTime(tokyo, 2026, 12, 8).addMSecs(-1), false},
        {"7 days: the end of today", tokyo, ClassificationPeriod::last7Days, tokyoNow,
         zonedTime(tokyo, 2026, 12, 15).addMSecs(-1), true},
        {"7 days: midnight of tomorrow", tokyo, ClassificationPeriod::last7Days, tokyoNow,
         zonedTime(tokyo, 2026, 12, 15), false},
        {"30 days: 29 days back", tokyo, ClassificationPeriod::last30Days, tokyoNow, zonedTime(tokyo, 2026, 11, 15),
         true},
        {"30 days: 30 days back", tokyo, ClassificationPeriod::last30Days, tokyoNow,
         zonedTime(tokyo, 2026, 11, 14, 23, 59), false},
        {"all: years back", tokyo, ClassificationPeriod::all, tokyoNow, zonedTime(tokyo, 2001, 1, 1), true},
        {"all: even a date without a value", tokyo, ClassificationPeriod::all, tokyoNow, QDateTime(), true},
        // Six days of 24 hours before 10 March would reach 23:00 on the 3rd; six calendar days reach
        // midnight of the 4th.
        {"spring: 23:30 the day before the first day", newYork, ClassificationPeriod::last7Days, springNow,
         zonedTime(newYork, 2026, 3, 3, 23, 30), false},
        {"spring: midnight of the first day", newYork, ClassificationPeriod::last7Days, springNow,
         zonedTime(newYork, 2026, 3, 4), true},
        // Across the 25-hour day, six days of 24 hours would start at 01:00.
        {"autumn: 00:30 of the first day", newYork, ClassificationPeriod::last7Days, autumnNow,
         zonedTime(newYork, 2026, 10, 28, 0, 30), true},
        {"autumn: the end of today", newYork, ClassificationPeriod::last7Days, autumnNow,
         zonedTime(newYork, 2026, 11, 4).addMSecs(-1), true},
        {"a moment without a value", tokyo, ClassificationPeriod::last7Days, QDateTime(), tokyoNow, false},
    };
    for (const Case &c : cases) {
        // The calendar carries the zone that decides where midnight falls, so each case gets its
        // own.
        const UserCalendar calendar(QTimeZone(c.zone), 1);
        EXPECT_EQ(ClassificationPeriods::contains(c.period, c.date, c.now, calendar), c.expected) << c.what;
    }
}

// The names of the periods are spelled out, so a renamed or reordered case fails here. Reading
// back needs the exact text: "Today" gives no value.
TEST(ClassificationPeriodTest, CasesAreNamedByTheirRawValues)
{
    QStringList raw;
    for (const ClassificationPeriod p : ClassificationPeriods::allCases) {
        raw << ClassificationPeriods::rawValue(p);
        EXPECT_EQ(ClassificationPeriods::fromRawValue(ClassificationPeriods::rawValue(p)), p);
    }
    EXPECT_EQ(raw, (QStringList{"all", "today", "last7Days", "last30Days"}));
    EXPECT_FALSE(ClassificationPeriods::fromRawValue(u"Today"));
    for (const ClassificationMetric m : ClassificationMetrics::allCases)
        EXPECT_EQ(ClassificationMetrics::fromRawValue(ClassificationMetrics::rawValue(m)), m);
    EXPECT_EQ(ClassificationMetrics::rawValue(ClassificationMetric::statusBreakdown),
              QStringLiteral("statusBreakdown"));
    EXPECT_FALSE(ClassificationMetrics::fromRawValue(u"share"));
}

// 1 of 8 is 12.5 and becomes 13; 2 of 3 is 66.7 and becomes 67. With no tasks the rate is 0 rather
// than a division by zero.
TEST(ClassificationMetricTest, RatesDivideFirstAndRoundHalvesAwayFromZero)
{
    struct Case
    {
        qint64 count;
        qint64 tasks;
        qint64 expected;
    };
    // 23 of 40 is 57.5 exactly on paper, but 0.575 is a little less in binary: multiplying first
    // would give 58.
    const Case cases[] = {{0, 0, 0}, {1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {3, 3, 100}, {23, 40, 57}, {0, 5, 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(ClassificationMetrics::rate(c.count, c.tasks), c.expected) << c.count << " of " << c.tasks;
        // The count stands for started, completed and their overlap alike, so both metrics must
        // agree with rate().
        const ClassificationStats s{c.tasks, c.count, c.count, 0, 0, c.count};
        EXPECT_EQ(ClassificationMetrics::value(ClassificationMetric::started, s), c.expected);
        EXPECT_EQ(ClassificationMetrics::value(ClassificationMetric::completed, s), c.expected);
    }
}

TEST(ClassificationMetricTest, ValuesAndTextsOfEveryMetric)
{
    // Eight tasks, four started, one completed, 90 minutes estimated and 30 spent. Variance is 30
    // - 90 = -60, started is 4 of 8 = 50, and completed is 1 of 8 = 12.5, rounded to 13.
    const ClassificationStats s{8, 4, 1, 90, 30, 1};
    struct Case
    {
        ClassificationMetric metric;
        qint64 value;
        QString text;
    };
    // The metric picks the unit of the text: hours and minutes for times, a percent sign for
    // rates, 件 for a number of tasks. Minutes that come to zero after full hours are left out, so
    // -60 has no minutes part, while a plain zero is still written as 0分.
    const Case cases[] = {
        {ClassificationMetric::actual, 30, QStringLiteral("30分")},
        {ClassificationMetric::comparison, 90, QStringLiteral("1時間30分")},
        {ClassificationMetric::estimated, 90, QStringLiteral("1時間30分")},
        {ClassificationMetric::variance, -60, QStringLiteral("-1時間")},
        {ClassificationMetric::started, 50, QStringLiteral("50%")},
        {ClassificationMetric::completed, 13, QStringLiteral("13%")},
        {ClassificationMetric::statusBreakdown, 8, QStringLiteral("8件")},
        {ClassificationMetric::timeShare, 30, QStringLiteral("30分")},
    };
    for (const Case &c : cases) {
        const qint64 value = ClassificationMetrics::value(c.metric, s);
        EXPECT_EQ(value, c.value) << qPrintable(ClassificationMetrics::rawValue(c.metric));
        EXPECT_EQ(ClassificationMetrics::formatted(c.metric, value), c.text);
    }
    // The sign stands once, before the hours: -75 minutes is minus 1 hour and 15 minutes together.
    EXPECT_EQ(ClassificationMetrics::formatted(ClassificationMetric::variance, -75), QStringLiteral("-1時間15分"));
    EXPECT_EQ(ClassificationMetrics::formatted(ClassificationMetric::actual, 0), QStringLiteral("0分"));
    EXPECT_EQ(ClassificationMetrics::formatted(ClassificationMetric::statusBreakdown, 12), QStringLiteral("12件"));
}

// C comes first with -45, the lowest value, because rows are ordered by size without the sign,
// largest first.
TEST(ClassificationChartDataTest, OrderByMagnitudeThenNameThenInput)
{
    // ±30: the same size, so the names decide; the negative value keeps its sign.
    std::vector<ClassificationAnalysisEntry> entries = {entry(QStringLiteral("B"), variance(-30)),
                                                        entry(QStringLiteral("A"), variance(30)),
                                                        entry(QStringLiteral("C"), variance(-45))};
    std::vector<ClassificationChartDatum> rows = ClassificationAnalytics::chartData(
        entries, ClassificationMetric::variance, std::nullopt);
    EXPECT_EQ(names(rows), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(rows[1].value, 30);
    EXPECT_EQ(rows[2].value, -30);
    // B went in first and comes out last; its id and stats must have moved with it.
    EXPECT_EQ(rows[2].id, entries[0].id);
    EXPECT_EQ(rows[2].stats, entries[0].stats);

    // Digits compare by value and letter case is ignored.
    entries = {entry(QStringLiteral("project 10"), variance(5)), entry(QStringLiteral("Project 2"), variance(5)),
               entry(QStringLiteral("Project 1"), variance(5))};
    // Every entry has 5 actual minutes, so the names alone decide. A plain text comparison would
    // put "10" before "2".
    EXPECT_EQ(names(ClassificationAnalytics::chartData(entries, ClassificationMetric::actual, std::nullopt)),
              (QStringList{"Project 1", "Project 2", "project 10"}));

    // Names that compare as the same keep their given order.
    entries = {entry(QStringLiteral("same"), variance(5)), entry(QStringLiteral("Same"), variance(5)),
               entry(QStringLiteral("same"), variance(5))};
    rows = ClassificationAnalytics::chartData(entries, ClassificationMetric::actual, std::nullopt);
    ASSERT_EQ(rows.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].id, entries[i].id);
}

// Item n has n * 10 actual minutes, so the sorted order runs from 12 down to 1. The limit applies
// after sorting: a limit of 10 drops items 2 and 1, the smallest, although they went in first.
TEST(ClassificationChartDataTest, LimitsCutTheSortedRows)
{
    std::vector<ClassificationAnalysisEntry> entries;
    for (int i = 1; i <= 12; ++i)
        entries.push_back(entry(QStringLiteral("item %1").arg(i), variance(i * 10)));
    struct Case
    {
        std::optional<qint64> limit;
        QStringList expected;
    };
    // No limit keeps all rows, zero and a negative limit keep none, and a limit beyond the 12
    // rows, such as 40, cuts nothing.
    const Case cases[] = {
        {std::nullopt,
         {"item 12", "item 11", "item 10", "item 9", "item 8", "item 7", "item 6", "item 5", "item 4", "item 3",
          "item 2", "item 1"}},
        {10, {"item 12", "item 11", "item 10", "item 9", "item 8", "item 7", "item 6", "item 5", "item 4", "item 3"}},
        {0, {}},
        {-1, {}},
        {40,
         {"item 12", "item 11", "item 10", "item 9", "item 8", "item 7", "item 6", "item 5", "item 4", "item 3",
          "item 2", "item 1"}},
    };
    // A failure message shows 999 for the case without a limit.
    for (const Case &c : cases) {
        EXPECT_EQ(names(ClassificationAnalytics::chartData(entries, ClassificationMetric::actual, c.limit)), c.expected)
            << (c.limit ? *c.limit : 999);
    }
}

// An overview sums the tasks that have a project or tag among the given ids; tasks with none, or
// only with others, stay out, and no ids give empty stats. The estimates 10, 20, 40, 80 and 160
// add up differently for every choice of tasks, so the sum tells which were taken: 190 can only be
// 10 + 20 + 160.
TEST(ClassificationOverviewTest, ProjectsAndTagsCountEachTaskOnce)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    const QUuid gone = QUuid::createUuid(); // a tag that no longer exists
    Tasks tasks;
    tasks.add({true, QStringLiteral("completed"), 10, 12, {}, a, uuidText(a) + u',' + uuidText(b)});
    tasks.add({false, QStringLiteral("planned"), 20, 0, {}, b, uuidText(b)});
    tasks.add({false, QStringLiteral("planned"), 40, 0, {}, gone, uuidText(gone)});
    tasks.add({true, QStringLiteral("paused"), 80, 5, {}, std::nullopt, QString()});
    // Two empty pieces, one id and one piece that is no id: exactly the one tag.
    tasks.add(
        {true, QStringLiteral("paused"), 160, 7, {}, std::nullopt, QStringLiteral(",,%1,not-a-uuid").arg(uuidText(a))});

    EXPECT_EQ(ClassificationAnalytics::projectOverview(tasks.list(), {a}), (ClassificationStats{1, 1, 1, 10, 12, 1}));
    EXPECT_EQ(ClassificationAnalytics::projectOverview(tasks.list(), {a, b}),
              (ClassificationStats{2, 1, 1, 30, 12, 1}));
    EXPECT_EQ(ClassificationAnalytics::projectOverview(tasks.list(), {}), ClassificationStats{});

    // The first task carries both tags and counts once.
    EXPECT_EQ(ClassificationAnalytics::tagOverview(tasks.list(), {a, b}), (ClassificationStats{3, 2, 1, 190, 19, 1}));
    EXPECT_EQ(ClassificationAnalytics::tagOverview(tasks.list(), {b}), (ClassificationStats{2, 1, 1, 30, 12, 1}));
    EXPECT_EQ(ClassificationAnalytics::tagOverview(tasks.list(), {}), ClassificationStats{});

    // Reads the raw list of the fifth task piece by piece and compares it with tagIDs(), so both
    // ways of reading must skip the same pieces.
    QList<QUuid> read;
    ClassificationAnalytics::forEachTagID(tasks.list()[4]->tagIDsRaw(), [&read](const QUuid &id) { read << id; });
    EXPECT_EQ(read, QList<QUuid>{a});
    EXPECT_EQ(read, tasks.list()[4]->tagIDs());
}
