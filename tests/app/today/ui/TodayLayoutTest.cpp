/*
 * Builds one started day with a finished, a running, a planned and a calendar task, shows the pane
 * over it, then measures live widgets and reads pixels from grabbed pictures. Widgets are found by
 * object name, and positions are compared in the pane's own coordinates, so parts nested at
 * different depths can be lined up. After a change of size or drop target, the queued events are
 * processed before anything is measured, since the layout may still hold the old geometry.
 */
#include "app/today/ui/DropZone.h"
#include "app/today/ui/SummaryBar.h"
#include "app/today/ui/TaskRow.h"
#include "app/today/ui/TodayPane.h"
#include "app/today/ui/TodaySection.h"
#include "kit/ui/DesignSystem.h"
#include "model/TextHelpers.h"
#include "support/EngineFixture.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The pane drawn with the application's design system over a realistic day: the sizes the design
// fixes, the table header over the row cells, and text actually drawn. The picture is written only
// when LUMENRAKE_SCREENSHOT_DIR names a folder (to look at it).
class TodayLayoutTest : public EngineFixture
{
protected:
    std::unique_ptr<TodayPane> pane;
    TaskItem *running = nullptr;
    TaskItem *planned = nullptr;
    TaskItem *done = nullptr;
    TaskItem *meeting = nullptr;

    void SetUp() override
    {
        applyDesignSystem(*qApp);
        EngineFixture::SetUp();
        startDay();
        running = addTask(QStringLiteral("企画書のドラフトを書く"), 45, 0);
        running->setFirstAction(QStringLiteral("見出しだけ並べる"));
        planned = addTask(QStringLiteral("経費精算"), 15, 1, {}, TaskSource::routine);
        meeting = addTask(QStringLiteral("チーム定例"), 60, 2, {}, TaskSource::calendar);
        meeting->setScheduledStartAt(at(14, 11));
        meeting->setScheduledEndAt(at(14, 12));
        meeting->setCalendarName(QStringLiteral("仕事"));
        done = addTask(QStringLiteral("メール返信"), 10, 3);
        root->execution().start(done);
        tick(8 * 60);
        root->execution().complete(done);
        root->execution().start(running);
        // The finished task is started and completed before this one starts, so these 12 * 60 + 5
        // = 725 seconds fall to the running task, whose status is later expected to read 12:05.
        tick(12 * 60 + 5);
        root->day().setSelectedTaskID(planned->id());

        pane = std::make_unique<TodayPane>(root->todayOperations(), *root, *windowState);
        pane->resize(1180 - 230, 720);
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get(), kHangGuardMs));
        // Handling one round of events can queue more, so several rounds run before a test
        // measures the pane.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The pane is built over the root and the window state, so it goes while both still exist.
    void TearDown() override { pane.reset(); }

    int xInPane(const QWidget *w) const { return w->mapTo(pane.get(), QPoint(0, 0)).x(); }

    // Searches the whole pane by the name "row.task.<id>.<part>", so it also finds rows in the
    // completed section. The result is null when no such part exists, and callers that cast it to
    // QLabel rely on the part being a label.
    QWidget *rowPart(const TaskItem *task, const char *part) const
    {
        return pane->findChild<QWidget *>(QStringLiteral("row.task.") + uuidText(task->id()) + u'.'
                                          + QString::fromLatin1(part));
    }

    // One pixel with a lightness under 160, on a scale of 0 to 255, counts as drawn text. QRect's
    // bottom and right are inclusive, hence <=, and the scan stops at the image's lower and right
    // edges.
    static bool hasInk(const QImage &image, const QRect &area)
    {
        for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y) {
            for (int x = area.left(); x <= area.right() && x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.lightness() < 160)
                    return true;
            }
        }
        return false;
    }
};

