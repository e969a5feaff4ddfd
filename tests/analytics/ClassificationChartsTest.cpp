/*
 * Checks the functions that turn classification data into plain chart descriptions: rows, sectors,
 * texts, colour roles, heights and axis ticks. Small builders make the data by hand, and many
 * tests run a table of inputs and expected outputs through one chart function and compare the
 * result field by field. A datum carries both a value and a set of statistics, and which of the
 * two a chart reads is part of what is tested: the bar chart follows the value, while the
 * comparison, ring and status charts follow the statistics. The tests share no state and can run
 * in any order.
 */
#include "analytics/ClassificationCharts.h"
#include "model/DateHelpers.h"
#include "model/TextHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ClassificationCharts;

namespace {

// The six members are filled in order: tasks, started tasks, completed tasks, estimated minutes,
// actual minutes, and tasks both started and completed. One task that is neither started nor
// completed is enough here, since the charts fed from this helper look at the minutes.
ClassificationStats minutes(qint64 estimate, qint64 actual)
{
    return {1, 0, 0, estimate, actual, 0};
}

// Every call draws a new id, so two data with the same name are still two different items. Value
// and statistics are set independently and may contradict each other, which lets a test show which
// one a chart reads. Without statistics the datum stands for an item with no tasks.
ClassificationChartDatum datum(const QString &name, qint64 value, const ClassificationStats &stats = {})
{
    return {QUuid::createUuid(), name, value, stats};
}

// Names run p0, p1, p2 and so on, so no two are equal. The same minutes go into the value and into
// the statistics, so the data suit charts that read either.
std::vector<ClassificationChartDatum> someData(int count, qint64 actual = 10)
{
    std::vector<ClassificationChartDatum> data;
    for (int i = 0; i < count; ++i)
        data.push_back(datum(QStringLiteral("p%1").arg(i), actual, minutes(0, actual)));
    return data;
}

} // namespace

TEST(ClassificationBarChartTest, RowsColoursAnnotationsAndAccessibleValues)
{
    struct Case
    {
        ClassificationMetric metric;
        qint64 value;
        ThemeColor fill;
        QString annotation;
        bool leading;
        QString accessible;
    };
    // A negative value turns the bar amber and puts its annotation on the leading side; zero and
    // positive values stay teal and trailing. -90 becomes -1時間30分, with one sign in front of the
    // whole text, and 75 becomes 1時間15分. The accessible text is the metric's name, a space and the
    // annotation.
    const Case cases[] = {
        {ClassificationMetric::actual, 0, ThemeColor::teal, QStringLiteral("0分"), false, QStringLiteral("実績 0分")},
        {ClassificationMetric::actual, 75, ThemeColor::teal, QStringLiteral("1時間15分"), false,
         QStringLiteral("実績 1時間15分")},
        {ClassificationMetric::variance, -90, ThemeColor::amber, QStringLiteral("-1時間30分"), true,
         QStringLiteral("差分 -1時間30分")},
        {ClassificationMetric::variance, -1, ThemeColor::amber, QStringLiteral("-1分"), true,
         QStringLiteral("差分 -1分")},
        {ClassificationMetric::variance, 30, ThemeColor::teal, QStringLiteral("30分"), false,
         QStringLiteral("差分 30分")},
    };
    for (const Case &c : cases) {
        const ClassificationChartDatum d = datum(QStringLiteral("Alpha"), c.value);
        const BarChart chart = barChart(std::vector{d}, c.metric);
        // A wrong row count has to end the test here, because rows[0] on an empty vector would be
        // undefined behaviour.
        ASSERT_EQ(chart.rows.size(), 1u);
        const BarRow &row = chart.rows[0];
        EXPECT_EQ(row.fill, c.fill) << c.value;
        EXPECT_EQ(row.annotation, c.annotation);
        EXPECT_EQ(row.annotationLeading, c.leading) << c.value;
        EXPECT_EQ(row.accessibleValue, c.accessible);
        // The category is the id's text, apart from the displayed name, which is what keeps
        // equally named items separate.
        EXPECT_EQ(row.category, uuidText(d.id));
        EXPECT_EQ(row.name, QStringLiteral("Alpha"));
    }
    // The label depends on the metric, not on the data, so a chart without rows still has one.
    EXPECT_EQ(barChart({}, ClassificationMetric::actual).accessibleLabel, QStringLiteral("実績の分類別比較"));
    EXPECT_EQ(barChart({}, ClassificationMetric::variance).accessibleLabel, QStringLiteral("差分の分類別比較"));
}

