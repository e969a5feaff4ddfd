/*
 * Checks the bar chart, the estimate and actual comparison, the time distribution ring and the
 * slot that holds whichever chart a metric calls for. Data comes from `datum` or `projects`, and
 * `shown` puts a chart on screen and lets its layout settle, so that positions, heights and pixels
 * can be read. Expected values are written out by hand or worked out from the theme, then compared
 * with the chart's series, text items and accessible lines. The bar sets run bottom-up while
 * names, annotations and accessible lines run top-down, so the same data appears in both orders.
 */
#include "analytics/ui/ClassificationValueCharts.h"
#include "ProportionalDigits.h"
#include "analytics/ui/ClassificationChartSlot.h"
#include "kit/ui/ColorDot.h"
#include "kit/ui/ContentUnavailableView.h"
#include "kit/ui/DesignSystem.h"
#include "model/TextHelpers.h"
#include "support/Waits.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// `value` and the two minute counts are independent: the bar chart tests set only `value`, while
// the comparison and the ring need `estimate` and `actual` as well. The id is new on each call, so
// a test that updates a chart has to edit its data rather than build it again.
ClassificationChartDatum datum(const QString &name, qint64 value, qint64 estimate = 0, qint64 actual = 0)
{
    return {QUuid::createUuid(), name, value, {1, 0, 0, estimate, actual, 0}};
}

// Values and actual minutes fall by one from 100, so no two projects tie and the order is plain;
// the estimate stays at 30. A count of 0 gives an empty vector.
std::vector<ClassificationChartDatum> projects(int count)
{
    std::vector<ClassificationChartDatum> data;
    for (int i = 0; i < count; ++i)
        data.push_back(datum(QStringLiteral("Project %1").arg(i + 1), 100 - i, 30, 100 - i));
    return data;
}

// Only the width is set; the height stays the one the chart chose for itself, which the height
// tests rely on. Ownership passes through and the concrete type is kept, so callers can use that
// chart's own accessors.
template<class Chart>
std::unique_ptr<Chart> shown(std::unique_ptr<Chart> chart, int width = 700)
{
    chart->resize(width, chart->height());
    chart->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(chart.get(), kHangGuardMs));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return chart;
}

// Copies the set into a list, so that a whole row order is compared at once and a failure prints
// all its values.
QList<qreal> values(const QBarSet *set)
{
    QList<qreal> out;
    for (int i = 0; i < set->count(); ++i)
        out << set->at(i);
    return out;
}

// An item's bounding rectangle is in its own coordinates; mapped to the scene, boxes of different
// items can be compared with each other and with the plot.
QRectF sceneBox(const QGraphicsSimpleTextItem *item)
{
    return item->mapRectToScene(item->boundingRect());
}

} // namespace

