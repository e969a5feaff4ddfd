#include "ClassificationValueCharts.h"

#include "kit/ui/ColorDot.h"
#include "kit/ui/ContentUnavailableView.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

using namespace ClassificationCharts;

namespace {

// The gap between the name column and the plot, and the room under the plot for the tick labels.
constexpr int kNameGap = 8;
constexpr int kTopInset = 4;
constexpr int kTickLabelGap = 4;
// The share of a row that its bars take (the chart library's default).
constexpr double kBarWidth = 0.5;

QFont annotationFont()
{
    return AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption2, QFont::Medium));
}

QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text;
}

QGraphicsSimpleTextItem *textItem(QChart *chart, const QFont &font, const QColor &color)
{
    auto *item = new QGraphicsSimpleTextItem(chart);
    item->setFont(font);
    item->setBrush(color);
    item->setZValue(20);
    return item;
}

void resizeItems(std::vector<QGraphicsSimpleTextItem *> &items, size_t count, QChart *chart, const QFont &font,
                 const QColor &color)
{
    while (items.size() > count) {
        delete items.back();
        items.pop_back();
    }
    while (items.size() < count)
        items.push_back(textItem(chart, font, color));
}

// The hairline as it shows over the analysis section's panel, as one opaque colour. Qt's raster
// engine blends a translucent colour along a line that runs down many pixel rows in pieces handed
// to its thread pool and waits for them, for every grid line of every redraw; on a busy machine
// that wait was most of a period change. An opaque colour is written in place, with the same
// pixels over the panel.
QColor hairlineOverPanel()
{
    return AppTheme::over(AppTheme::hairline(), AppTheme::subtlePanel());
}

// A colour at an opacity.
QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// The figures a chart draws are those of the table below it, each a stop of its own there: the
// chart takes no keyboard focus, neither its view nor the viewport it draws in, which a graphics
// view makes a Tab stop by itself (an unnamed one, to a screen reader).
void keepOffTheKeyboard(QChartView *view)
{
    view->setFocusPolicy(Qt::NoFocus);
    view->viewport()->setFocusPolicy(Qt::NoFocus);
}

} // namespace

// ---- The bar-type charts

ClassificationBarChartBase::ClassificationBarChartBase(QWidget *parent)
    : ClassificationChart(parent)
    , m_chart(new QChart)
    // Given the chart at once: a view made without one makes a chart of its own, which it releases
    // (and leaks) when it is handed another.
    , m_view(new QChartView(m_chart, this))
    , m_rows(new QBarCategoryAxis(m_chart))
    , m_values(new QValueAxis(m_chart))
    , m_rule(new QLineSeries(m_chart))
{
    auto *layout = flushColumn(this);
    layout->addWidget(m_view);
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setStyleSheet(QStringLiteral("background: transparent"));
    keepOffTheKeyboard(m_view);
    m_chart->setBackgroundVisible(false);
    m_chart->setBackgroundRoundness(0);
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chart->setMargins(QMargins());
    m_chart->legend()->hide();
    m_chart->setAnimationOptions(QChart::NoAnimation);

    // The row axis shows nothing: the names are drawn beside it.
    m_rows->setLabelsVisible(false);
    m_rows->setGridLineVisible(false);
    m_rows->setLineVisible(false);
    m_rows->setTitleVisible(false);
    m_chart->addAxis(m_rows, Qt::AlignLeft);
    // The value axis draws its grid lines; its labels are drawn by placeItems().
    m_values->setLabelsVisible(false);
    m_values->setLineVisible(false);
    m_values->setTitleVisible(false);
    m_values->setMinorGridLineVisible(false);
    QPen grid(hairlineOverPanel());
    grid.setWidthF(0.5);
    m_values->setGridLinePen(grid);
    m_values->setTickType(QValueAxis::TicksDynamic);
    m_chart->addAxis(m_values, Qt::AlignBottom);

    // The rule at 0, under the bars (line series are drawn below bar series).
    QPen rule(hairlineOverPanel());
    rule.setWidthF(1);
    m_rule->setPen(rule);
    m_chart->addSeries(m_rule);
    m_rule->attachAxis(m_values);
    m_rule->attachAxis(m_rows);

    connect(m_chart, &QChart::plotAreaChanged, this, &ClassificationBarChartBase::placeItems);
}

