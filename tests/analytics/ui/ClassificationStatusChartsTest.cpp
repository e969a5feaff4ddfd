/*
 * Checks what the status breakdown chart and the two rate charts show for each row: figure,
 * legend, accessible wording, bar geometry and colours. The tests build their data with `datum`,
 * construct charts from it and read the widgets back through the row accessors. The first test
 * passes its charts through `showAt` before reading them, since bar widths exist only once the
 * layout has run; the others read widgets that were never shown.
 */
#include "analytics/ui/ClassificationStatusCharts.h"
#include "ProportionalDigits.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/TextWidgets.h"
#include "support/Waits.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using ClassificationCharts::ClassificationRateMode;

namespace {

// Each call makes a fresh id, so two data with the same name are still different rows. The plotted
// value is the task count, which keeps it in step with the stats.
ClassificationChartDatum datum(const QString &name, const ClassificationStats &stats)
{
    return {QUuid::createUuid(), name, stats.taskCount, stats};
}

// The caller fixes the width and the size hint gives the height. Handling events can post further
// layout requests, so three passes run before a caller measures anything.
void showAt(QWidget &widget, int width)
{
    widget.resize(width, widget.sizeHint().height());
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget, kHangGuardMs));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

QStringList legend(const ClassificationStatusRow *row)
{
    QStringList out;
    for (const QLabel *label : row->legendLabels())
        out << label->text();
    return out;
}

} // namespace

TEST(ClassificationStatusChartViewTest, RowsShowTheFigureTheBarAndTheLegend)
{
    // Ten tasks, six started, four of those completed; a project without tasks.
    const std::vector data{datum(QStringLiteral("Alpha"), {10, 6, 4, 0, 0, 4}), datum(QStringLiteral("Idle"), {})};
    ClassificationStatusBreakdownChart breakdown(data);
    ClassificationRateChart started(ClassificationRateMode::started, data);
    ClassificationRateChart completed(ClassificationRateMode::completed, data);
    // What differs between the charts; the rest is asserted once for all three. `chart` points at
    // the locals above and owns nothing.
    struct Case
    {
        ClassificationStatusList *chart;
        QString label;
        QString figure;
        QString idleFigure;
        QString value;
    };
    const Case cases[] = {
        {&breakdown, QStringLiteral("分類別の状態内訳"), QStringLiteral("10件"), QStringLiteral("0件"),
         QStringLiteral("未着手 4件、着手中 2件、完了 4件")},
        {&started, QStringLiteral("着手率の分類別比較"), QStringLiteral("60%"), QStringLiteral("0%"),
         QStringLiteral("着手率 60%、未着手 4件、着手中 2件、完了 4件")},
        {&completed, QStringLiteral("完了率の分類別比較"), QStringLiteral("40%"), QStringLiteral("0%"),
         QStringLiteral("完了率 40%、未着手 4件、着手中 2件、完了 4件")},
    };
    for (const Case &c : cases) {
        // 216 wide: 8 of inset on each side leave the bar 200.
        showAt(*c.chart, 216);
        // Fatal, because both rows are indexed below.
        ASSERT_EQ(c.chart->rows().size(), 2u);
        const ClassificationStatusRow *row = c.chart->rows()[0];
        EXPECT_EQ(c.chart->accessibleName(), c.label);
        EXPECT_EQ(row->nameLabel()->text(), QStringLiteral("Alpha"));
        EXPECT_EQ(row->figureLabel()->text(), c.figure);
        EXPECT_EQ(row->accessibleName(), QStringLiteral("Alpha"));
        EXPECT_EQ(row->accessibleDescription(), c.value);
        EXPECT_EQ(legend(row), (QStringList{"未着手 4件", "着手中 2件", "完了 4件"}));
        EXPECT_EQ(row->bar()->height(), 12);
        EXPECT_EQ(row->bar()->width(), 200);
        // Segments are shares of the task count: 10 - 6 = 4 not started, 6 - 4 = 2 in progress, 4
        // completed. Over 200 pixels that makes 80, 40 and 80.
        EXPECT_EQ(row->bar()->segmentWidths(), (std::array<double, 3>{80.0, 40.0, 80.0}));

        // No tasks: zeros and the whole bar completed.
        const ClassificationStatusRow *idle = c.chart->rows()[1];
        EXPECT_EQ(idle->figureLabel()->text(), c.idleFigure);
        EXPECT_EQ(legend(idle), (QStringList{"未着手 0件", "着手中 0件", "完了 0件"}));
        // With a count of 0 there is no share to compute, so the expected widths are a rule of
        // their own: they still add up to 200.
        EXPECT_EQ(idle->bar()->segmentWidths(), (std::array<double, 3>{0.0, 0.0, 200.0}));
        EXPECT_EQ(c.chart->markLines().first(), QStringLiteral("Alpha: ") + c.value);
    }
}

