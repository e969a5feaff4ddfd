/*
 * Draws the status charts as a list of rows, each with a name, a figure, a segmented bar and a
 * legend. The two chart classes at the end turn their data into a StatusChart and pass it to
 * present(), which adjusts the number of rows and fills them through setRow(); that in turn gives
 * the counts to the bar, which repaints. Bar segments, legend entries and statusStates() are
 * matched by index alone, so their order has to stay the same everywhere.
 */
#include "ClassificationStatusCharts.h"

#include "kit/ui/ColorDot.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace ClassificationCharts;

namespace {

constexpr int kRowSpacing = 10;
constexpr int kLineSpacing = 6;
constexpr int kLegendSpacing = 10;
constexpr int kLegendDot = 6;
constexpr int kListInset = 8;

} // namespace

// ---- Stack bar

ClassificationStatusStackBar::ClassificationStatusStackBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kStackBarHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ClassificationStatusStackBar::setCounts(const StatusCounts &counts, qint64 taskCount)
{
    m_counts = counts;
    m_taskCount = taskCount;
    update();
}

// Worked out from the current width on each call and not stored, so a resized bar is drawn with
// fitting segments without further bookkeeping.
std::array<double, 3> ClassificationStatusStackBar::segmentWidths() const
{
    return ClassificationCharts::segmentWidths(m_counts, m_taskCount, double(width()));
}

void ClassificationStatusStackBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline is 1 wide and centred on its path, so the path lies half a pixel inside the
    // widget. At a width of 200 it runs from 0.5 to 199.5 and the stroke covers 0 to 200, with
    // nothing cut off at the edge.
    const QRectF bar = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = bar.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bar, radius, radius);
    // The clip rounds the ends of the plain rectangles filled below. It is undone before the
    // outline is drawn, since it would cut away the outer half of that line.
    painter.save();
    painter.setClipPath(capsule);
    const std::array<double, 3> widths = segmentWidths();
    // Each segment starts where the one before ended: widths of 100, 60 and 40 start at 0, 100 and
    // 160.
    double x = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        const StatusState &state = statusStates()[i];
        painter.fillRect(QRectF(x, 0, widths[i], height()), themeColor(state.color, state.barOpacity));
        x += widths[i];
    }
    painter.restore();
    QPen outline(AppTheme::border());
    outline.setWidthF(1);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule);
}

// ---- Row

ClassificationStatusRow::ClassificationStatusRow(QWidget *parent)
    : QWidget(parent)
    , m_name(new ElidedLabel(this))
    , m_figure(new QLabel(this))
    , m_bar(new ClassificationStatusStackBar(this))
{
    auto *layout = flushColumn(this, kLineSpacing);

    auto *header = new QHBoxLayout;
    m_name->setObjectName(QStringLiteral("statusRow.name"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(AppFonts::font(TextStyle::caption, QFont::Medium));
    // Ignoring the width hint lets a long name be shortened to the space left by the figure,
    // instead of forcing the row wider.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_figure->setObjectName(QStringLiteral("statusRow.figure"));
    // The figures stand in a column down the chart: digits of one width keep them still.
    m_figure->setFont(AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption, QFont::DemiBold)));
    setTextColor(m_figure, AppTheme::primaryText());
    header->addWidget(m_name, 1);
    header->addWidget(m_figure);
    layout->addLayout(header);
    layout->addWidget(m_bar);

    auto *legend = new QHBoxLayout;
    legend->setSpacing(kLegendSpacing);
    // The dot takes the same state colour as the bar segment of this index, but at the legend's
    // own opacity. The label stays empty until setRow().
    for (size_t i = 0; i < m_legend.size(); ++i) {
        const StatusState &state = statusStates()[i];
        auto *item = new QHBoxLayout;
        item->setSpacing(4);
        item->addWidget(new ColorDot(themeColor(state.color, kLegendItemOpacity), kLegendDot, this));
        m_legend[i] = new QLabel(this);
        m_legend[i]->setObjectName(QStringLiteral("statusRow.legend%1").arg(i));
        m_legend[i]->setFont(AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption2)));
        setTextColor(m_legend[i], AppTheme::secondaryText());
        item->addWidget(m_legend[i]);
        legend->addLayout(item);
    }
    // Keeps the entries together at the leading edge instead of spreading them over the row.
    legend->addStretch();
    layout->addLayout(legend);
}

void ClassificationStatusRow::setRow(const StatusRow &row)
{
    m_name->setText(row.name);
    m_figure->setText(row.figure);
    m_bar->setCounts(row.counts, row.taskCount);
    for (size_t i = 0; i < m_legend.size(); ++i)
        m_legend[i]->setText(row.legend[i]);
    // The row also carries its name and value as accessible texts, so they can be read without
    // going through the separate labels.
    setAccessibleName(row.name);
    setAccessibleDescription(row.accessibleValue);
}

// ---- The list

ClassificationStatusList::ClassificationStatusList(QWidget *parent)
    : ClassificationChart(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(kListInset, 0, kListInset, 0);
    m_layout->setSpacing(kRowSpacing);
}

// Takes the chart by value and moves it into m_model, so the code below must read m_model and no
// longer the parameter. With five rows shown and three arriving, the last two are deleted; with
// three shown and five arriving, two are appended.
void ClassificationStatusList::present(StatusChart chart)
{
    m_model = std::move(chart);
    // Rows already shown take their new content in place; only a change of their number adds or
    // removes some.
    while (m_rows.size() > m_model.rows.size()) {
        // Deleting a widget also takes it out of its parent and layout, so only the pointer in
        // m_rows is left to drop.
        delete m_rows.back();
        m_rows.pop_back();
    }
    while (m_rows.size() < m_model.rows.size()) {
        m_rows.push_back(new ClassificationStatusRow(this));
        m_rows.back()->setObjectName(QStringLiteral("statusRow"));
        m_layout->addWidget(m_rows.back());
    }
    // One line per row is gathered for the chart's accessible text, which is replaced as a whole
    // so that it matches the rows just filled.
    QStringList lines;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setRow(m_model.rows[i]);
        lines << markLine(m_model.rows[i].name, m_model.rows[i].accessibleValue);
    }
    setAccessibleTexts(m_model.accessibleLabel, lines);
}

// The mode is fixed for the chart's lifetime and is initialised before the body calls setData(),
// which reads it. Later data goes through the same setData() and reuses the rows.
ClassificationRateChart::ClassificationRateChart(ClassificationRateMode mode,
                                                 const std::vector<ClassificationChartDatum> &data, QWidget *parent)
    : ClassificationStatusList(parent)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("chart.rate"));
    setData(data);
}

void ClassificationRateChart::setData(const std::vector<ClassificationChartDatum> &data)
{
    present(rateChart(data, m_mode));
}

ClassificationStatusBreakdownChart::ClassificationStatusBreakdownChart(
    const std::vector<ClassificationChartDatum> &data, QWidget *parent)
    : ClassificationStatusList(parent)
{
    setObjectName(QStringLiteral("chart.statusBreakdown"));
    setData(data);
}

void ClassificationStatusBreakdownChart::setData(const std::vector<ClassificationChartDatum> &data)
{
    present(statusBreakdownChart(data));
}