TEST(ClassificationBarChartTest, EqualNamesStayTwoRowsInDataOrder)
{
    // The first two share a name but not an id, and their values, 50 and -40, differ, so merging
    // or reordering rows would show in the checks below.
    const std::vector data{datum(QStringLiteral("Same"), 50), datum(QStringLiteral("Same"), -40),
                           datum(QStringLiteral("Other"), 10)};
    for (const BarChart &chart : {barChart(data, ClassificationMetric::variance)}) {
        ASSERT_EQ(chart.rows.size(), 3u);
        EXPECT_EQ(chart.rows[0].name, chart.rows[1].name);
        EXPECT_NE(chart.rows[0].category, chart.rows[1].category);
        EXPECT_EQ(chart.rows[0].value, 50);
        EXPECT_EQ(chart.rows[1].value, -40);
        EXPECT_EQ(chart.rows[2].name, QStringLiteral("Other"));
    }
    // These data have zero estimated and zero actual minutes, yet the comparison keeps a row for
    // each.
    const ComparisonChart comparison = comparisonChart(data);
    ASSERT_EQ(comparison.rows.size(), 3u);
    EXPECT_NE(comparison.rows[0].category, comparison.rows[1].category);
    EXPECT_EQ(comparison.rows[0].name, comparison.rows[1].name);
}

TEST(ClassificationChartHeightTest, BarAndComparisonHeightsGrowWithTheRows)
{
    struct Case
    {
        int rows;
        int bar;
        int comparison;
    };
    // The bar heights fit 36 per row with a floor of 150, so 4 rows (144) still get 150 and 5 rows
    // get 180. The comparison fits 44 per row with a floor of 170, which 4 rows already pass with
    // 176. A chart with no rows is as high as one with a single row.
    const Case cases[] = {{0, 150, 170}, {1, 150, 170}, {4, 150, 176}, {5, 180, 220}, {10, 360, 440}};
    for (const Case &c : cases) {
        const auto data = someData(c.rows);
        EXPECT_EQ(barChart(data, ClassificationMetric::actual).height, c.bar) << c.rows;
        EXPECT_EQ(comparisonChart(data).height, c.comparison) << c.rows;
    }
}

TEST(ClassificationComparisonChartTest, TheDifferenceTextAndItsColour)
{
    struct Case
    {
        qint64 estimate;
        qint64 actual;
        QString difference;
        ThemeColor color;
        QString actualAccessible;
    };
    // The difference is actual minus estimate. It is red when the actual time is over the
    // estimate, as in 150 - 30 = 120, written 2時間 without a minutes part. An exact match and a
    // shortfall such as 30 - 60 = -30 both keep the secondary text colour.
    const Case cases[] = {
        {0, 45, QStringLiteral("差分 45分"), ThemeColor::red, QStringLiteral("実績 45分、差分 45分")},
        {45, 45, QStringLiteral("差分 0分"), ThemeColor::secondaryText, QStringLiteral("実績 45分、差分 0分")},
        {60, 30, QStringLiteral("差分 -30分"), ThemeColor::secondaryText, QStringLiteral("実績 30分、差分 -30分")},
        {30, 150, QStringLiteral("差分 2時間"), ThemeColor::red, QStringLiteral("実績 2時間30分、差分 2時間")},
    };
    for (const Case &c : cases) {
        // The chart reads the statistics, never the value.
        const ComparisonChart chart = comparisonChart(
            std::vector{datum(QStringLiteral("A"), 999, minutes(c.estimate, c.actual))});
        ASSERT_EQ(chart.rows.size(), 1u);
        const ComparisonRow &row = chart.rows[0];
        EXPECT_EQ(row.estimate, c.estimate);
        EXPECT_EQ(row.actual, c.actual);
        EXPECT_EQ(row.differenceText, c.difference);
        EXPECT_EQ(row.differenceColor, c.color) << c.estimate << " " << c.actual;
        EXPECT_EQ(row.estimateAccessibleValue, QStringLiteral("見積 ") + minutesText(c.estimate));
        EXPECT_EQ(row.actualAccessibleValue, c.actualAccessible);
        EXPECT_EQ(chart.accessibleLabel, QStringLiteral("見積と実績の分類別比較"));
    }
}

