/*
 * Turns metrics, periods, kinds and statistics into the Japanese texts and figures of the project
 * and tag managers. The functions are stateless and none depends on an earlier call: each works
 * from its arguments alone, so the result can be kept or compared freely. Durations all pass
 * through minutesText, and both differences are taken with the same saturating subtraction, so a
 * tile and a table row present the same totals alike. The chart note builds on the metric titles,
 * so a renamed title changes there too.
 */
#include "ClassificationPresentation.h"

#include "model/DateHelpers.h"
#include "model/Saturating.h"
#include "model/TextHelpers.h"

QString ClassificationPresentation::metricTitle(ClassificationMetric metric)
{
    switch (metric) {
    case ClassificationMetric::actual: return QStringLiteral("実績");
    case ClassificationMetric::comparison: return QStringLiteral("見積/実績");
    case ClassificationMetric::estimated: return QStringLiteral("見積");
    case ClassificationMetric::variance: return QStringLiteral("差分");
    case ClassificationMetric::started: return QStringLiteral("着手率");
    case ClassificationMetric::completed: return QStringLiteral("完了率");
    case ClassificationMetric::statusBreakdown: return QStringLiteral("状態内訳");
    case ClassificationMetric::timeShare: return QStringLiteral("時間配分");
    }
    // Reached only for a value that none of the cases names, which then yields a null string. The
    // switch has no default, so a compiler that warns about unhandled enumerators can point here
    // when a metric is added.
    return {};
}

QString ClassificationPresentation::periodLabel(ClassificationPeriod period)
{
    switch (period) {
    case ClassificationPeriod::all: return QStringLiteral("すべて");
    case ClassificationPeriod::today: return QStringLiteral("今日");
    case ClassificationPeriod::last7Days: return QStringLiteral("7日");
    case ClassificationPeriod::last30Days: return QStringLiteral("30日");
    }
    return {};
}

std::vector<ClassificationMetric> ClassificationPresentation::availableMetrics(ClassificationKind kind)
{
    // The order here is the order handed to the picker. A metric left out still has its title
    // above and can still be charted.
    std::vector<ClassificationMetric> metrics{ClassificationMetric::actual,    ClassificationMetric::comparison,
                                              ClassificationMetric::variance,  ClassificationMetric::started,
                                              ClassificationMetric::completed, ClassificationMetric::statusBreakdown};
    if (kind == ClassificationKind::project)
        metrics.push_back(ClassificationMetric::timeShare);
    return metrics;
}

ClassificationPresentation::ScreenTexts ClassificationPresentation::screenTexts(ClassificationKind kind)
{
    if (kind == ClassificationKind::project) {
        // The braces fill ScreenTexts by position, and all seven fields are strings: a text moved
        // or inserted here must match the order of the struct's fields, since the compiler cannot
        // notice a swap.
        return {QStringLiteral("プロジェクト管理"),
                QStringLiteral("タスクを成果のまとまりで整理し、見積と実績を比較します。"),
                QStringLiteral("folder"),
                QStringLiteral("プロジェクト"),
                QStringLiteral("プロジェクトを追加"),
                QStringLiteral("プロジェクトはまだありません"),
                QStringLiteral("folder.badge.plus")};
    }
    return {QStringLiteral("タグ管理"),
            QStringLiteral("複数のタスクを横断する切り口で、着手状況と時間の使い方を確認します。"),
            QStringLiteral("tag"),
            QStringLiteral("タグ"),
            QStringLiteral("タグを追加"),
            QStringLiteral("タグはまだありません"),
            QStringLiteral("tag.slash")};
}

QString ClassificationPresentation::emptyStateDescription()
{
    return QStringLiteral("上の入力欄から最初の項目を追加してください。");
}

QString ClassificationPresentation::tagAggregationNote()
{
    return QStringLiteral(
        "タグ別集計は、複数タグを持つタスクを各タグに含めます。概要の関連タスク数は重複を除いています。");
}

std::array<ClassificationPresentation::OverviewTile, 5> ClassificationPresentation::overviewTiles(
    const QString &itemLabel, qsizetype itemCount, const ClassificationStats &overview)
{
    // The task count comes from the overview, not from adding up the rows: a task with two listed
    // tags stands in two rows but adds 1 here. The subtraction is actual minus estimate, so 30
    // minutes spent on an estimate of 120 gives -90, and an extreme result stops at the type's
    // limit instead of overflowing.
    return {{{itemLabel, QString::number(itemCount) + u'件'},
             {QStringLiteral("関連タスク"), QString::number(overview.taskCount) + u'件'},
             {QStringLiteral("見積"), minutesText(overview.estimatedMinutes)},
             {QStringLiteral("実績"), minutesText(overview.actualMinutes)},
             {QStringLiteral("差分"), minutesText(saturatingSub(overview.actualMinutes, overview.estimatedMinutes))}}};
}

std::optional<QString> ClassificationPresentation::chartNote(ClassificationMetric metric, size_t chartCount,
                                                             size_t itemCount)
{
    // With 10 of 12 items charted the note appears; with 10 of 10, or no items at all, there is
    // none. The 10 in the text is written out, so it has to change together with kChartLimit.
    if (chartCount >= itemCount)
        return std::nullopt;
    return metricTitle(metric) + QStringLiteral("の絶対値が大きい上位10件を表示しています。詳細には全件を表示します。");
}

ClassificationPresentation::RowFigures ClassificationPresentation::rowFigures(const ClassificationStats &stats)
{
    // The cells are matched to kTableColumns by index alone, so both orders must stay the same.
    // The seventh column there has no text here because it holds the button.
    return {{QString::number(stats.taskCount), QString::number(stats.startedCount),
             QString::number(stats.completedCount), minutesText(stats.estimatedMinutes),
             minutesText(stats.actualMinutes),
             minutesText(saturatingSub(stats.actualMinutes, stats.estimatedMinutes))}};
}

ClassificationPresentation::RowFigures ClassificationPresentation::unknownRowFigures()
{
    RowFigures figures;
    figures.texts.fill(kUnknownFigure);
    return figures;
}

QString ClassificationPresentation::deleteLabel(const QString &name)
{
    // The quotes mark where the name ends, as in every control a row repeats; a row without a
    // name has nothing to quote.
    if (name.isEmpty())
        return QStringLiteral("を削除");
    return u'「' + name + QStringLiteral("」を削除");
}

bool ClassificationPresentation::canAdd(const QString &newName)
{
    // Only a trimmed copy is tested; the text passed in stays as typed.
    return !trimmedText(newName).isEmpty();
}