TEST_F(TodayLayoutTest, RowsAndHeaderLineUp)
{
    for (TaskItem *task : {running, planned, meeting}) {
        TaskRow *row = pane->timelineRow(task->id());
        ASSERT_TRUE(row) << task->title().toStdString();
        EXPECT_EQ(row->height(), 60);
    }
    // A completed task has its row in the completed section, so it is looked up there instead of
    // in the timeline.
    ASSERT_TRUE(pane->completedSection()->row(done->id()));
    EXPECT_EQ(pane->completedSection()->row(done->id())->height(), 60);

    // Each header title sits over its cell: estimate, actual and remaining are 92 wide.
    const char *parts[] = {"estimate", "actual", "remaining"};
    for (int i = 0; i < 3; ++i) {
        // The three measured columns are header titles 2 to 4, so part 0, the estimate, pairs with
        // todayTableHeader.2.
        auto *title = pane->findChild<QLabel *>(QStringLiteral("todayTableHeader.%1").arg(i + 2));
        QWidget *cell = rowPart(running, parts[i]);
        ASSERT_TRUE(title && cell);
        EXPECT_EQ(xInPane(title), xInPane(cell)) << parts[i];
        EXPECT_EQ(title->width(), 92);
        EXPECT_EQ(cell->width(), 92);
    }
    EXPECT_EQ(xInPane(pane->findChild<QLabel *>(QStringLiteral("todayTableHeader.0"))), 18);

    // The running row's texts, and the day's state in the summary.
    EXPECT_EQ(static_cast<QLabel *>(rowPart(running, "status"))->text(), QStringLiteral("実行中 12:05"));
    EXPECT_EQ(static_cast<QLabel *>(rowPart(meeting, "plannedStart"))->text(), QStringLiteral("11:00"));
    EXPECT_TRUE(rowPart(meeting, "calendarBadge")->isVisible());
    EXPECT_TRUE(rowPart(running, "firstAction")->isVisible());

    // The day button stays inside the pane, also beside the sidebar and the open inspector at the
    // window's minimum width (1180 - 230 - 320).
    auto *closeDay = pane->findChild<QPushButton *>(QStringLiteral("summary.closeDay"));
    ASSERT_TRUE(closeDay);
    // The button's right edge must leave 18 pixels free: at most 932 in the 950 wide pane, and 612
    // once it is narrowed to 630.
    EXPECT_LE(closeDay->mapTo(pane.get(), QPoint(closeDay->width(), 0)).x(), pane->width() - 18);
    const QSize wide = pane->size();
    pane->resize(630, 720);
    QCoreApplication::processEvents();
    EXPECT_LE(closeDay->mapTo(pane.get(), QPoint(closeDay->width(), 0)).x(), pane->width() - 18);
    // The status text sits inside a cell of its own, so the header is compared with the label's
    // parent.
    EXPECT_EQ(xInPane(pane->findChild<QLabel *>(QStringLiteral("todayTableHeader.5"))),
              xInPane(rowPart(running, "status")->parentWidget()));
    if (const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR"); !folder.isEmpty())
        pane->grab().save(QDir(folder).filePath(QStringLiteral("today-pane-narrow.png")));
    // The picture and the title positions below must come from the same layout, so the width is
    // restored first.
    pane->resize(wide);
    QCoreApplication::processEvents();

    const QImage image = pane->grab().toImage();
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        image.save(QDir(folder).filePath(QStringLiteral("today-pane.png")));

    // Every title was drawn.
    for (TaskItem *task : {running, planned, meeting, done}) {
        QWidget *title = rowPart(task, "title");
        ASSERT_TRUE(title);
        // A title that does not show, as in a folded section, leaves no pixels to look for.
        if (!title->isVisible())
            continue;
        const QRect area(title->mapTo(pane.get(), QPoint(0, 0)), title->size());
        EXPECT_TRUE(hasInk(image, area)) << task->title().toStdString();
    }
}

TEST_F(TodayLayoutTest, HighlightedZoneShowsTheInsertionLine)
{
    // The zone is fetched before the refresh and measured after it, so the refresh has to keep the
    // same widget.
    DropZone *zone = pane->dropZone(TaskDropTarget::before(planned->id()));
    ASSERT_TRUE(zone);
    windowState->setActiveDropTarget(TaskDropTarget::before(planned->id()));
    pane->refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(zone->height(), DropZone::kActiveHeight);
    const QImage image = zone->grab().toImage();
    const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        pane->grab().save(QDir(folder).filePath(QStringLiteral("today-pane-drop.png")));
    // The blue line runs across the zone's middle, from after the dot to before the label.
    const int y = image.height() / 2;
    const QColor middle = image.pixelColor(image.width() / 2, y);
    // A white background has a blue value of 255 and would pass this check alone; the limit on red
    // rules it out.
    EXPECT_GT(middle.blue(), 200);
    EXPECT_LT(middle.red(), 100);
}