TEST(ClassificationBarChartViewTest, RowsAreKeyedByIdAndDrawnTopDownWithTheirAnnotations)
{
    // A negative variance, a zero and two projects of one name.
    const std::vector data{datum(QStringLiteral("Same"), 120), datum(QStringLiteral("Loss"), -90),
                           datum(QStringLiteral("Same"), 30), datum(QStringLiteral("Zero"), 0)};
    auto chart = shown(std::make_unique<ClassificationBarChart>(ClassificationMetric::variance, data));

    QStringList ids;
    for (const ClassificationChartDatum &d : data)
        ids << uuidText(d.id);
    // Keyed by name, the two projects called Same would collapse into one category; ids keep four.
    EXPECT_EQ(chart->categoriesTopDown(), ids) << "two rows for the two projects named Same";
    EXPECT_FALSE(chart->rowAxis()->labelsVisible());
    // The sets hold the rows bottom-up, each value in exactly one of them.
    EXPECT_EQ(values(chart->positiveSet()), (QList<qreal>{0, 30, 0, 120}));
    // Read from the bottom the data is Zero, Same, Loss, Same. The -90 stands here, and the
    // positive set has a 0 in that place, so no row is drawn twice.
    EXPECT_EQ(values(chart->negativeSet()), (QList<qreal>{0, 0, -90, 0}));
    EXPECT_EQ(chart->positiveSet()->color(), AppTheme::teal());
    EXPECT_EQ(chart->negativeSet()->color(), AppTheme::amber());
    EXPECT_EQ(chart->height(), 150);

    // Fatal, since the loops below index four items in each list.
    ASSERT_EQ(chart->nameItems().size(), 4u);
    ASSERT_EQ(chart->annotationItems().size(), 4u);
    QStringList names;
    QStringList annotations;
    for (size_t i = 0; i < 4; ++i) {
        names << chart->nameItems()[i]->text();
        annotations << chart->annotationItems()[i]->text();
    }
    EXPECT_EQ(names, (QStringList{"Same", "Loss", "Same", "Zero"}));
    EXPECT_EQ(annotations, (QStringList{"2時間", "-1時間30分", "30分", "0分"}));

    const QRectF plot = chart->chart()->plotArea();
    // The series serves only to map values to positions through its axes.
    QAbstractSeries *series = chart->chart()->series().last();
    for (size_t row = 0; row < 4; ++row) {
        // The first row is the top one and therefore has the highest axis position: row 0 maps to
        // 3, row 3 to 0.
        const QPointF centre = chart->chart()->mapToPosition(QPointF(data[row].value, double(3 - row)), series);
        // The names stand in the 128-wide column, trailing-aligned, at the row's height.
        const QRectF name = sceneBox(chart->nameItems()[row]);
        EXPECT_NEAR(name.right(), 8 + 128, 0.5);
        EXPECT_LT(name.right(), plot.left());
        EXPECT_NEAR(name.center().y(), centre.y(), 1.0) << row;
        // Annotations 5 beyond the bar's end: trailing from 0 on, leading below 0.
        const QRectF note = sceneBox(chart->annotationItems()[row]);
        EXPECT_NEAR(note.center().y(), centre.y(), 1.0) << row;
        // Zero counts as the positive side, so the text of the row Zero stands to the right of the
        // rule although it has no bar.
        if (data[row].value >= 0)
            EXPECT_NEAR(note.left(), centre.x() + 5, 0.5) << row;
        else
            EXPECT_NEAR(note.right(), centre.x() - 5, 0.5) << row;
    }
    // Top to bottom in data order.
    EXPECT_LT(sceneBox(chart->nameItems()[0]).top(), sceneBox(chart->nameItems()[1]).top());

    EXPECT_EQ(chart->accessibleName(), QStringLiteral("差分の分類別比較"));
    EXPECT_EQ(chart->markLines(),
              (QStringList{"Same: 差分 2時間", "Loss: 差分 -1時間30分", "Same: 差分 30分", "Zero: 差分 0分"}));

    // The tick labels go through the metric's text; the rule's 0 is among them.
    QStringList ticks;
    // A hidden tick is listed as a placeholder, so a label that exists but isn't shown can't
    // satisfy the checks below.
    for (const QGraphicsSimpleTextItem *tick : chart->tickItems())
        ticks << (tick->isVisible() ? tick->text() : QStringLiteral("(none)"));
    EXPECT_TRUE(ticks.contains(QStringLiteral("0分"))) << ticks.join(u',').toStdString();
    // This is -100 minutes. The smallest value is -90, so the axis runs on past the data to a
    // tick.
    EXPECT_TRUE(ticks.contains(QStringLiteral("-1時間40分"))) << ticks.join(u',').toStdString();
}

// The name is both too wide for its column and broken over two lines, so the cut has to deal with
// the line break as well as the width.
TEST(ClassificationBarChartViewTest, ALongNameIsOneLineCutAtTheTail)
{
    const QString longName = QStringLiteral("とても長いプロジェクトの名前がここに続いていきます\n二行目");
    auto chart = shown(
        std::make_unique<ClassificationBarChart>(ClassificationMetric::actual, std::vector{datum(longName, 45)}));
    const QString text = chart->nameItems()[0]->text();
    EXPECT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
    EXPECT_FALSE(text.contains(u'\n'));
    // 128 is the width of the name column, and the ellipsis has to fit inside it too.
    EXPECT_LE(chart->nameItems()[0]->boundingRect().width(), 128.0);
    EXPECT_EQ(chart->markLines().size(), 1) << "the accessible line keeps to one line";
}