QStringList ClassificationBarChartBase::categoriesTopDown() const
{
    QStringList categories = m_rows->categories();
    std::reverse(categories.begin(), categories.end());
    return categories;
}

void ClassificationBarChartBase::setRows(const QStringList &categories, const QStringList &names, double low,
                                         double high, std::optional<QString> (*tickLabel)(ClassificationMetric, double),
                                         ClassificationMetric metric)
{
    m_rowCount = size_t(categories.size());
    // The axis counts its categories from the bottom up, and the first row stands at the top.
    QStringList bottomUp = categories;
    std::reverse(bottomUp.begin(), bottomUp.end());
    if (m_rows->categories() != bottomUp) {
        m_rows->clear();
        m_rows->append(bottomUp);
    }
    if (m_rowCount > 0)
        m_rows->setRange(bottomUp.first(), bottomUp.last());

    m_ticks = niceTicks(std::min(low, 0.0), std::max(high, 0.0));
    // The axis lays out a grid line and a label for every tick after each of these calls: a wider
    // range under the narrower interval would make hundreds of them for a moment (a period
    // change from 30 days to all of ten years), so a wider interval comes first and a narrower one
    // last.
    const double interval = m_ticks.size() > 1 ? m_ticks[1] - m_ticks[0] : 1.0;
    const bool widerInterval = interval > m_values->tickInterval();
    if (widerInterval)
        m_values->setTickInterval(interval);
    m_values->setRange(m_ticks.front(), m_ticks.back());
    m_values->setTickAnchor(m_ticks.front());
    if (!widerInterval)
        m_values->setTickInterval(interval);

    m_rule->clear();
    if (m_rowCount > 0) {
        m_rule->append(0, -0.5);
        m_rule->append(0, double(m_rowCount) - 0.5);
    }

    const QFont tickFont = AppFonts::font(TextStyle::caption2);
    resizeItems(m_tickLabels, m_ticks.size(), m_chart, tickFont, AppTheme::secondaryText());
    for (size_t i = 0; i < m_ticks.size(); ++i) {
        const std::optional<QString> text = tickLabel(metric, m_ticks[i]);
        m_tickLabels[i]->setText(text.value_or(QString()));
        m_tickLabels[i]->setVisible(text.has_value());
    }
    resizeItems(m_names, m_rowCount, m_chart, AppFonts::font(TextStyle::caption), AppTheme::primaryText());
    setNames(names);
}

void ClassificationBarChartBase::setNames(const QStringList &names)
{
    m_fullNames.assign(names.begin(), names.end());
    const QFontMetricsF metrics(AppFonts::font(TextStyle::caption));
    for (size_t i = 0; i < m_names.size() && i < m_fullNames.size(); ++i)
        m_names[i]->setText(metrics.elidedText(oneLine(m_fullNames[i]), Qt::ElideRight, kNameColumnWidth));
    placeItems();
}

void ClassificationBarChartBase::setAnnotations(std::vector<Annotation> annotations)
{
    m_annotationSpecs = std::move(annotations);
    resizeItems(m_annotations, m_annotationSpecs.size(), m_chart, annotationFont(), AppTheme::primaryText());
    for (size_t i = 0; i < m_annotations.size(); ++i) {
        m_annotations[i]->setText(m_annotationSpecs[i].text);
        m_annotations[i]->setBrush(m_annotationSpecs[i].color);
    }
    placeItems();
}

void ClassificationBarChartBase::setChartHeight(int height)
{
    setFixedHeight(height);
}

void ClassificationBarChartBase::resizeEvent(QResizeEvent *event)
{
    ClassificationChart::resizeEvent(event);
    placeItems();
}

void ClassificationBarChartBase::showEvent(QShowEvent *event)
{
    ClassificationChart::showEvent(event);
    placeItems();
}

