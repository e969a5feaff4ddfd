// The planning sheet of a long day planned again on a busy day (yesterday's log, hints and backlog
// candidates make the sections taller than the sheet), on a real X server under a window manager, as it opens in a
// laptop's window (1366 × 768) and as a 1440 × 900 window gives it (1080 × 760): forty tasks typed
// in one after another with Return. Each column keeps one scroll bar, whole within the sheet, and
// the server shows each new row where the widgets put it, inside the sheet's view. From about the
// sixteenth task the day's flow grew below the sheet with a second bar cut off at its end, and the
// rows it scrolled to stayed out of sight.

#include "kit/ui/DesignSystem.h"
#include "planning/PlanningSession.h"
#include "planning/ui/PlanningTaskRow.h"
#include "planning/ui/PlanningWorkspaceView.h"
#include "support/BusyDay.h"
#include "support/PartsInView.h"
#include "support/PlacedOnTheServer.h"
#include "support/PlanningSheetFixture.h"
#include "support/PrivateDesktop.h"
#include "support/Waits.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <optional>

namespace {

// How many pixels of `rect` (in the sheet) the server shows otherwise than the sheet paints them.
qsizetype pixelsShownOtherwise(QWidget *sheet, const QRect &rect)
{
    const QPoint origin = sheet->mapToGlobal(rect.topLeft());
    const QImage shown = sheet->screen()
                             ->grabWindow(0, origin.x(), origin.y(), rect.width(), rect.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage painted = sheet->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != painted.size())
        return qsizetype(rect.width()) * rect.height();
    qsizetype differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            differing += (shown.pixel(x, y) & 0xffffff) != (painted.pixel(x, y) & 0xffffff);
    }
    return differing;
}

class PlanningSheetOnScreenTest : public PlanningSheetFixture
{
public:
    void SetUp() override
    {
        PlanningSheetFixture::SetUp();
        ASSERT_TRUE(startPrivateWindowManager(kLaptopPanel)) << "openbox did not start";
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return QGuiApplication::primaryScreen()->availableGeometry() == kLaptopFreeArea; }, kHangGuardMs));
    }
};

} // namespace

TEST_F(PlanningSheetOnScreenTest, ALongDayKeepsOneBarPerColumnAndShowsEachNewTask)
{
    // The application's own fonts and style: the scroll areas' heights follow their fonts' lines.
    applyDesignSystem(*qApp);
    fillABusyDay(*this);
    showWindow();
    root->planningSession().presentPlanning();
    settle();
    PlanningWorkspaceView *view = sheet();
    ASSERT_TRUE(view);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<PlacedOnTheServer> placed = placedOnTheServer(window.get());
            return placed && placed->frame == kLaptopFreeArea;
        },
        kHangGuardMs))
        << "the window does not fill the laptop's free area";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view, kHangGuardMs));
    auto *title = view->findChild<QLineEdit *>(QStringLiteral("planning.entry.title"));
    ASSERT_TRUE(title);

    const std::pair<const char *, QSize> sizes[] = {
        {"as it opens in a 1366×768 window", view->size()},
        {"as a 1440×900 window gives it", QSize(1080, 760)},
    };
    int added = 0;
    for (const auto &[name, size] : sizes) {
        SCOPED_TRACE(name);
        view->resize(size);
        ASSERT_TRUE(QTest::qWaitFor(
            [&, size = size] {
                const std::optional<PlacedOnTheServer> placed = placedOnTheServer(view);
                return placed && placed->client.size() == size && view->size() == size;
            },
            kHangGuardMs))
            << "the sheet is " << view->width() << "×" << view->height() << ", not " << size.width() << "×"
            << size.height();
        for (int i = 0; i < 40; ++i) {
            const QString task = QStringLiteral("task %1").arg(++added);
            title->setFocus();
            QTest::keyClicks(title, task);
            QTest::keyClick(title, Qt::Key_Return);
            settle();
            const TaskItem *item = taskNamed(task);
            ASSERT_TRUE(item) << task.toStdString();
            PlanningTaskRow *row = view->taskRow(item->id());
            ASSERT_TRUE(row) << task.toStdString();
            qsizetype otherwise = -1;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    if (!wholeInView(row, view))
                        return false;
                    otherwise = pixelsShownOtherwise(view, QRect(row->mapTo(view, QPoint()), row->size()));
                    return otherwise == 0;
                },
                kHangGuardMs))
                << task.toStdString() << ": " << partInView(row, view).height() << " px of its " << row->height()
                << " in the sheet's view, " << otherwise << " px shown otherwise by the server";
            const QStringList bars = cutOrNestedScrollBars(view);
            ASSERT_TRUE(bars.isEmpty()) << task.toStdString() << ": " << bars.join(QStringLiteral("; ")).toStdString();
        }
    }
}