TEST(ClassificationStatusChartViewTest, TheBarIsDrawnInTheStatesColours)
{
    ClassificationStatusStackBar bar;
    bar.setCounts({4, 2, 4}, 10);
    bar.resize(200, 12);
    const QImage image = bar.grab().toImage();
    // The segments span 0 to 80, 80 to 120 and 120 to 200, so x = 40, 100 and 160 are their
    // middles, and y = 6 is half the height. Samples there stay clear of the round ends and the
    // borders between segments.
    const QColor pixels[] = {image.pixelColor(40, 6), image.pixelColor(100, 6), image.pixelColor(160, 6)};
    // The widget is drawn over the window colour; the segments' hues must still come through.
    EXPECT_GT(pixels[1].blue(), pixels[1].red() + 60) << "in progress is blue";
    EXPECT_GT(pixels[2].green(), pixels[2].red() + 60) << "completed is green";
    EXPECT_LT(std::abs(pixels[0].red() - pixels[0].blue()), 12) << "not started is grey";
    // The capsule's ends are round: the corner pixel is not the segment's colour.
    EXPECT_NE(image.pixelColor(0, 0), pixels[0]);
}

TEST(ClassificationStatusChartViewTest, NewDataUpdatesTheRowsInPlace)
{
    std::vector data{datum(QStringLiteral("Alpha"), {2, 1, 1, 0, 0, 1}),
                     datum(QStringLiteral("Beta"), {1, 0, 0, 0, 0, 0})};
    ClassificationStatusBreakdownChart chart(data);
    const ClassificationStatusRow *first = chart.rows()[0];
    data[0].name = QStringLiteral("Alpha 2");
    chart.setData(data);
    // Comparing addresses proves that the row widget was kept and refilled; a rebuilt row could
    // show the same text and go unnoticed.
    EXPECT_EQ(chart.rows()[0], first);
    EXPECT_EQ(first->nameLabel()->text(), QStringLiteral("Alpha 2"));
    data.pop_back();
    chart.setData(data);
    EXPECT_EQ(chart.rows().size(), 1u);
    chart.setData({});
    EXPECT_TRUE(chart.rows().empty());
    EXPECT_TRUE(chart.markLines().isEmpty());
}

// The figures stand in columns down the chart: under a font whose digits differ in width they
// still take digits of one width.
TEST(ClassificationStatusChartViewTest, FiguresTakeDigitsOfOneWidth)
{
    // Declared before the charts so that they are built under this font and destroyed before the
    // old one is restored.
    ProportionalDigitsFont proportional;
    if (!proportional.font)
        GTEST_SKIP() << "every installed font has digits of one width";
    const std::vector data{datum(QStringLiteral("Alpha"), {10, 6, 4, 0, 0, 4})};
    ClassificationStatusBreakdownChart breakdown(data);
    ClassificationRateChart rate(ClassificationRateMode::completed, data);
    // The casts give both pointers one type, which a braced list in a range-for needs.
    for (ClassificationStatusList *chart :
         {static_cast<ClassificationStatusList *>(&breakdown), static_cast<ClassificationStatusList *>(&rate)}) {
        const ClassificationStatusRow *row = chart->rows().at(0);
        EXPECT_TRUE(AppFonts::hasTabularDigits(row->figureLabel()->font()));
        for (const QLabel *legend : row->legendLabels())
            EXPECT_TRUE(AppFonts::hasTabularDigits(legend->font()));
    }
}
