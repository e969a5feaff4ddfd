/*
 * Picks the chart widget for a metric and keeps one such chart in a layout. A call to showChart
 * ends in one of three ways: nothing changed and it returns, new rows go into the existing chart,
 * or the chart is replaced. The remembered metric and rows decide which, so they must be updated
 * with every change shown.
 */
#include "ClassificationChartSlot.h"

#include "ClassificationStatusCharts.h"
#include "ClassificationValueCharts.h"

#include "kit/MotionSystem.h"
#include "kit/ui/Layouts.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QVBoxLayout>

ClassificationChart *makeClassificationChart(ClassificationMetric metric,
                                             const std::vector<ClassificationChartDatum> &data, QWidget *parent)
{
    using ClassificationCharts::ClassificationRateMode;
    switch (metric) {
    case ClassificationMetric::comparison: return new EstimateActualComparisonChart(data, parent);
    case ClassificationMetric::started:
        return new ClassificationRateChart(ClassificationRateMode::started, data, parent);
    case ClassificationMetric::completed:
        return new ClassificationRateChart(ClassificationRateMode::completed, data, parent);
    case ClassificationMetric::statusBreakdown: return new ClassificationStatusBreakdownChart(data, parent);
    case ClassificationMetric::timeShare: return new ProjectTimeDistributionChart(data, parent);
    // One chart class draws all three, so they leave the switch together and the metric is passed
    // on to tell them apart.
    case ClassificationMetric::actual:
    case ClassificationMetric::estimated:
    case ClassificationMetric::variance: break;
    }
    return new ClassificationBarChart(metric, data, parent);
}

ClassificationChartSlot::ClassificationChartSlot(QWidget *parent)
    : QWidget(parent)
    , m_layout(flushColumn(this))
{
}

void ClassificationChartSlot::showChart(ClassificationMetric metric, const std::vector<ClassificationChartDatum> &data)
{
    // m_metric is empty until the first call, so that call gets past this test even when its rows
    // are empty.
    if (m_metric == metric && m_data == data)
        return;
    // Has to be worked out before m_metric is overwritten. It is false for the very first chart,
    // which therefore appears without a fade.
    const bool newMetric = m_metric.has_value() && m_metric != metric;
    m_metric = metric;
    m_data = data;
    if (m_chart && !newMetric) {
        m_chart->setData(data);
        return;
    }
    // Deletes null harmlessly on the first call. A fade still running is a child of the old chart
    // and dies with it, which also clears m_fade.
    delete m_chart;
    m_chart = makeClassificationChart(metric, data, this);
    m_layout->addWidget(m_chart);
    if (!newMetric)
        return;
    // The managers follow the system's own reduce-motion setting, read at the moment of the change.
    const MotionAnimation animation = systemMotionPolicy().animation(MotionRule::chartSwap);
    if (!animation.animated)
        return;
    auto *effect = new QGraphicsOpacityEffect(m_chart);
    // Set before the effect is attached, so the new chart is not painted opaque for a moment
    // before the fade begins.
    effect->setOpacity(0.0);
    m_chart->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", m_chart);
    fade->setDuration(animation.durationMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The effect goes once the chart is opaque, so nothing is drawn through it any longer.
    QWidget *chart = m_chart;
    connect(fade, &QPropertyAnimation::finished, chart, [chart] { chart->setGraphicsEffect(nullptr); });
    // The animation deletes itself when it stops; the QPointer then turns null, so fade() does not
    // return a dangling pointer.
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
