/*
 * Turns chart rows into ready-to-draw descriptions: texts, colours, heights, axis ticks and
 * accessibility sentences. The bar chart shows the metric value already in a row, whereas the
 * comparison, time and status charts go back to the row's statistics. Both status charts pass
 * through breakdownStatusCounts, so their segments and legends agree. The three states keep one
 * order throughout (not started, in progress, completed), and code that pairs them by index
 * depends on it.
 */
#include "ClassificationCharts.h"

#include "ClassificationPresentation.h"

#include "model/DateHelpers.h"
#include "model/Saturating.h"
#include "model/TextHelpers.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace ClassificationCharts {

namespace {

// With 36 per row and a minimum of 150, four rows (144) get 150 and five get 180. The product is
// formed in size_t and capped at 2^20 before the cast, so a very long list cannot overflow the
// int.
int heightFor(size_t rows, int perRow, int minimum)
{
    const size_t height = rows * size_t(perRow);
    return height > size_t(minimum) ? int(std::min<size_t>(height, 1 << 20)) : minimum;
}

// A tick as a whole number, or none when it has a fraction (or lies beyond the 64-bit range).
std::optional<qint64> wholeTick(double tick)
{
    // The limit lies a little below 2^63 (about 9.22e18), so the conversion to qint64 at the end
    // stays in range.
    if (!std::isfinite(tick) || std::abs(tick) > 9.0e18)
        return std::nullopt;
    const double rounded = std::round(tick);
    // Ticks come from sums of steps, so a whole tick may be off by a rounding error.
    if (std::abs(tick - rounded) > 1e-9 * std::max(1.0, std::abs(tick)))
        return std::nullopt;
    return qint64(rounded);
}

QString countText(qint64 count)
{
    return QString::number(count) + u'件';
}

// Pairs titles with counts by index, so a change of order in statusStates must be made here too.
std::array<QString, 3> legendTexts(const StatusCounts &counts)
{
    const auto &states = statusStates();
    return {states[0].title + u' ' + countText(counts.notStarted),
            states[1].title + u' ' + countText(counts.inProgress),
            states[2].title + u' ' + countText(counts.completed)};
}

QString legendSentence(const StatusCounts &counts)
{
    const std::array<QString, 3> parts = legendTexts(counts);
    return parts[0] + u'、' + parts[1] + u'、' + parts[2];
}

} // namespace

std::optional<QString> valueAxisLabel(ClassificationMetric metric, double tick)
{
    const std::optional<qint64> whole = wholeTick(tick);
    if (!whole)
        return std::nullopt;
    return ClassificationMetrics::formatted(metric, *whole);
}

std::optional<QString> minutesAxisLabel(double tick)
{
    const std::optional<qint64> whole = wholeTick(tick);
    if (!whole)
        return std::nullopt;
    return minutesText(*whole);
}

// Chooses a round step and returns multiples of it that enclose the range. For 0 to 95 with a
// count of 5, the rough step 23.75 becomes 25 and the ticks are 0, 25, 50, 75 and 100. The count
// is a wish and not a promise: -30 to 50 gives step 20 and six ticks, from -40 to 60.
std::vector<double> niceTicks(double low, double high, int count)
{
    if (!std::isfinite(low) || !std::isfinite(high))
        return {0.0, 1.0};
    if (low > high)
        std::swap(low, high);
    if (low == high) {
        // One value alone: a range from 0 to it, or 0 to 1 around 0.
        if (low > 0)
            low = 0;
        else if (high < 0)
            high = 0;
        else
            high = 1;
    }
    // At least two ticks, or the division by count - 1 would be by zero or a negative number.
    count = std::max(count, 2);
    const double rough = (high - low) / double(count - 1);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Stands when even factor 5 is too small: a rough step of 60 has power 10, and 50 does not
    // reach it, so the step is 100.
    double step = power * 10;
    for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    }
    // Rounding outwards to multiples of the step keeps the data inside the end ticks and makes 0 a
    // tick whenever the range crosses it.
    const double first = std::floor(low / step) * step;
    const double last = std::ceil(high / step) * step;
    std::vector<double> ticks;
    const int steps = int(std::llround((last - first) / step));
    ticks.reserve(size_t(steps) + 1);
    // Each tick is computed from the first one; adding the step repeatedly would pile up rounding
    // errors.
    for (int i = 0; i <= steps; ++i)
        ticks.push_back(first + step * i);
    return ticks;
}