// Ten rows take 360 and 440, or 36 and 44 a row, while none and one share the minimums of 150 and
// 170. Four bar rows would need 144 and so stay at the minimum, which agrees with the 150 expected
// for four rows above.
TEST(ClassificationBarChartViewTest, HeightsAndTheEmptyPlot)
{
    struct Case
    {
        int rows;
        int bar;
        int comparison;
    };
    for (const Case &c : {Case{0, 150, 170}, Case{1, 150, 170}, Case{10, 360, 440}}) {
        auto bar = shown(std::make_unique<ClassificationBarChart>(ClassificationMetric::actual, projects(c.rows)));
        EXPECT_EQ(bar->height(), c.bar) << c.rows;
        auto comparison = shown(std::make_unique<EstimateActualComparisonChart>(projects(c.rows)));
        EXPECT_EQ(comparison->height(), c.comparison) << c.rows;
        EXPECT_FALSE(comparison->chart()->legend()->isVisible());
        EXPECT_EQ(comparison->categoriesTopDown().size(), c.rows);
    }
}

// Checking the axis only after `setData` would miss a bad pairing that lasts for a single step, so
// the axis signals are used to look at it after each change.
TEST(ClassificationBarChartViewTest, ARangeAHundredTimesWiderNeverTicksAtTheOldInterval)
{
    // Thirty days, then ten years: the axis lays out a grid line and a label for every tick at each
    // step of the change, so no step may pair the wide range with the narrow interval.
    auto chart = shown(std::make_unique<ClassificationBarChart>(
        ClassificationMetric::actual, std::vector{datum(QStringLiteral("A"), 3000), datum(QStringLiteral("B"), 900)}));
    QValueAxis *axis = chart->valueAxis();
    double mostTicks = 0;
    // Keeps the worst count seen. If the range reached 300000 while the interval was still, say,
    // 500, this would record 600, even if the next step put it right.
    const auto count = [&] { mostTicks = std::max(mostTicks, (axis->max() - axis->min()) / axis->tickInterval()); };
    QObject::connect(axis, &QValueAxis::rangeChanged, count);
    QObject::connect(axis, &QValueAxis::tickIntervalChanged, count);
    QObject::connect(axis, &QValueAxis::tickAnchorChanged, count);
    // The steps widen the range, narrow it again and then turn it negative. Setting range before
    // interval may be harmless in one direction and not in the other, so both are tried.
    for (const qint64 high : {300000, 3000, -250000}) {
        SCOPED_TRACE(high);
        // Reset for each step, so that an earlier maximum isn't charged to this one.
        mostTicks = 0;
        chart->setData({datum(QStringLiteral("A"), high), datum(QStringLiteral("B"), 900)});
        EXPECT_LE(mostTicks, 12);
        // The axis ends where the ticks do, and its interval is theirs.
        EXPECT_LE(axis->min(), std::min<double>(high, 0));
        // The second datum stays at 900, so with a high of -250000 the axis must still reach from
        // there up to 900.
        EXPECT_GE(axis->max(), std::max<double>(high, 900));
        // There is one tick more than there are intervals: six intervals have seven ticks.
        // Rounding absorbs the floating-point error of the division.
        EXPECT_EQ(chart->tickItems().size(),
                  size_t(std::llround((axis->max() - axis->min()) / axis->tickInterval())) + 1);
    }
}

