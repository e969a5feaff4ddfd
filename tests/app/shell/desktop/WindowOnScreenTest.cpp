#include "app/shell/SidebarModel.h"
#include "app/shell/ui/MainWindow.h"
#include "app/today/ui/ReplanningSupportView.h"
#include "kit/MotionSystem.h"
#include "kit/WindowState.h"
#include "support/BusyDay.h"
#include "support/ScopedProcessState.h"
#include "support/TodayScreenChecks.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"

#include <QAbstractAnimation>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>

// What the X server shows of the window must be what its widgets paint: a screen that only the
// widget tree knows of (painted into grab() but never flushed to the window) is invisible to the
// user. Each step below changes the window the way the user would and then compares the picture
// read back from the server with QWidget::grab().
namespace {

// The window's picture as the X server holds it (the window is in front, so all of it is its own).
QImage shownByTheServer(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t *connection = x11->connection();
    const auto drawable = xcb_window_t(window->winId());
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, drawable), nullptr), &std::free);
    if (!geometry || geometry->depth != 24)
        return {};
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, 0, 0, geometry->width,
                                          geometry->height, ~0u),
                            nullptr),
        &std::free);
    if (!image || xcb_get_image_data_length(image.get()) < geometry->width * geometry->height * 4)
        return {};
    // Depth 24 in 32-bit pixels: the layout of QImage::Format_RGB32.
    return QImage(xcb_get_image_data(image.get()), geometry->width, geometry->height, geometry->width * 4,
                  QImage::Format_RGB32)
        .copy();
}

QImage paintedByTheWidgets(QWidget *window)
{
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where the two pictures differ: the number of pixels and their bounding box. A few pixels may
// differ by the text cursor's blink between the two reads; a screen left unpainted differs in
// thousands.
struct OnScreenDifference
{
    qsizetype pixels = 0;
    QRect box;
};

OnScreenDifference compareOnScreen(const QImage &server, const QImage &widgets)
{
    OnScreenDifference difference;
    if (server.size() != widgets.size()) {
        difference.pixels = qsizetype(widgets.width()) * widgets.height();
        difference.box = widgets.rect();
        return difference;
    }
    for (int y = 0; y < server.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(server.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(widgets.constScanLine(y));
        for (int x = 0; x < server.width(); ++x) {
            if ((a[x] & 0xffffff) == (b[x] & 0xffffff))
                continue;
            ++difference.pixels;
            difference.box |= QRect(x, y, 1, 1);
        }
    }
    return difference;
}

constexpr qsizetype kOnScreenTolerance = 64; // the text cursor, at most

class WindowOnScreenTest : public WindowFixture
{
public:
    // Lets the window finish what the step started (layouts, coalesced refreshes, a fade where
    // motion is allowed) and the server receive the painted picture.
    void settleOnScreen(QWidget *shown)
    {
        settle();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, kHangGuardMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                for (const QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>())
                    if (animation->state() == QAbstractAnimation::Running)
                        return false;
                return true;
            },
            kHangGuardMs));
        settle();
    }

    ::testing::AssertionResult matchesOnScreen(QWidget *shown, const QString &step)
    {
        const QImage server = shownByTheServer(shown);
        const QImage widgets = paintedByTheWidgets(shown);
        const OnScreenDifference difference = compareOnScreen(server, widgets);
        // With a folder named, every step leaves the picture the server shows (the screenshots of
        // scripts/screenshot.sh --screens), and a step that fails the widgets' picture beside it.
        const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
        const QString file = QString(step).replace(QLatin1Char(' '), QLatin1Char('-'));
        if (!folder.isEmpty())
            server.save(QDir(folder).filePath(file + QStringLiteral(".png")));
        if (difference.pixels <= kOnScreenTolerance)
            return ::testing::AssertionSuccess();
        if (!folder.isEmpty())
            widgets.save(QDir(folder).filePath(file + QStringLiteral("-widgets.png")));
        return ::testing::AssertionFailure()
            << step.toStdString() << ": " << difference.pixels << " pixels differ in (" << difference.box.x() << ", "
            << difference.box.y() << ") " << difference.box.width() << "×" << difference.box.height() << " of "
            << widgets.width() << "×" << widgets.height();
    }

    // Over a busy day, so that the pictures show the screens as a user meets them: full lists,
    // the replanning banner, all six review tiles.
    void openTheWindow()
    {
        fillABusyDay(*this);
        showWindow();
    }

    void shrinkToTheMinimum()
    {
        window->resize(window->minimumSize());
        settleOnScreen(window.get());
        ASSERT_EQ(window->size(), window->minimumSize());
    }

    // Every sidebar destination in turn, chosen by a click on its row, and Today again.
    void visitEveryDestination(const QString &size)
    {
        std::vector<TodaySidebarItem> items(SidebarModel::kItems.begin(), SidebarModel::kItems.end());
        items.push_back(TodaySidebarItem::today);
        for (const TodaySidebarItem item : items) {
            auto *row = window->findChild<QWidget *>(QStringLiteral("sidebar.row.") + SidebarModel::rawValue(item));
            ASSERT_TRUE(row);
            QTest::mouseClick(row, Qt::LeftButton);
            ASSERT_EQ(windowState->selectedSidebarItem(), item);
            settleOnScreen(window.get());
            EXPECT_TRUE(matchesOnScreen(window.get(), size + QLatin1Char(' ') + SidebarModel::rawValue(item)));
        }
        // Back on Today, the replanning banner opened and closed again.
        auto *banner = window->findChild<ReplanningSupportView *>();
        ASSERT_TRUE(banner && banner->isVisible());
        for (const char *step : {" today replanning", " today"}) {
            QTest::mouseClick(banner->toggleButton(), Qt::LeftButton);
            settleOnScreen(window.get());
            EXPECT_TRUE(matchesOnScreen(window.get(), size + QLatin1String(step)));
        }
    }

    // Every sheet in turn over Today, then the window once they are all closed.
    void openEverySheet(const QString &size)
    {
        for (const auto &[name, show] : kEverySheetOfTheWindow) {
            ((*windowState).*show)(true);
            settle();
            QDialog *sheet = window->openSheet();
            ASSERT_TRUE(sheet) << name;
            settleOnScreen(sheet);
            EXPECT_TRUE(matchesOnScreen(sheet, size + QStringLiteral(" sheet ") + QLatin1String(name)));
            ((*windowState).*show)(false);
            // The settings stay a moment for a sheet that may follow them.
            ASSERT_TRUE(QTest::qWaitFor([this] { return !window->openSheet(); }, kHangGuardMs)) << name;
        }
        settleOnScreen(window.get());
        EXPECT_TRUE(matchesOnScreen(window.get(), size + QStringLiteral(" after the sheets")));
    }
};

} // namespace