// ---- Bar chart

BarChart barChart(std::span<const ClassificationChartDatum> data, ClassificationMetric metric)
{
    BarChart chart;
    chart.metric = metric;
    const QString title = ClassificationPresentation::metricTitle(metric);
    chart.accessibleLabel = title + QStringLiteral("の分類別比較");
    chart.rows.reserve(data.size());
    for (const ClassificationChartDatum &datum : data) {
        BarRow row;
        // The id, not the name, identifies the row, so two entries with equal names stay apart.
        row.category = uuidText(datum.id);
        row.name = datum.name;
        row.value = datum.value;
        row.fill = datum.value >= 0 ? ThemeColor::teal : ThemeColor::amber;
        row.annotation = ClassificationMetrics::formatted(metric, datum.value);
        row.annotationLeading = datum.value < 0;
        row.accessibleValue = title + u' ' + row.annotation;
        chart.rows.push_back(std::move(row));
    }
    chart.height = heightFor(data.size(), 36, 150);
    return chart;
}

// ---- Comparison chart

ComparisonChart comparisonChart(std::span<const ClassificationChartDatum> data)
{
    ComparisonChart chart;
    chart.accessibleLabel = QStringLiteral("見積と実績の分類別比較");
    chart.rows.reserve(data.size());
    for (const ClassificationChartDatum &datum : data) {
        ComparisonRow row;
        row.category = uuidText(datum.id);
        row.name = datum.name;
        row.estimate = datum.stats.estimatedMinutes;
        row.actual = datum.stats.actualMinutes;
        // Computed from the statistics, because the comparison metric's value is only the larger
        // of the two figures. An estimate of 60 with 90 actual minutes gives 30 and red; a
        // difference of zero or below keeps the secondary colour.
        const qint64 difference = saturatingSub(row.actual, row.estimate);
        row.differenceText = QStringLiteral("差分 ") + minutesText(difference);
        row.differenceColor = difference > 0 ? ThemeColor::red : ThemeColor::secondaryText;
        row.estimateAccessibleValue = QStringLiteral("見積 ") + minutesText(row.estimate);
        row.actualAccessibleValue = QStringLiteral("実績 ") + minutesText(row.actual) + u'、' + row.differenceText;
        chart.rows.push_back(std::move(row));
    }
    chart.height = heightFor(data.size(), 44, 170);
    return chart;
}

// ---- Time distribution

TimeDistributionChart timeDistributionChart(std::span<const ClassificationChartDatum> data)
{
    TimeDistributionChart chart;
    chart.emptyTitle = QStringLiteral("実績ログはまだありません");
    chart.emptySymbol = QStringLiteral("chart.pie");
    chart.emptyDescription = QStringLiteral("タスクを開始してログが残ると、プロジェクト別の時間配分を確認できます。");
    chart.accessibleLabel = QStringLiteral("プロジェクト別の実績時間配分");
    chart.legendTitle = QStringLiteral("実績時間の配分");
    // The colours follow the names: equal names share one, in the order the names first appear.
    QHash<QString, int> colorOfName;
    qint64 total = 0;
    for (const ClassificationChartDatum &datum : data) {
        // The actual minutes decide, not the metric's value.
        if (datum.stats.actualMinutes <= 0)
            continue;
        const auto known = colorOfName.constFind(datum.name);
        // A new name takes the number of distinct names so far, wrapped at the palette size: names
        // A, B, A get colours 0, 1, 0. Skipped rows use up no colour.
        const int color = known != colorOfName.constEnd() ? *known : int(colorOfName.size()) % kRingPaletteSize;
        colorOfName.insert(datum.name, color);
        const QString minutes = minutesText(datum.stats.actualMinutes);
        chart.sectors.push_back({datum.name, datum.stats.actualMinutes, color, QStringLiteral("実績 ") + minutes});
        total = saturatingAdd(total, datum.stats.actualMinutes);
    }
    chart.empty = chart.sectors.empty();
    chart.legend.reserve(chart.sectors.size());
    // A second pass, since the shares need the finished total. Each share is rounded by itself, so
    // they need not add up to 100: three equal sectors read 33% each.
    for (const RingSector &sector : chart.sectors) {
        const qint64 share = ClassificationMetrics::rate(sector.minutes, total);
        chart.legend.push_back(
            {sector.name, minutesText(sector.minutes), QString::number(share) + u'%', sector.colorIndex});
    }
    return chart;
}

