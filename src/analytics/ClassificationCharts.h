#pragma once

#include "ClassificationAnalytics.h"

#include "kit/ThemeTokens.h"

#include <QString>

#include <array>
#include <optional>
#include <span>
#include <vector>

// What the comparison charts of the project and tag managers show, display-free: per chart its
// rows with their texts, colours and sides, its height and the labels of its axes, and the
// accessible texts of the chart and of each of its marks. The widgets in ui/ only draw these.

namespace ClassificationCharts {

// The width of the column of names on the leading side of the bar-type charts.
inline constexpr int kNameColumnWidth = 128;
// The margin on the leading and trailing sides of the charts.
inline constexpr int kSideMargin = 8;
// How far a bar's annotation stands from the bar's end.
inline constexpr int kAnnotationGap = 5;

// A tick's label on a value axis; none for a tick that is not a whole number.
std::optional<QString> valueAxisLabel(ClassificationMetric metric, double tick);
// The same with the ticks as minutes (`minutesText`).
std::optional<QString> minutesAxisLabel(double tick);

// Up to about `count` evenly spaced, round tick values that cover [low, high]: steps of 1, 2, 2.5
// or 5 times a power of ten. Both ends are ticks; a range of one value is widened to show it.
std::vector<double> niceTicks(double low, double high, int count = 5);

// ---- `ClassificationBarChart` (the metrics 実績 and 差分)

struct BarRow
{
    QString category; // the datum's id text: rows are keyed by it, never by the name
    QString name;
    qint64 value = 0;
    ThemeColor fill = ThemeColor::teal; // teal from 0 on, amber below
    QString annotation;                 // formatted(value)
    bool annotationLeading = false;     // below 0 the annotation stands before the bar
    QString accessibleValue;            // the metric's title, one blank and the annotation

    bool operator==(const BarRow &) const = default;
};

struct BarChart
{
    ClassificationMetric metric = ClassificationMetric::actual;
    QString accessibleLabel; // the metric's title and "の分類別比較"
    std::vector<BarRow> rows;
    int height = 0; // max(rows × 36, 150)
};

BarChart barChart(std::span<const ClassificationChartDatum> data, ClassificationMetric metric);

// ---- `EstimateActualComparisonChart` (見積/実績)

struct ComparisonRow
{
    QString category;
    QString name;
    qint64 estimate = 0;
    qint64 actual = 0;
    QString differenceText;                                 // "差分 " and the minutes of actual − estimate
    ThemeColor differenceColor = ThemeColor::secondaryText; // red above 0
    QString estimateAccessibleValue;                        // "見積 " and the estimate's minutes
    QString actualAccessibleValue;                          // "実績 ", the actual minutes, "、" and differenceText

    bool operator==(const ComparisonRow &) const = default;
};

struct ComparisonChart
{
    QString accessibleLabel;
    std::vector<ComparisonRow> rows;
    int height = 0; // max(rows × 44, 170), also without rows
};

ComparisonChart comparisonChart(std::span<const ClassificationChartDatum> data);

// The opacity of the estimate bar's blue.
inline constexpr double kEstimateOpacity = 0.55;

// ---- `ProjectTimeDistributionChart` (時間配分)

struct RingSector
{
    QString name;
    qint64 minutes = 0;
    int colorIndex = 0;      // into the ring's palette: one per distinct name, in order of appearance
    QString accessibleValue; // "実績 " and the minutes

    bool operator==(const RingSector &) const = default;
};

// One row per sector, in the sectors' order, with the sector's colour.
struct RingLegendRow
{
    QString name;
    QString minutes;
    QString share; // the sector's part of the ring's minutes in whole per cent, "35%"
    int colorIndex = 0;
    bool operator==(const RingLegendRow &) const = default;
};

struct TimeDistributionChart
{
    // Only the data with actual minutes above 0 take part; with none the chart is its empty state.
    bool empty = true;
    QString emptyTitle;
    QString emptySymbol;
    QString emptyDescription;

    QString accessibleLabel;         // of the ring
    std::vector<RingSector> sectors; // all of them
    QString legendTitle;
    std::vector<RingLegendRow> legend; // one per sector
};

TimeDistributionChart timeDistributionChart(std::span<const ClassificationChartDatum> data);

inline constexpr int kRingWidth = 240;
inline constexpr int kRingHeight = 220;
// The hole's radius as a share of the outer radius.
inline constexpr double kRingHoleRatio = 0.58;
// The gap between two sectors.
inline constexpr double kSectorInset = 1.5;
inline constexpr int kRingMinimumHeight = 230;
inline constexpr int kRingSpacing = 18;
inline constexpr int kEmptyMinimumHeight = 180;
// How many colours the ring's palette has before it repeats.
inline constexpr int kRingPaletteSize = 10;

// Whether the chart of `metric` over `data` draws nothing but its empty state: the ring without
// any actual minutes, every chart without data. A note about the rows it leaves out makes no
// sense under it.
bool isChartEmpty(ClassificationMetric metric, std::span<const ClassificationChartDatum> data);

// ---- `ClassificationRateChart` and `ClassificationStatusBreakdownChart`

enum class ClassificationRateMode { started, completed };

// "着手率" or "完了率".
QString rateModeTitle(ClassificationRateMode mode);

// The three states of the tasks, in the order of the bar and the legend.
struct StatusCounts
{
    qint64 notStarted = 0;
    qint64 inProgress = 0;
    qint64 completed = 0;
    bool operator==(const StatusCounts &) const = default;
};

// Every task in exactly one state: 完了 when completed, 着手中 when started and not completed,
// 未着手 otherwise; the three always add up to the tasks. Both the rate and the breakdown charts
// split their bars and legends so.
StatusCounts breakdownStatusCounts(const ClassificationStats &stats);

struct StatusState
{
    QString title;
    ThemeColor color;
    double barOpacity;
};
// 未着手, 着手中 and 完了 with their colours and their opacities in the bar.
const std::array<StatusState, 3> &statusStates();
// The opacity of the legend dots.
inline constexpr double kLegendItemOpacity = 0.75;
inline constexpr int kStackBarHeight = 12;

// The widths of the bar's three segments within `width`: the first two in proportion to their
// counts over the tasks (at least 1), the completed segment what they leave (never below 0), so
// a row without tasks shows a full completed segment.
std::array<double, 3> segmentWidths(const StatusCounts &counts, qint64 taskCount, double width);

struct StatusRow
{
    QString category;
    QString name;
    QString figure; // "40%" or "10件"
    StatusCounts counts;
    std::array<QString, 3> legend; // "未着手 4件" …
    QString accessibleValue;
    qint64 taskCount = 0;

    bool operator==(const StatusRow &) const = default;
};

struct StatusChart
{
    QString accessibleLabel;
    std::vector<StatusRow> rows;
};

StatusChart rateChart(std::span<const ClassificationChartDatum> data, ClassificationRateMode mode);
StatusChart statusBreakdownChart(std::span<const ClassificationChartDatum> data);

} // namespace ClassificationCharts