TEST_F(WindowOnScreenTest, EveryDestinationAndSheetAtTheDefaultSize)
{
    openTheWindow();
    visitEveryDestination(QStringLiteral("default"));
    openEverySheet(QStringLiteral("default"));
}

TEST_F(WindowOnScreenTest, EveryDestinationAndSheetAtTheMinimumSize)
{
    openTheWindow();
    shrinkToTheMinimum();
    visitEveryDestination(QStringLiteral("minimum"));
    openEverySheet(QStringLiteral("minimum"));
}

// On a laptop's screens and at the minimum size, on a closed day with a task selected (the
// inspector open, the sidebar folded where the three do not fit side by side), the window shows
// what its widgets paint: the day's title up to the day, every row's controls in view.
TEST_F(WindowOnScreenTest, TheTodayScreenBesideTheInspectorOnALaptop)
{
    openTheWindow();
    closeTheDay(*this);
    root->day().setSelectedTaskID(taskNamed(QStringLiteral("資料のレビュー"))->id());
    windowState->setInspectorVisible(true);
    for (const QSize size : {QSize(1280, 800), QSize(1366, 768), window->minimumSize()}) {
        window->resize(size);
        settleOnScreen(window.get());
        ASSERT_EQ(window->size(), size);
        const QString step = QStringLiteral("%1x%2 today with the inspector").arg(size.width()).arg(size.height());
        EXPECT_TRUE(matchesOnScreen(window.get(), step));
        const QStringList problems = todayScreenProblems(window.get());
        EXPECT_TRUE(problems.isEmpty()) << step.toStdString() << ":\n  "
                                        << problems.join(QStringLiteral("\n  ")).toStdString();
    }
}

// Where motion is allowed a destination fades in; once the fade is over the window shows it as
// it is.
TEST_F(WindowOnScreenTest, EveryDestinationAfterItsFade)
{
    const ScopedReduceMotion motion(false);
    openTheWindow();
    visitEveryDestination(QStringLiteral("motion"));
}
