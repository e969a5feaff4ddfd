#pragma once

#include "analytics/ClassificationAnalytics.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <vector>

class QGraphicsOpacityEffect;
class QVBoxLayout;

// The chart that compares the projects or tags by a metric. Every metric has its own chart, built
// from the metric and the chart's rows alone.
QWidget *makeClassificationChart(ClassificationMetric metric, const std::vector<ClassificationChartDatum> &data,
                                 QWidget *parent);

// The place of that chart in the managers' analysis section. Choosing another metric replaces the
// whole chart and fades the new one in (ease-out, 0.16 s) unless the system asks to reduce motion;
// new rows for the same metric replace it at once.
class ClassificationChartSlot : public QWidget
{
    Q_OBJECT
public:
    explicit ClassificationChartSlot(QWidget *parent = nullptr);

    void showChart(ClassificationMetric metric, const std::vector<ClassificationChartDatum> &data);

    QWidget *chart() const { return m_chart; }
    // The fade of the chart shown last, while it runs.
    QPropertyAnimation *fade() const { return m_fade; }

private:
    QVBoxLayout *m_layout;
    QWidget *m_chart = nullptr;
    std::optional<ClassificationMetric> m_metric;
    std::vector<ClassificationChartDatum> m_data;
    QPointer<QPropertyAnimation> m_fade;
};