TEST(ClassificationBarChartViewTest, TheGridAndTheRuleAreTheHairlineOverThePanelInOneOpaqueColour)
{
    auto chart = shown(std::make_unique<ClassificationBarChart>(ClassificationMetric::actual, projects(3)));
    const QColor hairline = AppTheme::hairline();
    const QColor panel = AppTheme::subtlePanel();
    const double a = hairline.alphaF();
    // Ordinary source-over blending of one channel: the hairline weighted by its alpha, the panel
    // by the rest, scaled to 0 to 255. Translucent pens would give a stronger colour wherever two
    // lines are painted over each other.
    const auto expected = [&](double top, double under) { return int(std::lround((top * a + under * (1 - a)) * 255)); };
    for (const QColor &color : {chart->valueAxis()->gridLinePen().color(), chart->ruleSeries()->pen().color()}) {
        EXPECT_EQ(color.alpha(), 255);
        EXPECT_EQ(color.red(), expected(hairline.redF(), panel.redF()));
        EXPECT_EQ(color.green(), expected(hairline.greenF(), panel.greenF()));
        EXPECT_EQ(color.blue(), expected(hairline.blueF(), panel.blueF()));
    }
}

// The three rows cover an actual above, equal to and below its estimate: 45 against 0, 45 against
// 45 and 30 against 60.
TEST(ClassificationComparisonChartViewTest, DifferencesBesideTheActualBarAndEstimateAbove)
{
    const std::vector data{datum(QStringLiteral("Fresh"), 45, 0, 45), datum(QStringLiteral("Even"), 45, 45, 45),
                           datum(QStringLiteral("Quick"), 60, 60, 30)};
    auto chart = shown(std::make_unique<EstimateActualComparisonChart>(data));
    // Bottom-up again, so Quick comes first with 60 and Fresh last with 0.
    EXPECT_EQ(values(chart->estimateSet()), (QList<qreal>{60, 45, 0}));
    EXPECT_EQ(values(chart->actualSet()), (QList<qreal>{30, 45, 45}));
    QColor estimate = AppTheme::blue();
    estimate.setAlphaF(0.55f);
    EXPECT_EQ(chart->estimateSet()->color(), estimate);
    EXPECT_EQ(chart->actualSet()->color(), AppTheme::green());

    struct Expected
    {
        QString text;
        QColor color;
    };
    // The difference is actual minus estimate: 45 - 0, 45 - 45 and 30 - 60. Only the overrun is
    // red; meeting the estimate and staying under it share the secondary colour.
    const Expected expected[] = {{QStringLiteral("差分 45分"), AppTheme::red()},
                                 {QStringLiteral("差分 0分"), AppTheme::secondaryText()},
                                 {QStringLiteral("差分 -30分"), AppTheme::secondaryText()}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chart->annotationItems()[i]->text(), expected[i].text);
        EXPECT_EQ(chart->annotationItems()[i]->brush().color(), expected[i].color) << i;
    }
    EXPECT_EQ(chart->accessibleName(), QStringLiteral("見積と実績の分類別比較"));
    EXPECT_EQ(chart->markLines(),
              (QStringList{"Fresh: 見積 0分", "Fresh: 実績 45分、差分 45分", "Even: 見積 45分",
                           "Even: 実績 45分、差分 0分", "Quick: 見積 1時間", "Quick: 実績 30分、差分 -30分"}));

    // In the drawn chart, the row of "Quick" has its blue estimate bar above its green actual bar,
    // and the difference stands level with the green one.
    const QImage image = chart->grab().toImage();
    const QRectF plot = chart->chart()->plotArea();
    // Just inside the left edge, near the zero end of the bars, so that one column of pixels
    // crosses both the long and the short one.
    const int x = int(plot.left()) + 3;
    const QRectF note = sceneBox(chart->annotationItems()[2]);
    int firstBlue = -1;
    int firstGreen = -1;
    int lastGreen = -1;
    // Quick is the last of three equal rows, so its band starts two thirds of the way down;
    // scanning from there keeps the other rows' bars out.
    const int rowTop = int(plot.top() + plot.height() * 2 / 3);
    for (int y = rowTop; y < int(plot.bottom()); ++y) {
        const QColor c = image.pixelColor(x, y);
        // The estimate bar is translucent and takes on some of the background, so the test asks
        // for a range of blues rather than an exact colour.
        if (c.blue() > 200 && c.red() < 180 && firstBlue < 0)
            firstBlue = y;
        if (c.green() > 150 && c.red() < 60 && c.blue() < 160) {
            if (firstGreen < 0)
                firstGreen = y;
            lastGreen = y;
        }
    }
    // Still -1 means that no such pixel was found. Without this check a missing blue bar would
    // pass the comparison below, as -1 is less than any row.
    ASSERT_GE(firstBlue, 0);
    ASSERT_GE(firstGreen, 0);
    EXPECT_LT(firstBlue, firstGreen);
    // The middle between the first and last green pixel is the centre of the actual bar.
    EXPECT_NEAR(note.center().y(), (firstGreen + lastGreen) / 2.0, 2.0);
}

