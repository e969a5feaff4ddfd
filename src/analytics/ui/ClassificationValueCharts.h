#pragma once

#include "ClassificationChart.h"

#include "analytics/ClassificationCharts.h"

#include <QChart>
#include <QChartView>

#include <vector>

class QBarCategoryAxis;
class QBarSet;
class QGraphicsSimpleTextItem;
class QLabel;
class QLineSeries;
class QPieSeries;
class QValueAxis;
class QVBoxLayout;
class ColorDot;
class ContentUnavailableView;

// The rows of the two bar-type charts are keyed by the item's id, never by its name: the chart
// library's category axis merges equal texts and shows the category itself, so the categories are
// the id texts, their labels are hidden, and the names are drawn in a column of their own
// (`ClassificationCharts::kNameColumnWidth` wide, trailing-aligned, one line cut at the tail) at the
// rows' positions. The library has no annotations either: the value texts are items placed at the
// bars' ends and placed again whenever the plot moves. The library cannot round bar corners, so
// the bars have square ones.
class ClassificationBarChartBase : public ClassificationChart
{
    Q_OBJECT
public:
    explicit ClassificationBarChartBase(QWidget *parent = nullptr);

    QChart *chart() const { return m_chart; }
    QChartView *chartView() const { return m_view; }
    QValueAxis *valueAxis() const { return m_values; }
    QBarCategoryAxis *rowAxis() const { return m_rows; }
    // The rule at 0.
    QLineSeries *ruleSeries() const { return m_rule; }
    // The names on the leading side and the annotations, in the order of the rows.
    const std::vector<QGraphicsSimpleTextItem *> &nameItems() const { return m_names; }
    const std::vector<QGraphicsSimpleTextItem *> &annotationItems() const { return m_annotations; }
    // The value axis' tick labels, in the order of the ticks.
    const std::vector<QGraphicsSimpleTextItem *> &tickItems() const { return m_tickLabels; }
    // The categories as the row axis holds them, top row first.
    QStringList categoriesTopDown() const;

protected:
    // Sets the rows: their categories and names (top to bottom), the value range to show and the
    // tick labels. The subclass fills its series itself.
    void setRows(const QStringList &categories, const QStringList &names, double low, double high,
                 std::optional<QString> (*tickLabel)(ClassificationMetric, double), ClassificationMetric metric);
    // Updates only the names of rows already shown.
    void setNames(const QStringList &names);
    // The index of a row on the category axis: the first row is at the top, where the axis ends.
    int axisIndex(int row) const { return int(m_rowCount) - 1 - row; }
    // One annotation per row, in the order of the rows: its text and colour, the value on the axis,
    // the offset of the bar's centre from its category in category units, and whether the text
    // precedes the value.
    struct Annotation
    {
        QString text;
        QColor color;
        double value = 0;
        double offset = 0;
        bool leading = false;
    };
    void setAnnotations(std::vector<Annotation> annotations);
    void setChartHeight(int height);

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Sets the plot area (room for the names, the annotations and the tick labels) and places the
    // texts at the rows' positions.
    void placeItems();

    QChart *m_chart;
    QChartView *m_view;
    QBarCategoryAxis *m_rows;
    QValueAxis *m_values;
    QLineSeries *m_rule;
    size_t m_rowCount = 0;
    std::vector<QGraphicsSimpleTextItem *> m_names;
    std::vector<QString> m_fullNames;
    std::vector<QGraphicsSimpleTextItem *> m_annotations;
    std::vector<Annotation> m_annotationSpecs;
    std::vector<QGraphicsSimpleTextItem *> m_tickLabels;
    std::vector<double> m_ticks;
};

// `ClassificationBarChart`: one bar per item for the metrics 実績 and 差分, teal from 0 on and amber
// below, from a hairline rule at 0, with the value's text beyond each bar's end (trailing from 0 on,
// leading below 0). Height max(rows × 36, 150).
class ClassificationBarChart : public ClassificationBarChartBase
{
    Q_OBJECT
public:
    ClassificationBarChart(ClassificationMetric metric, const std::vector<ClassificationChartDatum> &data,
                           QWidget *parent = nullptr);
    void setData(const std::vector<ClassificationChartDatum> &data) override;
    const ClassificationCharts::BarChart &model() const { return m_model; }
    QBarSet *positiveSet() const { return m_positive; }
    QBarSet *negativeSet() const { return m_negative; }

private:
    ClassificationMetric m_metric;
    ClassificationCharts::BarChart m_model;
    QBarSet *m_positive;
    QBarSet *m_negative;
};

// `EstimateActualComparisonChart`: per item the estimate bar (blue at 0.55) above the actual bar
// (green), with "差分 …" beside the actual bar, red when over the estimate. No legend. Height
// max(rows × 44, 170), the empty plot too.
class EstimateActualComparisonChart : public ClassificationBarChartBase
{
    Q_OBJECT
public:
    explicit EstimateActualComparisonChart(const std::vector<ClassificationChartDatum> &data,
                                           QWidget *parent = nullptr);
    void setData(const std::vector<ClassificationChartDatum> &data) override;
    const ClassificationCharts::ComparisonChart &model() const { return m_model; }
    QBarSet *estimateSet() const { return m_estimate; }
    QBarSet *actualSet() const { return m_actual; }

private:
    ClassificationCharts::ComparisonChart m_model;
    QBarSet *m_estimate;
    QBarSet *m_actual;
};

// `ProjectTimeDistributionChart`: the ring of the actual time per project (only those with actual
// minutes), 240 × 220, with the legend column beside it; with none, the empty state.
class ProjectTimeDistributionChart : public ClassificationChart
{
    Q_OBJECT
public:
    explicit ProjectTimeDistributionChart(const std::vector<ClassificationChartDatum> &data, QWidget *parent = nullptr);
    void setData(const std::vector<ClassificationChartDatum> &data) override;
    const ClassificationCharts::TimeDistributionChart &model() const { return m_model; }

    // Null while the empty state shows.
    QChartView *ringView() const { return m_ring; }
    QPieSeries *series() const { return m_series; }
    ContentUnavailableView *emptyState() const { return m_empty; }
    // The legend's rows, top to bottom: their dots, names, minutes and shares.
    QList<ColorDot *> legendDots() const;
    QList<QLabel *> legendNames() const { return legendLabels(QStringLiteral("Name")); }
    QList<QLabel *> legendMinutes() const { return legendLabels(QStringLiteral("Minutes")); }
    QList<QLabel *> legendShares() const { return legendLabels(QStringLiteral("Share")); }

    // The ring's fixed palette, keyed through `RingSector::colorIndex`.
    static QColor paletteColor(int index);

private:
    void rebuild();
    QList<QLabel *> legendLabels(const QString &column) const;

    ClassificationCharts::TimeDistributionChart m_model;
    QVBoxLayout *m_layout;
    QWidget *m_content = nullptr;
    ContentUnavailableView *m_empty = nullptr;
    QChartView *m_ring = nullptr;
    QPieSeries *m_series = nullptr;
};