TEST(ClassificationAxisTest, TickLabelsAreWholeNumbersOnly)
{
    EXPECT_EQ(valueAxisLabel(ClassificationMetric::actual, 90.0), QStringLiteral("1時間30分"));
    EXPECT_EQ(valueAxisLabel(ClassificationMetric::variance, -60.0), QStringLiteral("-1時間"));
    EXPECT_EQ(valueAxisLabel(ClassificationMetric::actual, 0.0), QStringLiteral("0分"));
    // A tick between whole minutes gets no label at all instead of a rounded one, so 0.5 and -2.25
    // give an empty result. Being negative is not the reason: -60 above has its label.
    EXPECT_FALSE(valueAxisLabel(ClassificationMetric::actual, 0.5));
    EXPECT_FALSE(valueAxisLabel(ClassificationMetric::actual, -2.25));
    EXPECT_EQ(minutesAxisLabel(120.0), QStringLiteral("2時間"));
    EXPECT_FALSE(minutesAxisLabel(0.2));
    // A whole tick reached through sums of steps is still whole.
    EXPECT_EQ(minutesAxisLabel(0.1 * 3 * 10), QStringLiteral("3分"));
}

TEST(ClassificationAxisTest, TicksAreRoundAndCoverTheRange)
{
    struct Case
    {
        double low;
        double high;
        std::vector<double> ticks;
    };
    // The step is a round number and both ends move outward to a multiple of it: -90 to 45 takes
    // step 50 and becomes -100 to 50, and 0 to 7 takes step 2 and ends at 8. An end that is
    // already a multiple stays, as in -30 to 0 with step 10. The range 0 to 0 is widened to 0 to
    // 1, so the axis still has a length.
    const Case cases[] = {
        {0, 100, {0, 25, 50, 75, 100}}, {-90, 45, {-100, -50, 0, 50}},       {0, 0, {0, 0.25, 0.5, 0.75, 1}},
        {0, 7, {0, 2, 4, 6, 8}},        {0, 1000, {0, 250, 500, 750, 1000}}, {-30, 0, {-30, -20, -10, 0}},
    };
    // The vectors are compared with exact double equality, which works because the expected ticks,
    // quarters included, have exact binary values.
    for (const Case &c : cases)
        EXPECT_EQ(niceTicks(c.low, c.high), c.ticks) << c.low << " " << c.high;
}

TEST(ClassificationTimeDistributionTest, OnlyActualMinutesAboveZeroTakePart)
{
    // Every datum without actual minutes: the empty state, whatever the values say.
    const std::vector none{datum(QStringLiteral("A"), 30, minutes(30, 0)), datum(QStringLiteral("B"), 0)};
    // A has a value and an estimate of 30 but no actual minutes; a ring that read either of those
    // would not be empty.
    const TimeDistributionChart empty = timeDistributionChart(none);
    EXPECT_TRUE(empty.empty);
    EXPECT_EQ(empty.emptyTitle, QStringLiteral("実績ログはまだありません"));
    EXPECT_EQ(empty.emptySymbol, QStringLiteral("chart.pie"));
    EXPECT_EQ(empty.emptyDescription,
              QStringLiteral("タスクを開始してログが残ると、プロジェクト別の時間配分を確認できます。"));
    EXPECT_TRUE(timeDistributionChart({}).empty);

    // A value above 0 with no actual minutes is left out; the sector reads the actual minutes.
    const std::vector some{datum(QStringLiteral("A"), 90, minutes(0, 90)),
                           datum(QStringLiteral("B"), 60, minutes(0, 0)),
                           datum(QStringLiteral("C"), 0, minutes(0, 45))};
    const TimeDistributionChart chart = timeDistributionChart(some);
    EXPECT_FALSE(chart.empty);
    // The omitted B uses up no colour, so C takes index 1 although it is the third datum. C's
    // value of 0 does not matter, since its 45 actual minutes make the sector.
    EXPECT_EQ(chart.sectors,
              (std::vector<RingSector>{{QStringLiteral("A"), 90, 0, QStringLiteral("実績 1時間30分")},
                                       {QStringLiteral("C"), 45, 1, QStringLiteral("実績 45分")}}));
    // The whole is 90 + 45 = 135 minutes, so A has 66.7 and C 33.3 per cent, shown as 67% and 33%.
    EXPECT_EQ(chart.legend,
              (std::vector<RingLegendRow>{{QStringLiteral("A"), QStringLiteral("1時間30分"), QStringLiteral("67%"), 0},
                                          {QStringLiteral("C"), QStringLiteral("45分"), QStringLiteral("33%"), 1}}));
    EXPECT_EQ(chart.legendTitle, QStringLiteral("実績時間の配分"));
    EXPECT_EQ(chart.accessibleLabel, QStringLiteral("プロジェクト別の実績時間配分"));
}