TEST(ClassificationTimeDistributionViewTest, TheRingTheLegendAndTheEmptyState)
{
    for (const int count : {8, 10}) {
        auto chart = shown(std::make_unique<ProjectTimeDistributionChart>(projects(count)));
        ASSERT_TRUE(chart->ringView());
        EXPECT_EQ(chart->ringView()->size(), QSize(240, 220));
        EXPECT_EQ(chart->series()->count(), count);
        // Both sizes are relative to the chart, so the hole is compared as a fraction of the pie's
        // size.
        EXPECT_DOUBLE_EQ(chart->series()->holeSize(), chart->series()->pieSize() * 0.58);
        EXPECT_FALSE(chart->ringView()->chart()->legend()->isVisible());
        // A legend row per sector, its dot in the sector's colour, its share beside its minutes.
        const QList<ColorDot *> dots = chart->legendDots();
        ASSERT_EQ(dots.size(), count);
        ASSERT_EQ(chart->legendNames().size(), count);
        ASSERT_EQ(chart->legendShares().size(), count);
        const QList<QPieSlice *> slices = chart->series()->slices();
        // One index ties together the slice, dot, name and share of a project. The dots' heights
        // are mapped to the chart, so they compare even if their parents differ, and must
        // increase; -1 lets the first pass at 0.
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(dots[i]->color(), slices[i]->brush().color()) << i;
            EXPECT_EQ(chart->legendNames()[i]->text(), slices[i]->label()) << i;
            EXPECT_EQ(chart->legendShares()[i]->text(), chart->model().legend[size_t(i)].share) << i;
            EXPECT_GT(dots[i]->mapTo(chart.get(), QPoint()).y(),
                      i == 0 ? -1 : dots[i - 1]->mapTo(chart.get(), QPoint()).y());
        }
        // Eight projects have 100 + 99 + ... + 93 = 772 minutes, of which 100 is 12.95%, shown as
        // 13%. Ten have 955, and 100 of those is 10.47%, shown as 10%.
        EXPECT_EQ(chart->legendShares().first()->text(), count == 8 ? QStringLiteral("13%") : QStringLiteral("10%"));
        EXPECT_FALSE(chart->emptyState());
        EXPECT_GE(chart->height(), 230);
        EXPECT_EQ(chart->ringView()->accessibleName(), QStringLiteral("プロジェクト別の実績時間配分"));
        EXPECT_EQ(chart->markLines().size(), count);
        EXPECT_EQ(chart->markLines().first(), QStringLiteral("Project 1: 実績 1時間40分"));
    }

    // Equal names share a colour; a value above 0 without actual minutes is left out.
    const std::vector data{datum(QStringLiteral("Same"), 90, 0, 90), datum(QStringLiteral("Other"), 60, 0, 60),
                           datum(QStringLiteral("Same"), 30, 0, 30), datum(QStringLiteral("Planned"), 50, 50, 0)};
    auto chart = shown(std::make_unique<ProjectTimeDistributionChart>(data));
    const QList<QPieSlice *> slices = chart->series()->slices();
    // Planned has a value of 50 but 0 actual minutes, so four data make three slices: the ring
    // goes by the minutes, not by `value`.
    ASSERT_EQ(slices.size(), 3);
    EXPECT_EQ(slices[0]->brush().color(), slices[2]->brush().color());
    EXPECT_NE(slices[0]->brush().color(), slices[1]->brush().color());
    EXPECT_DOUBLE_EQ(slices[0]->pen().widthF(), 1.5);
    EXPECT_EQ(chart->legendNames().size(), 3);

    // With Planned alone nothing is left to draw, so the message takes the ring's place even
    // though the data isn't empty.
    auto empty = shown(std::make_unique<ProjectTimeDistributionChart>(std::vector{data[3]}));
    ASSERT_TRUE(empty->emptyState());
    EXPECT_FALSE(empty->ringView());
    EXPECT_EQ(empty->emptyState()->title(), QStringLiteral("実績ログはまだありません"));
    EXPECT_EQ(empty->emptyState()->description(),
              QStringLiteral("タスクを開始してログが残ると、プロジェクト別の時間配分を確認できます。"));
    EXPECT_GE(empty->height(), 180);
}

