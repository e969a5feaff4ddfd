#include "ClassificationChartSlot.h"

#include "app/kit/MotionSystem.h"
#include "app/kit/ui/DesignSystem.h"
#include "app/kit/ui/Widgets.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

QWidget *makeClassificationChart(ClassificationMetric, const std::vector<ClassificationChartDatum> &, QWidget *parent)
{
    // The charts come with the next version; until then the place says so, as unbuilt screens do.
    auto *label = new QLabel(QStringLiteral("グラフはまだ利用できません。"), parent);
    label->setObjectName(QStringLiteral("analysis.chartPending"));
    label->setFont(AppFonts::font(TextStyle::callout));
    setTextColor(label, AppTheme::secondaryText());
    return label;
}

ClassificationChartSlot::ClassificationChartSlot(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void ClassificationChartSlot::showChart(ClassificationMetric metric, const std::vector<ClassificationChartDatum> &data)
{
    if (m_metric == metric && m_data == data)
        return;
    const bool newMetric = m_metric.has_value() && m_metric != metric;
    m_metric = metric;
    m_data = data;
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
    m_fade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