// Every sector has its legend row, in the sector's colour and with its share of the ring.
TEST(ClassificationTimeDistributionTest, EverySectorHasALegendRowInItsColourWithItsShare)
{
    for (const int count : {1, 8, 9, 10}) {
        const TimeDistributionChart chart = timeDistributionChart(someData(count, 30));
        ASSERT_EQ(chart.sectors.size(), size_t(count)) << "the ring shows all of them";
        // The loop below reads the legend by sector index, so the sizes must match before it
        // starts.
        ASSERT_EQ(chart.legend.size(), chart.sectors.size()) << count;
        for (size_t i = 0; i < chart.sectors.size(); ++i) {
            EXPECT_EQ(chart.legend[i].name, chart.sectors[i].name) << count;
            EXPECT_EQ(chart.legend[i].colorIndex, chart.sectors[i].colorIndex) << count;
            // With equal sectors each share is one part in count. For 8 that is 12.5, shown as
            // 13%, so the printed shares add up to 104: they are rounded one by one and need not
            // sum to 100.
            EXPECT_EQ(chart.legend[i].share, QString::number(ClassificationMetrics::rate(1, count)) + u'%') << count;
        }
    }
    // Shares of unequal sectors, rounded to whole per cent.
    const std::vector data{datum(QStringLiteral("A"), 0, minutes(0, 1)), datum(QStringLiteral("B"), 0, minutes(0, 7)),
                           datum(QStringLiteral("C"), 0, minutes(0, 0))};
    QStringList shares;
    for (const RingLegendRow &row : timeDistributionChart(data).legend)
        shares << row.share;
    // 1 of 8 minutes is 12.5% and 7 of 8 is 87.5%; both halves round up, to 13 and 88. C has no
    // minutes and adds no share.
    EXPECT_EQ(shares, (QStringList{"13%", "88%"}));
}

// A chart that would draw only its empty state: the ring without actual minutes, any chart
// without data.
TEST(ClassificationChartEmptinessTest, TheRingIsEmptyWithoutActualMinutesTheOthersWithoutData)
{
    const std::vector idle{datum(QStringLiteral("A"), 30, minutes(30, 0))};
    const std::vector busy{datum(QStringLiteral("A"), 30, minutes(30, 5))};
    EXPECT_TRUE(isChartEmpty(ClassificationMetric::timeShare, idle));
    EXPECT_FALSE(isChartEmpty(ClassificationMetric::timeShare, busy));
    // For these two metrics one datum is enough to draw, even when no time was logged for it.
    EXPECT_FALSE(isChartEmpty(ClassificationMetric::actual, idle));
    EXPECT_FALSE(isChartEmpty(ClassificationMetric::statusBreakdown, idle));
    EXPECT_TRUE(isChartEmpty(ClassificationMetric::actual, {}));
}

TEST(ClassificationTimeDistributionTest, EqualNamesShareAColour)
{
    const std::vector data{datum(QStringLiteral("Same"), 90, minutes(0, 90)),
                           datum(QStringLiteral("Other"), 60, minutes(0, 60)),
                           datum(QStringLiteral("Same"), 30, minutes(0, 30))};
    const TimeDistributionChart chart = timeDistributionChart(data);
    ASSERT_EQ(chart.sectors.size(), 3u);
    // A colour belongs to a name, in order of first appearance: Same takes 0, Other takes 1, and
    // the second Same gets 0 again instead of 2.
    EXPECT_EQ(chart.sectors[0].colorIndex, 0);
    EXPECT_EQ(chart.sectors[1].colorIndex, 1);
    EXPECT_EQ(chart.sectors[2].colorIndex, 0);
    EXPECT_EQ(chart.legend.size(), 3u) << "the legend lists both rows of the name";

    // Beyond the palette the colours repeat.
    const TimeDistributionChart many = timeDistributionChart(someData(kRingPaletteSize + 1, 5));
    // The names are all different, so the last sector is the first one past the end of the palette
    // and wraps round to 0.
    EXPECT_EQ(many.sectors.back().colorIndex, 0);
}

