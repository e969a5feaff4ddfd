#pragma once

#include "ClassificationAnalytics.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// The fixed texts and the figures as text that the project and tag managers show, display-free.

namespace ClassificationPresentation {

// The title of a metric as the pickers and the chart note show it ("実績", "見積/実績" …).
QString metricTitle(ClassificationMetric metric);
// The label of a period ("すべて", "今日", "7日", "30日").
QString periodLabel(ClassificationPeriod period);

// The metrics the metric picker offers, in order: seven on the project manager, six on the tag
// manager (no "時間配分"); "見積" on neither.
std::vector<ClassificationMetric> availableMetrics(ClassificationKind kind);

// The texts and symbols of one of the two screens.
struct ScreenTexts
{
    QString title;
    QString subtitle;
    QString icon;
    QString itemLabel; // the first overview tile's title
    QString addTitle;  // the add field's placeholder
    QString emptyTitle;
    QString emptyIcon;
};
ScreenTexts screenTexts(ClassificationKind kind);

// The description under the empty state's title.
QString emptyStateDescription();
// The note the tag manager shows under its analysis section.
QString tagAggregationNote();

// `OverviewValue`: one figure tile.
struct OverviewTile
{
    QString title;
    QString value;
    bool operator==(const OverviewTile &) const = default;
};
// The five tiles: the number of items, the related tasks, the estimate, the actual time and the
// difference actual − estimate (saturated) as duration text.
std::array<OverviewTile, 5> overviewTiles(const QString &itemLabel, qsizetype itemCount,
                                          const ClassificationStats &overview);

// The note under the chart, present only when the chart leaves items out: the metric's title and
// "の絶対値が大きい上位10件を表示しています。詳細には全件を表示します。".
std::optional<QString> chartNote(ClassificationMetric metric, size_t chartCount, size_t itemCount);

// How many rows the chart shows at most.
inline constexpr qint64 kChartLimit = 10;

// The figure cells of a row of the detail table, in column order: tasks, started, completed (bare
// numbers), estimate, actual and difference (duration texts).
struct RowFigures
{
    std::array<QString, 6> texts;
    bool operator==(const RowFigures &) const = default;
};
RowFigures rowFigures(const ClassificationStats &stats);
// What stands for a figure that cannot be known (the history it needs cannot be read).
inline const QString kUnknownFigure = QStringLiteral("—");
// A row whose figures cannot be known: every cell reads kUnknownFigure.
RowFigures unknownRowFigures();

// The detail table's columns after the name: their titles (also the accessible names of a row's
// cells) and widths; the last, untitled column holds a row's delete button.
struct TableColumn
{
    const char16_t *title;
    int width;
};
inline constexpr std::array<TableColumn, 7> kTableColumns{
    {{u"タスク", 62}, {u"着手", 62}, {u"完了", 62}, {u"見積", 82}, {u"実績", 82}, {u"差分", 82}, {u"", 28}}};

// The accessible name of a row's delete button: the name in corner brackets followed by "を削除"
// (「営業」を削除), or "を削除" alone for a row without a name.
QString deleteLabel(const QString &name);

// Whether the add field's text holds anything besides white space and line breaks.
bool canAdd(const QString &newName);

} // namespace ClassificationPresentation
