#pragma once

#include "ClassificationChart.h"

#include "analytics/ClassificationCharts.h"

#include <QWidget>

#include <array>
#include <vector>

class ElidedLabel;
class QLabel;
class QVBoxLayout;

// `ClassificationStatusStackBar`: a 12-high capsule split into the three states (未着手, 着手中,
// 完了) by their counts, outlined 1 wide in the border colour.
class ClassificationStatusStackBar : public QWidget
{
    Q_OBJECT
public:
    explicit ClassificationStatusStackBar(QWidget *parent = nullptr);
    void setCounts(const ClassificationCharts::StatusCounts &counts, qint64 taskCount);
    // The segments' widths at the bar's current width.
    std::array<double, 3> segmentWidths() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClassificationCharts::StatusCounts m_counts;
    qint64 m_taskCount = 0;
};

// One row of the rate and status charts: the name (one line, cut at the tail) and the figure, the
// stack bar, and the legend of the three counts. The row speaks as one element: its accessible name
// is the item's name, its description the row's value.
class ClassificationStatusRow : public QWidget
{
    Q_OBJECT
public:
    explicit ClassificationStatusRow(QWidget *parent = nullptr);
    void setRow(const ClassificationCharts::StatusRow &row);

    ElidedLabel *nameLabel() const { return m_name; }
    QLabel *figureLabel() const { return m_figure; }
    ClassificationStatusStackBar *bar() const { return m_bar; }
    const std::array<QLabel *, 3> &legendLabels() const { return m_legend; }

private:
    ElidedLabel *m_name;
    QLabel *m_figure;
    ClassificationStatusStackBar *m_bar;
    std::array<QLabel *, 3> m_legend{};
};

// The list both charts share: one row per item, 10 apart, inset 8 on both sides. No title, axis or
// placeholder: no data gives no rows.
class ClassificationStatusList : public ClassificationChart
{
    Q_OBJECT
public:
    explicit ClassificationStatusList(QWidget *parent = nullptr);
    const std::vector<ClassificationStatusRow *> &rows() const { return m_rows; }
    const ClassificationCharts::StatusChart &model() const { return m_model; }

protected:
    void present(ClassificationCharts::StatusChart chart);

private:
    QVBoxLayout *m_layout;
    ClassificationCharts::StatusChart m_model;
    std::vector<ClassificationStatusRow *> m_rows;
};

// `ClassificationRateChart`: the started or completed rate of each item ("60%").
class ClassificationRateChart : public ClassificationStatusList
{
    Q_OBJECT
public:
    ClassificationRateChart(ClassificationCharts::ClassificationRateMode mode,
                            const std::vector<ClassificationChartDatum> &data, QWidget *parent = nullptr);
    void setData(const std::vector<ClassificationChartDatum> &data) override;

private:
    ClassificationCharts::ClassificationRateMode m_mode;
};

// `ClassificationStatusBreakdownChart`: the number of tasks of each item ("10件"), each task in
// exactly one state.
class ClassificationStatusBreakdownChart : public ClassificationStatusList
{
    Q_OBJECT
public:
    explicit ClassificationStatusBreakdownChart(const std::vector<ClassificationChartDatum> &data,
                                                QWidget *parent = nullptr);
    void setData(const std::vector<ClassificationChartDatum> &data) override;
};