void ClassificationBarChartBase::placeItems()
{
    // The plot leaves room for the names on the leading side, for the annotations beyond the
    // bars' ends on both sides, and for the tick labels underneath.
    qreal leading = 0;
    qreal trailing = 0;
    for (size_t i = 0; i < m_annotations.size(); ++i) {
        qreal &side = m_annotationSpecs[i].leading ? leading : trailing;
        side = std::max(side, m_annotations[i]->boundingRect().width() + kAnnotationGap);
    }
    const qreal tickHeight = QFontMetricsF(AppFonts::font(TextStyle::caption2)).height();
    const QSizeF size = m_view->size();
    const qreal left = kSideMargin + kNameColumnWidth + kNameGap + leading;
    const QRectF plot(left, kTopInset, std::max<qreal>(1, size.width() - left - kSideMargin - trailing),
                      std::max<qreal>(1, size.height() - kTopInset - tickHeight - kTickLabelGap));
    if (m_chart->plotArea() != plot) {
        // Setting the plot area emits plotAreaChanged, which brings us back here with it in place.
        m_chart->setPlotArea(plot);
        if (m_chart->plotArea() == plot)
            return;
    }

    QAbstractSeries *series = nullptr;
    for (QAbstractSeries *s : m_chart->series()) {
        if (s != m_rule)
            series = s;
    }
    for (size_t row = 0; row < m_names.size(); ++row) {
        QGraphicsSimpleTextItem *name = m_names[row];
        const QPointF centre = m_chart->mapToPosition(QPointF(0, axisIndex(int(row))), series);
        const QRectF box = name->boundingRect();
        name->setPos(kSideMargin + kNameColumnWidth - box.width(), centre.y() - box.height() / 2);
    }
    for (size_t i = 0; i < m_annotations.size(); ++i) {
        const Annotation &a = m_annotationSpecs[i];
        QGraphicsSimpleTextItem *item = m_annotations[i];
        const QPointF end = m_chart->mapToPosition(QPointF(a.value, axisIndex(int(i)) + a.offset), series);
        const QRectF box = item->boundingRect();
        const qreal x = a.leading ? end.x() - kAnnotationGap - box.width() : end.x() + kAnnotationGap;
        item->setPos(x, end.y() - box.height() / 2);
    }
    const qreal low = m_values->min();
    const qreal high = m_values->max();
    for (size_t i = 0; i < m_tickLabels.size(); ++i) {
        const qreal x = plot.left() + (m_ticks[i] - low) / std::max<qreal>(high - low, 1e-9) * plot.width();
        const QRectF box = m_tickLabels[i]->boundingRect();
        m_tickLabels[i]->setPos(x - box.width() / 2, plot.bottom() + kTickLabelGap);
    }
}

// ---- ClassificationBarChart

ClassificationBarChart::ClassificationBarChart(ClassificationMetric metric,
                                               const std::vector<ClassificationChartDatum> &data, QWidget *parent)
    : ClassificationBarChartBase(parent)
    , m_metric(metric)
    , m_positive(new QBarSet(QString()))
    , m_negative(new QBarSet(QString()))
{
    setObjectName(QStringLiteral("chart.bar"));
    m_positive->setColor(AppTheme::teal());
    m_positive->setBorderColor(Qt::transparent);
    m_negative->setColor(AppTheme::amber());
    m_negative->setBorderColor(Qt::transparent);
    // Each row's value stands in one of the two sets, so a stack of the two is that one bar.
    auto *series = new QHorizontalStackedBarSeries(chart());
    series->setBarWidth(kBarWidth);
    series->append(m_positive);
    series->append(m_negative);
    chart()->addSeries(series);
    series->attachAxis(valueAxis());
    series->attachAxis(rowAxis());
    setData(data);
}

