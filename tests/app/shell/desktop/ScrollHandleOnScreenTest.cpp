// On a real X server the handle of every scroll bar the window shows stands out from its track (at
// 3:1 at least): read back from the server, not from the widgets, since the handle vanished in
// what the user saw (white on a near-white track) while the widget tree knew exactly where it was.

#include "app/shell/ui/MainWindow.h"
#include "kit/WindowState.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/ScrollBarShades.h"
#include "support/BusyDay.h"
#include "support/ScrollBarParts.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace {

class ScrollHandleOnScreenTest : public WindowFixture
{
public:
    // Checks every shown scroll bar of `top` with something to scroll, in the picture the server
    // holds of it; returns how many there were.
    int expectHandlesStandOut(QWidget *top, const char *step)
    {
        int checked = 0;
        for (QScrollBar *bar : top->findChildren<QScrollBar *>()) {
            if (!bar->isVisible() || bar->maximum() <= bar->minimum())
                continue;
            const ScrollBarParts parts = scrollBarParts(*bar);
            if (parts.handle.isEmpty() || parts.handle.contains(parts.farTrack))
                continue;
            const QPoint origin = bar->mapToGlobal(QPoint(0, 0));
            const QImage shown =
                bar->screen()->grabWindow(0, origin.x(), origin.y(), bar->width(), bar->height()).toImage();
            if (shown.size() != bar->size())
                continue;
            const QRgb handle = shown.pixel(parts.handle.center());
            const QRgb track = shown.pixel(parts.farTrack);
            // 3:1 at least, the contrast a control needs to be seen.
            EXPECT_GE(ScrollBarShades::contrastRatio(QColor(handle), QColor(track)), 3.0)
                << step << ", " << bar->parentWidget()->metaObject()->className() << ": handle "
                << QColor(handle).name().toStdString() << " on the track's " << QColor(track).name().toStdString();
            ++checked;
        }
        return checked;
    }
};

} // namespace

TEST_F(ScrollHandleOnScreenTest, HandlesStandOutFromTheirTracksOnTheServer)
{
    applyDesignSystem(*qApp);
    fillABusyDay(*this);
    showWindow();
    // The smallest window, where the busy day's list scrolls.
    window->resize(window->minimumSize());
    settle();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangGuardMs));
    settle();
    EXPECT_GT(expectHandlesStandOut(window.get(), "today"), 0) << "no scroll bar to check on Today";

    windowState->setShowingSettings(true);
    settle();
    QDialog *sheet = window->openSheet();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, kHangGuardMs));
    settle();
    EXPECT_GT(expectHandlesStandOut(sheet, "settings"), 0) << "no scroll bar to check in the settings";
}
