#pragma once

#include "analytics/ClassificationAnalytics.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <vector>

class ClassificationChart;
class QGraphicsOpacityEffect;
class QVBoxLayout;

// The chart that compares the projects or tags by a metric, built from the metric and the chart's
// rows alone: the bar chart for 実績 and 差分 (and 見積), the estimate-and-actual chart for
// 見積/実績, the rate chart for 着手率 and 完了率, the status breakdown for 状態内訳 and the ring
// for 時間配分.
ClassificationChart *makeClassificationChart(ClassificationMetric metric,
                                             const std::vector<ClassificationChartDatum> &data, QWidget *parent);

// The place of that chart in the managers' analysis section. Choosing another metric replaces the
// whole chart and fades the new one in (ease-out, 0.16 s) unless the system asks to reduce motion;
// new rows for the same metric (another period, a renamed item) go into the chart shown, at once.
class ClassificationChartSlot : public QWidget
{
    Q_OBJECT
public:
    explicit ClassificationChartSlot(QWidget *parent = nullptr);

    void showChart(ClassificationMetric metric, const std::vector<ClassificationChartDatum> &data);

    ClassificationChart *chart() const { return m_chart; }
    // The fade of the chart shown last, while it runs.
    QPropertyAnimation *fade() const { return m_fade; }

private:
    QVBoxLayout *m_layout;
    ClassificationChart *m_chart = nullptr;
    std::optional<ClassificationMetric> m_metric;
    std::vector<ClassificationChartDatum> m_data;
    QPointer<QPropertyAnimation> m_fade;
};