void ClassificationBarChart::setData(const std::vector<ClassificationChartDatum> &data)
{
    BarChart next = barChart(data, m_metric);
    QStringList names;
    QStringList lines;
    for (const BarRow &row : next.rows) {
        names << row.name;
        lines << markLine(row.name, row.accessibleValue);
    }
    setAccessibleTexts(next.accessibleLabel, lines);
    setChartHeight(next.height);
    const bool sameBars = next.rows.size() == m_model.rows.size()
        && std::equal(next.rows.begin(), next.rows.end(), m_model.rows.begin(),
                      [](const BarRow &a, const BarRow &b) { return a.category == b.category && a.value == b.value; });
    const bool firstTime = m_model.accessibleLabel.isEmpty();
    m_model = std::move(next);
    if (sameBars && !firstTime) {
        // A rename: only the names change.
        setNames(names);
        return;
    }

    QStringList categories;
    QList<qreal> positive;
    QList<qreal> negative;
    qint64 low = 0;
    qint64 high = 0;
    std::vector<Annotation> annotations;
    // The sets hold the rows from the bottom up, as the axis counts them.
    for (auto row = m_model.rows.rbegin(); row != m_model.rows.rend(); ++row) {
        positive << (row->value >= 0 ? qreal(row->value) : 0.0);
        negative << (row->value < 0 ? qreal(row->value) : 0.0);
    }
    for (const BarRow &row : m_model.rows) {
        categories << row.category;
        low = std::min(low, row.value);
        high = std::max(high, row.value);
        annotations.push_back({row.annotation, AppTheme::primaryText(), double(row.value), 0.0, row.annotationLeading});
    }
    m_positive->remove(0, m_positive->count());
    m_negative->remove(0, m_negative->count());
    m_positive->append(positive);
    m_negative->append(negative);
    setRows(categories, names, double(low), double(high), &ClassificationCharts::valueAxisLabel, m_metric);
    setAnnotations(std::move(annotations));
}

// ---- EstimateActualComparisonChart

namespace {

std::optional<QString> minutesTick(ClassificationMetric, double tick)
{
    return ClassificationCharts::minutesAxisLabel(tick);
}

} // namespace

EstimateActualComparisonChart::EstimateActualComparisonChart(const std::vector<ClassificationChartDatum> &data,
                                                             QWidget *parent)
    : ClassificationBarChartBase(parent)
    , m_estimate(new QBarSet(QStringLiteral("見積")))
    , m_actual(new QBarSet(QStringLiteral("実績")))
{
    setObjectName(QStringLiteral("chart.comparison"));
    m_estimate->setColor(faded(AppTheme::blue(), kEstimateOpacity));
    m_estimate->setBorderColor(Qt::transparent);
    m_actual->setColor(AppTheme::green());
    m_actual->setBorderColor(Qt::transparent);
    auto *series = new QHorizontalBarSeries(chart());
    series->setBarWidth(kBarWidth);
    // Within a row the sets stand from the bottom up: the actual bar first puts the estimate above.
    series->append(m_actual);
    series->append(m_estimate);
    chart()->addSeries(series);
    series->attachAxis(valueAxis());
    series->attachAxis(rowAxis());
    setData(data);
}