// Time share counts as empty when no row has positive actual minutes, even if rows exist, and
// building the chart reuses that very rule. For the other metrics, rows with a value of zero still
// make a chart.
bool isChartEmpty(ClassificationMetric metric, std::span<const ClassificationChartDatum> data)
{
    if (metric == ClassificationMetric::timeShare)
        return timeDistributionChart(data).empty;
    return data.empty();
}

// ---- Rate and status charts

QString rateModeTitle(ClassificationRateMode mode)
{
    return mode == ClassificationRateMode::started ? QStringLiteral("着手率") : QStringLiteral("完了率");
}

// Splits the tasks into three states that do not overlap. With 10 tasks, 6 started, 5 completed
// and 4 of them both, it gives 5 completed, 6 - 4 = 2 in progress and 3 not started. Clamping at 0
// keeps statistics that contradict each other from producing negative counts.
StatusCounts breakdownStatusCounts(const ClassificationStats &s)
{
    const qint64 completed = std::max<qint64>(0, s.completedCount);
    const qint64 inProgress = std::max<qint64>(0, saturatingSub(s.startedCount, s.startedCompletedCount));
    const qint64 notStarted = std::max<qint64>(0, saturatingSub(saturatingSub(s.taskCount, completed), inProgress));
    return {notStarted, inProgress, completed};
}

const std::array<StatusState, 3> &statusStates()
{
    static const std::array<StatusState, 3> states{{
        {QStringLiteral("未着手"), ThemeColor::secondaryText, 0.22},
        {QStringLiteral("着手中"), ThemeColor::blue, 0.55},
        {QStringLiteral("完了"), ThemeColor::green, 0.78},
    }};
    return states;
}

std::array<double, 3> segmentWidths(const StatusCounts &counts, qint64 taskCount, double width)
{
    // At least 1, so that a row without tasks does not divide by zero.
    const double total = double(std::max<qint64>(taskCount, 1));
    const double notStarted = width * double(counts.notStarted) / total;
    const double inProgress = width * double(counts.inProgress) / total;
    // The last segment takes what is left instead of its own quotient, so rounding leaves no gap
    // at the end. Counts of 3, 2 and 5 over a width of 200 give 60, 40 and 100.
    return {notStarted, inProgress, std::max(0.0, width - notStarted - inProgress)};
}

StatusChart rateChart(std::span<const ClassificationChartDatum> data, ClassificationRateMode mode)
{
    StatusChart chart;
    const QString title = rateModeTitle(mode);
    chart.accessibleLabel = title + QStringLiteral("の分類別比較");
    for (const ClassificationChartDatum &datum : data) {
        const ClassificationStats &s = datum.stats;
        const qint64 count = mode == ClassificationRateMode::started ? s.startedCount : s.completedCount;
        // The rate counts every started task, finished or not, so it can exceed the in-progress
        // share: 6 of 10 started reads 60% even if the legend shows 2 in progress.
        const qint64 rate = ClassificationMetrics::rate(count, s.taskCount);
        // The bar and the legend are those of the status breakdown: every task in one state.
        const StatusCounts counts = breakdownStatusCounts(s);
        StatusRow row{uuidText(datum.id),
                      datum.name,
                      QString::number(rate) + u'%',
                      counts,
                      legendTexts(counts),
                      title + u' ' + QString::number(rate) + u'%' + u'、' + legendSentence(counts),
                      s.taskCount};
        chart.rows.push_back(std::move(row));
    }
    return chart;
}

StatusChart statusBreakdownChart(std::span<const ClassificationChartDatum> data)
{
    StatusChart chart;
    chart.accessibleLabel = QStringLiteral("分類別の状態内訳");
    for (const ClassificationChartDatum &datum : data) {
        const StatusCounts counts = breakdownStatusCounts(datum.stats);
        // Shares StatusRow with the rate chart, but here the headline text is the task count and
        // the accessible text is the legend alone.
        StatusRow row{
            uuidText(datum.id),     datum.name,           countText(datum.stats.taskCount), counts, legendTexts(counts),
            legendSentence(counts), datum.stats.taskCount};
        chart.rows.push_back(std::move(row));
    }
    return chart;
}

} // namespace ClassificationCharts