TEST(ClassificationChartSlotTest, NewRowsGoIntoTheChartShownAndAnotherMetricReplacesIt)
{
    ClassificationChartSlot slot;
    std::vector data{datum(QStringLiteral("Alpha"), 30), datum(QStringLiteral("Beta"), -20)};
    // Pairs of metrics share an object name: actual and variance are both bars, started and
    // completed both rates. One slot goes through them all, so each step also tests leaving the
    // chart before it. The data has no actual minutes, yet the time share chart keeps its name.
    const struct
    {
        ClassificationMetric metric;
        const char *objectName;
    } kinds[] = {{ClassificationMetric::actual, "chart.bar"},
                 {ClassificationMetric::variance, "chart.bar"},
                 {ClassificationMetric::comparison, "chart.comparison"},
                 {ClassificationMetric::started, "chart.rate"},
                 {ClassificationMetric::completed, "chart.rate"},
                 {ClassificationMetric::statusBreakdown, "chart.statusBreakdown"},
                 {ClassificationMetric::timeShare, "chart.timeShare"}};
    for (const auto &kind : kinds) {
        slot.showChart(kind.metric, data);
        ASSERT_TRUE(slot.chart());
        EXPECT_EQ(slot.chart()->objectName(), QString::fromLatin1(kind.objectName));
    }

    slot.showChart(ClassificationMetric::variance, data);
    // The loop ended on the time share, so the call above had to change charts. From here the
    // metric stays the same and this address must too.
    ClassificationChart *chart = slot.chart();
    // The datum is edited in place and keeps its id; only what it shows changes.
    data[1].name = QStringLiteral("Gamma");
    slot.showChart(ClassificationMetric::variance, data);
    EXPECT_EQ(slot.chart(), chart) << "a rename updates the chart shown";
    // The cast relies on variance being shown by the bar chart, as the table above expects.
    EXPECT_EQ(static_cast<ClassificationBarChart *>(chart)->nameItems()[1]->text(), QStringLiteral("Gamma"));
    data[0].value = 10;
    slot.showChart(ClassificationMetric::variance, data);
    EXPECT_EQ(slot.chart(), chart) << "new figures update it too";
    EXPECT_EQ(static_cast<ClassificationBarChart *>(chart)->annotationItems()[0]->text(), QStringLiteral("10分"));
    EXPECT_EQ(chart->markLines().first(), QStringLiteral("Alpha: 差分 10分"));
}

// The legend's minutes and shares stand in columns: under a font whose digits differ in width
// they still take digits of one width.
TEST(ClassificationTimeDistributionViewTest, TheLegendFiguresTakeDigitsOfOneWidth)
{
    // Set before the chart is built, so that its labels start from this font, and restored only
    // after the chart is gone.
    ProportionalDigitsFont proportional;
    if (!proportional.font)
        GTEST_SKIP() << "every installed font has digits of one width";
    auto chart = shown(std::make_unique<ProjectTimeDistributionChart>(projects(3)));
    ASSERT_EQ(chart->legendMinutes().size(), 3);
    for (const QLabel *figure : chart->legendMinutes() + chart->legendShares())
        EXPECT_TRUE(AppFonts::hasTabularDigits(figure->font()));
    // Names keep the proportional digits. Had the font not reached the chart, the checks above
    // would pass without proving anything.
    EXPECT_FALSE(AppFonts::hasTabularDigits(chart->legendNames().first()->font())) << "the font took effect";
}
