// Today on a busy day, in a real X window under a window manager, widened 20 px at a time from the
// window's least width to 1,600 px, with the task inspector closed and open: a wider window never
// gives the titles a narrower column, never shrinks the date it showed at its full size and never
// cuts what was achieved where a narrower one showed it whole. With the inspector open, the
// sidebar came back at 1,420 px, taking its width from the titles (437 px down to 226), the date
// (down to 85 %) and what was achieved (cut after its first items).

#include "app/shell/ui/MainWindow.h"
#include "app/today/ui/SummaryBar.h"
#include "app/today/ui/TaskRow.h"
#include "kit/WindowState.h"
#include "kit/ui/TextWidgets.h"
#include "support/BusyDay.h"
#include "support/PlacedOnTheServer.h"
#include "support/PrivateDesktop.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include <optional>

namespace {

// What the Today screen shows at one width.
struct TodayAtWidth
{
    int titleColumn = -1;   // the rows' title label, the narrowest of the rows in view
    bool dateWhole = false; // the day's title uncut, at its full size
    bool achievementWhole = false;
    bool sidebar = false;
};

class InspectorWidthsOnScreenTest : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(startPrivateWindowManager(kLaptopPanel)) << "openbox did not start";
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return QGuiApplication::primaryScreen()->availableGeometry() == kLaptopFreeArea; }, kHangGuardMs));
        fillABusyDay(*this);
        showWindow();
    }

    TodayAtWidth measure() const
    {
        TodayAtWidth today;
        const auto *list = window->findChild<const QAbstractScrollArea *>(QStringLiteral("today.timeline"));
        for (const TaskRow *row : list->findChildren<const TaskRow *>()) {
            const auto *title = row->findChild<const ElidedLabel *>(row->objectName() + QStringLiteral(".title"));
            if (row->isVisible() && title && (today.titleColumn < 0 || title->width() < today.titleColumn))
                today.titleColumn = title->width();
        }
        const auto *date = window->findChild<const ElidedLabel *>(QStringLiteral("summary.title"));
        today.dateWhole = date->isVisible() && date->shownText() == date->text() && date->shownFont() == date->font();
        const auto *achievement = window->findChild<const QLabel *>(QStringLiteral("summary.achievement"));
        today.achievementWhole = achievement->isVisible()
            && QString(achievement->text()).remove(u'\n')
                == window->findChild<const SummaryBar *>()->presentation().achievementMessage;
        today.sidebar = window->sidebarColumn()->isVisible();
        return today;
    }
};

} // namespace

TEST_F(InspectorWidthsOnScreenTest, WideningNeverNarrowsTheTitlesOrCutsWhatWasWhole)
{
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<PlacedOnTheServer> placed = placedOnTheServer(window.get());
            return placed && placed->frame.height() > placed->client.height();
        },
        kHangGuardMs))
        << "the window manager did not frame the window";
    const int height = window->height();
    for (const bool inspector : {false, true}) {
        SCOPED_TRACE(inspector ? "the inspector open" : "the inspector closed");
        window->resize(MainWindow::kMinimumWidth, height);
        settle();
        if (inspector)
            root->day().setSelectedTaskID(root->day().todayTasks().front()->id());
        windowState->setInspectorVisible(inspector);
        settle();
        std::optional<TodayAtWidth> narrower;
        for (int width = MainWindow::kMinimumWidth; width <= 1600; width += 20) {
            window->resize(width, height);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const std::optional<PlacedOnTheServer> placed = placedOnTheServer(window.get());
                    return placed && placed->client.width() == width && window->width() == width;
                },
                kHangGuardMs))
                << "the window is " << window->width() << " px wide, not " << width;
            settle();
            const TodayAtWidth today = measure();
            ASSERT_GT(today.titleColumn, 0) << width << " px: no row in view";
            if (narrower) {
                EXPECT_GE(today.titleColumn, narrower->titleColumn)
                    << width << " px: the titles have " << today.titleColumn << " px, 20 px narrower "
                    << narrower->titleColumn << (today.sidebar ? ", beside the sidebar" : "");
                EXPECT_TRUE(today.dateWhole || !narrower->dateWhole) << width << " px: the date shrinks or is cut";
                EXPECT_TRUE(today.achievementWhole || !narrower->achievementWhole)
                    << width << " px: what was achieved is cut";
            }
            narrower = today;
        }
        // Not a sweep of what was cut all along: the widest window shows it all.
        EXPECT_TRUE(narrower->dateWhole && narrower->achievementWhole) << "at 1,600 px";
    }
}