TEST(ClassificationStatusChartTest, TheStatesOfTenTasksSixStartedFourCompleted)
{
    // Four of the six started tasks are completed.
    const ClassificationStats stats{10, 6, 4, 0, 0, 4};
    const std::vector data{datum(QStringLiteral("Alpha"), 0, stats)};

    const StatusChart breakdown = statusBreakdownChart(data);
    ASSERT_EQ(breakdown.rows.size(), 1u);
    const StatusRow &row = breakdown.rows[0];
    // Started or completed are 6 + 4 - 4 = 6 tasks, the overlap taken off once, which leaves 4 not
    // started. In progress are the 6 started less the 4 of them that are completed. The three
    // counts add up to 10 again.
    EXPECT_EQ(row.counts, (StatusCounts{4, 2, 4}));
    EXPECT_EQ(row.figure, QStringLiteral("10件"));
    EXPECT_EQ(row.legend, (std::array<QString, 3>{"未着手 4件", "着手中 2件", "完了 4件"}));
    EXPECT_EQ(row.accessibleValue, QStringLiteral("未着手 4件、着手中 2件、完了 4件"));
    EXPECT_EQ(breakdown.accessibleLabel, QStringLiteral("分類別の状態内訳"));
    // The width is divided by each state's part of the tasks: 200 * 4 / 10 = 80, 200 * 2 / 10 =
    // 40, and 80 again.
    EXPECT_EQ(segmentWidths(row.counts, row.taskCount, 200.0), (std::array<double, 3>{80.0, 40.0, 80.0}));

    struct Case
    {
        ClassificationRateMode mode;
        QString figure;
        QString label;
        QString accessible;
    };
    // The mode picks the figure, 6 of 10 or 4 of 10 tasks, and with it the chart's label and the
    // start of the accessible text. The status counts after it are the same for both.
    const Case cases[] = {
        {ClassificationRateMode::started, QStringLiteral("60%"), QStringLiteral("着手率の分類別比較"),
         QStringLiteral("着手率 60%、未着手 4件、着手中 2件、完了 4件")},
        {ClassificationRateMode::completed, QStringLiteral("40%"), QStringLiteral("完了率の分類別比較"),
         QStringLiteral("完了率 40%、未着手 4件、着手中 2件、完了 4件")},
    };
    for (const Case &c : cases) {
        const StatusChart chart = rateChart(data, c.mode);
        ASSERT_EQ(chart.rows.size(), 1u);
        EXPECT_EQ(chart.rows[0].figure, c.figure);
        EXPECT_EQ(chart.accessibleLabel, c.label);
        EXPECT_EQ(chart.rows[0].accessibleValue, c.accessible);
        EXPECT_EQ(chart.rows[0].counts, (StatusCounts{4, 2, 4})) << "bar and legend stay the same in both modes";
    }
}

TEST(ClassificationStatusChartTest, NoTasksGiveZerosAndAFullCompletedSegment)
{
    const std::vector data{datum(QStringLiteral("Idle"), 0)};
    // at(0) throws when the row is missing, which fails the test without a separate size check.
    const StatusRow breakdown = statusBreakdownChart(data).rows.at(0);
    EXPECT_EQ(breakdown.figure, QStringLiteral("0件"));
    EXPECT_EQ(breakdown.counts, (StatusCounts{0, 0, 0}));
    // With no tasks there is nothing to divide by; the first two segments get no width and the
    // completed one fills the whole 120.
    EXPECT_EQ(segmentWidths(breakdown.counts, 0, 120.0), (std::array<double, 3>{0.0, 0.0, 120.0}));
    const StatusRow rate = rateChart(data, ClassificationRateMode::started).rows.at(0);
    // A rate over zero tasks is given as 0%.
    EXPECT_EQ(rate.figure, QStringLiteral("0%"));
    EXPECT_EQ(rate.counts, (StatusCounts{0, 0, 0}));
    EXPECT_TRUE(statusBreakdownChart({}).rows.empty());
}

TEST(ClassificationStatusChartTest, RatesRoundHalvesUp)
{
    struct Case
    {
        qint64 completed;
        qint64 tasks;
        QString figure;
    };
    // 1 of 8 is 12.5 and rounds up to 13. The thirds show ordinary rounding in both directions,
    // 33.3 down and 66.7 up.
    const Case cases[] = {{1, 8, QStringLiteral("13%")},
                          {1, 3, QStringLiteral("33%")},
                          {2, 3, QStringLiteral("67%")},
                          {0, 5, QStringLiteral("0%")},
                          {5, 5, QStringLiteral("100%")}};
    for (const Case &c : cases) {
        // The started count stays 0 even where tasks are completed, since the completed rate is
        // completed over tasks and does not use it.
        const ClassificationStats stats{c.tasks, 0, c.completed, 0, 0, 0};
        EXPECT_EQ(rateChart(std::vector{datum(QStringLiteral("A"), 0, stats)}, ClassificationRateMode::completed)
                      .rows.at(0)
                      .figure,
                  c.figure);
    }
}