void EstimateActualComparisonChart::setData(const std::vector<ClassificationChartDatum> &data)
{
    ComparisonChart next = comparisonChart(data);
    QStringList names;
    QStringList lines;
    for (const ComparisonRow &row : next.rows) {
        names << row.name;
        lines << markLine(row.name, row.estimateAccessibleValue) << markLine(row.name, row.actualAccessibleValue);
    }
    setAccessibleTexts(next.accessibleLabel, lines);
    setChartHeight(next.height);
    const bool sameBars = next.rows.size() == m_model.rows.size()
        && std::equal(next.rows.begin(), next.rows.end(), m_model.rows.begin(),
                      [](const ComparisonRow &a, const ComparisonRow &b) {
                          return a.category == b.category && a.estimate == b.estimate && a.actual == b.actual;
                      });
    const bool firstTime = m_model.accessibleLabel.isEmpty();
    m_model = std::move(next);
    if (sameBars && !firstTime) {
        setNames(names);
        return;
    }

    QStringList categories;
    QList<qreal> estimates;
    QList<qreal> actuals;
    qint64 low = 0;
    qint64 high = 0;
    std::vector<Annotation> annotations;
    for (auto row = m_model.rows.rbegin(); row != m_model.rows.rend(); ++row) {
        estimates << qreal(row->estimate);
        actuals << qreal(row->actual);
    }
    // The actual bar is the lower of the row's two, a quarter of the bars' width below its middle.
    const double actualOffset = -kBarWidth / 4;
    for (const ComparisonRow &row : m_model.rows) {
        categories << row.category;
        low = std::min({low, row.estimate, row.actual});
        high = std::max({high, row.estimate, row.actual});
        annotations.push_back({row.differenceText, AppTheme::color(row.differenceColor), double(row.actual),
                               actualOffset, row.actual < 0});
    }
    m_estimate->remove(0, m_estimate->count());
    m_actual->remove(0, m_actual->count());
    m_estimate->append(estimates);
    m_actual->append(actuals);
    setRows(categories, names, double(low), double(high), &minutesTick, ClassificationMetric::actual);
    setAnnotations(std::move(annotations));
}

// ---- ProjectTimeDistributionChart

ProjectTimeDistributionChart::ProjectTimeDistributionChart(const std::vector<ClassificationChartDatum> &data,
                                                           QWidget *parent)
    : ClassificationChart(parent)
    , m_layout(flushColumn(this))
{
    setObjectName(QStringLiteral("chart.timeShare"));
    m_model = timeDistributionChart(data);
    rebuild();
}

void ProjectTimeDistributionChart::setData(const std::vector<ClassificationChartDatum> &data)
{
    TimeDistributionChart next = timeDistributionChart(data);
    if (next.sectors == m_model.sectors)
        return;
    m_model = std::move(next);
    rebuild();
}

QColor ProjectTimeDistributionChart::paletteColor(int index)
{
    // A fixed categorical palette: distinct hues of similar weight.
    static const QColor palette[kRingPaletteSize] = {
        QColor::fromRgbF(0.11f, 0.52f, 0.98f), QColor::fromRgbF(0.11f, 0.70f, 0.52f),
        QColor::fromRgbF(1.00f, 0.62f, 0.04f), QColor::fromRgbF(0.69f, 0.32f, 0.87f),
        QColor::fromRgbF(0.88f, 0.26f, 0.25f), QColor::fromRgbF(0.10f, 0.63f, 0.58f),
        QColor::fromRgbF(1.00f, 0.18f, 0.33f), QColor::fromRgbF(0.85f, 0.70f, 0.05f),
        QColor::fromRgbF(0.64f, 0.52f, 0.37f), QColor::fromRgbF(0.35f, 0.34f, 0.84f)};
    return palette[((index % kRingPaletteSize) + kRingPaletteSize) % kRingPaletteSize];
}

QList<QLabel *> ProjectTimeDistributionChart::legendLabels(const QString &column) const
{
    if (!m_content)
        return {};
    return m_content->findChildren<QLabel *>(QStringLiteral("timeShare.legend") + column);
}

QList<ColorDot *> ProjectTimeDistributionChart::legendDots() const
{
    if (!m_content)
        return {};
    return m_content->findChildren<ColorDot *>(QStringLiteral("timeShare.legendDot"));
}