// The breakdown puts every task in exactly one state, built from tasks as the managers count them.
TEST(ClassificationStatusChartTest, EachTaskCountsInExactlyOneState)
{
    struct Spec
    {
        bool started;
        const char *status;
    };
    struct Case
    {
        const char *what;
        std::vector<Spec> tasks;
        StatusCounts expected;
    };
    // A status of exactly "completed" decides first, whether or not the task was started. Of the
    // others, a started task is in progress and the rest are not started. "Completed" with a
    // capital therefore counts as in progress, because that task was started, and "done" as not
    // started.
    const std::vector<Case> cases = {
        {"completed without ever being started",
         {{false, "completed"}, {false, "completed"}, {false, "completed"}, {true, "running"}},
         {0, 1, 3}},
        {"completed after being started",
         {{true, "completed"}, {true, "completed"}, {true, "completed"}, {false, "planned"}},
         {1, 0, 3}},
        {"a mix of every state",
         {{false, "planned"}, {true, "paused"}, {true, "completed"}, {false, "completed"}, {true, "running"}},
         {1, 2, 2}},
        {"a status that is not exactly completed", {{true, "Completed"}, {false, "done"}}, {1, 1, 0}},
        {"no task", {}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        // The first vector owns the tasks and the second holds the plain pointers that
        // ClassificationStats::of takes. Growing the first moves the unique_ptrs but not the
        // tasks, so the pointers stay valid.
        std::vector<std::unique_ptr<TaskItem>> owned;
        std::vector<TaskItem *> tasks;
        for (const Spec &spec : c.tasks) {
            owned.push_back(std::make_unique<TaskItem>(QStringLiteral("t"), 10, QDateTime::fromSecsSinceEpoch(0),
                                                       TaskSource::planned, 0));
            owned.back()->setHasStarted(spec.started);
            owned.back()->setStatusRaw(QString::fromLatin1(spec.status));
            tasks.push_back(owned.back().get());
        }
        const ClassificationStats stats = ClassificationStats::of(tasks);
        const StatusCounts counts = breakdownStatusCounts(stats);
        EXPECT_EQ(counts, c.expected) << c.what;
        EXPECT_EQ(counts.notStarted + counts.inProgress + counts.completed, stats.taskCount) << c.what;
        // The three widths must fill the bar for any counts, also with no task. The comparison of
        // their sum allows for the rounding of the divisions.
        const auto widths = segmentWidths(counts, stats.taskCount, 100.0);
        EXPECT_DOUBLE_EQ(widths[0] + widths[1] + widths[2], 100.0) << c.what;
        // Without tasks the share below would be 0 / 0, a NaN that equals nothing.
        if (stats.taskCount > 0) {
            EXPECT_DOUBLE_EQ(widths[2], 100.0 * double(counts.completed) / double(stats.taskCount)) << c.what;
        }
    }
}

// The rate chart's bar and legend count each task once, as the breakdown does: a project with one
// started task and three completed without being started shows 0 / 1 / 3, never 3 / 0 / 3.
TEST(ClassificationStatusChartTest, TheRateChartCountsEachTaskOnceLikeTheBreakdown)
{
    // The last 0 says that no task is both started and completed, so the groups do not overlap and
    // 1 + 3 = 4 leaves none that is not started.
    const ClassificationStats stats{4, 1, 3, 0, 0, 0};
    const std::vector data{datum(QStringLiteral("Alpha"), 0, stats)};
    const StatusRow breakdown = statusBreakdownChart(data).rows.at(0);
    EXPECT_EQ(breakdown.counts, (StatusCounts{0, 1, 3}));
    for (const ClassificationRateMode mode : {ClassificationRateMode::started, ClassificationRateMode::completed}) {
        const StatusRow row = rateChart(data, mode).rows.at(0);
        EXPECT_EQ(row.counts, breakdown.counts);
        EXPECT_EQ(row.legend, breakdown.legend);
        EXPECT_EQ(row.counts.notStarted + row.counts.inProgress + row.counts.completed, stats.taskCount);
        // The text begins with the rate, which differs by mode (1 of 4 started, 3 of 4 completed),
        // so the comparison covers the end that both modes share.
        EXPECT_TRUE(row.accessibleValue.endsWith(QStringLiteral("未着手 0件、着手中 1件、完了 3件")))
            << row.accessibleValue.toStdString();
    }
}