void ProjectTimeDistributionChart::rebuild()
{
    delete m_content;
    m_content = nullptr;
    m_empty = nullptr;
    m_ring = nullptr;
    m_series = nullptr;

    QStringList lines;
    for (const RingSector &sector : m_model.sectors)
        lines << markLine(sector.name, sector.accessibleValue);
    setAccessibleTexts(m_model.accessibleLabel, lines);

    if (m_model.empty) {
        m_empty = new ContentUnavailableView(m_model.emptySymbol, m_model.emptyTitle, m_model.emptyDescription, this);
        m_empty->setObjectName(QStringLiteral("timeShare.empty"));
        m_empty->setMinimumHeight(kEmptyMinimumHeight);
        m_content = m_empty;
        m_layout->addWidget(m_content);
        setMinimumHeight(kEmptyMinimumHeight);
        return;
    }

    m_content = new QWidget(this);
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    row->setSpacing(kRingSpacing);
    m_content->setMinimumHeight(kRingMinimumHeight);
    setMinimumHeight(kRingMinimumHeight);

    auto *chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setBackgroundRoundness(0);
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setMargins(QMargins());
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    m_series = new QPieSeries(chart);
    // The library sizes the pie and its hole as shares of the plot, so the hole is the pie's share
    // times the ring's ratio.
    constexpr double kPieSize = 0.95;
    m_series->setPieSize(kPieSize);
    m_series->setHoleSize(kPieSize * kRingHoleRatio);
    QPen inset(AppTheme::subtlePanel());
    inset.setWidthF(kSectorInset);
    for (const RingSector &sector : m_model.sectors) {
        auto *slice = new QPieSlice(sector.name, qreal(sector.minutes), m_series);
        slice->setBrush(paletteColor(sector.colorIndex));
        slice->setPen(inset);
        slice->setLabelVisible(false);
        m_series->append(slice);
    }
    chart->addSeries(m_series);
    m_ring = new QChartView(chart, m_content);
    m_ring->setObjectName(QStringLiteral("timeShare.ring"));
    m_ring->setRenderHint(QPainter::Antialiasing);
    m_ring->setFrameShape(QFrame::NoFrame);
    m_ring->setStyleSheet(QStringLiteral("background: transparent"));
    keepOffTheKeyboard(m_ring);
    m_ring->setFixedSize(kRingWidth, kRingHeight);
    m_ring->setAccessibleName(m_model.accessibleLabel);
    m_ring->setAccessibleDescription(lines.join(u'\n'));
    row->addWidget(m_ring, 0, Qt::AlignVCenter);

    auto *legend = new QWidget(m_content);
    auto *column = flushColumn(legend, 8);
    auto *heading = new QLabel(m_model.legendTitle, legend);
    heading->setObjectName(QStringLiteral("timeShare.legendTitle"));
    heading->setFont(AppFonts::font(TextStyle::subheadline, QFont::DemiBold));
    setTextColor(heading, AppTheme::primaryText());
    column->addWidget(heading);
    const QFont caption = AppFonts::font(TextStyle::caption);
    // Figures in columns: digits of one width, so the rows' minutes and shares line up.
    const QFont figures = AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption, QFont::Medium));
    auto *rows = new QGridLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(8);
    rows->setColumnStretch(1, 1);
    int at = 0;
    for (const RingLegendRow &entry : m_model.legend) {
        auto *dot = new ColorDot(paletteColor(entry.colorIndex), 8, legend);
        dot->setObjectName(QStringLiteral("timeShare.legendDot"));
        rows->addWidget(dot, at, 0, Qt::AlignVCenter);
        auto *name = new ElidedLabel(legend);
        name->setObjectName(QStringLiteral("timeShare.legendName"));
        name->setTextFormat(Qt::PlainText);
        name->setText(entry.name);
        name->setFont(caption);
        setTextColor(name, AppTheme::primaryText());
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        rows->addWidget(name, at, 1);
        auto *minutes = new QLabel(entry.minutes, legend);
        minutes->setObjectName(QStringLiteral("timeShare.legendMinutes"));
        minutes->setFont(figures);
        setTextColor(minutes, AppTheme::secondaryText());
        rows->addWidget(minutes, at, 2, Qt::AlignRight | Qt::AlignVCenter);
        auto *share = new QLabel(entry.share, legend);
        share->setObjectName(QStringLiteral("timeShare.legendShare"));
        share->setFont(figures);
        setTextColor(share, AppTheme::secondaryText());
        rows->addWidget(share, at, 3, Qt::AlignRight | Qt::AlignVCenter);
        ++at;
    }
    column->addLayout(rows);
    row->addWidget(legend, 1, Qt::AlignVCenter);
    m_layout->addWidget(m_content);
}
