/*
 * Checks the look of the kit's widgets twice over: the values its helpers hand out (colours,
 * fonts, icon names) and the pixels the widgets paint with them. Expected values stand in tables
 * that a loop walks, and the small helpers at the top turn a translucent colour or a widget into
 * plain pixels that can be compared within a tolerance. The palette, the application font and the
 * icon theme belong to the whole process, so what one test sets is still there for the next. A
 * test that depends on one of them therefore sets it again itself. Geometry and visibility are
 * read after the window is exposed, or after the layout is activated by hand.
 */
#include "kit/ui/DesignSystem.h"
#include "kit/ThemeTokens.h"
#include "kit/ui/AppStyle.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/ScrollBarShades.h"
#include "kit/ui/SoftPanel.h"
#include "kit/ui/StatusPill.h"
#include "kit/ui/SymbolIcons.h"
#include "support/ScrollBarParts.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// Colour components as fractions of 1.
struct Rgba
{
    // The order matters, since the tables fill this struct by position: {0, 0, 0, 0.09} is black
    // at 9% opacity.
    double red, green, blue, alpha;
};

// Compares each component by itself, so a failure names the channel that is off, and `what` names
// the colour.
void expectColor(const QColor &color, Rgba expected, const char *what)
{
    // QColor keeps 16 bits per component: a fraction is exact to within 1/65535.
    constexpr double tolerance = 1.0 / 65535;
    // QColor's == compares the spec as well as the components, so a colour kept as HSV would be
    // unequal to the same colour kept as RGB, and the == checks below would fail on it.
    EXPECT_EQ(color.spec(), QColor::Rgb) << what;
    EXPECT_NEAR(color.redF(), expected.red, tolerance) << what;
    EXPECT_NEAR(color.greenF(), expected.green, tolerance) << what;
    EXPECT_NEAR(color.blueF(), expected.blue, tolerance) << what;
    EXPECT_NEAR(color.alphaF(), expected.alpha, tolerance) << what;
}

// The largest difference in one channel, not the sum, so a limit of 2 lets all four channels be
// off by two levels each. Alpha counts too: a transparent and an opaque pixel of the same colour
// are 255 apart.
int channelDistance(QRgb a, QRgb b)
{
    return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                qMax(qAbs(qBlue(a) - qBlue(b)), qAbs(qAlpha(a) - qAlpha(b))));
}

// `color` laid over opaque white.
QRgb overWhite(const QColor &color)
{
    // Each channel is mixed with white by the alpha. For black at 0.09 that is 255 * (0 * 0.09 +
    // 0.91) = 232.05, so 232 in each channel. qRgb makes the result opaque, as the pixels of a
    // page filled with white are.
    const double a = color.alphaF();
    const auto mix = [a](double component) { return qRound(255 * (component * a + (1 - a))); };
    return qRgb(mix(color.redF()), mix(color.greenF()), mix(color.blueF()));
}

// What a widget draws on a white page (its own background left out).
QImage renderOnWhite(QWidget &widget)
{
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps the widget's palette background from being
    // filled in. The white page then shows through wherever the widget paints nothing, which the
    // checks of rounded corners rely on.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// One pixel with any alpha above zero is enough, and the scan stops there. An empty image has none
// and gives false.
bool hasVisiblePixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

// ---- Colours ----

TEST(AppTheme, EveryTokenHasItsExactColour)
{
    // The expected colours are written out as numbers instead of being taken from AppTheme, so a
    // changed token shows up here as a difference.
    const struct
    {
        ThemeColor token;
        Rgba rgba;
    } table[] = {
        {ThemeColor::background, {1, 1, 1, 1}},
        {ThemeColor::panel, {1, 1, 1, 1}},
        {ThemeColor::subtlePanel, {1, 1, 1, 1}},
        {ThemeColor::border, {0, 0, 0, 0.09}},
        {ThemeColor::hairline, {0, 0, 0, 0.06}},
        // The system label colours at macOS's light-appearance values.
        {ThemeColor::primaryText, {0, 0, 0, 0.85}},
        {ThemeColor::secondaryText, {0, 0, 0, 0.50}},
        {ThemeColor::blue, {0.11, 0.52, 0.98, 1}},
        {ThemeColor::green, {0.11, 0.70, 0.52, 1}},
        {ThemeColor::amber, {0.95, 0.61, 0.04, 1}},
        {ThemeColor::red, {0.88, 0.26, 0.25, 1}},
        {ThemeColor::teal, {0.10, 0.63, 0.58, 1}},
        {ThemeColor::violet, {0.56, 0.43, 0.86, 1}},
        {ThemeColor::plannedStatus, {0.58, 0.63, 0.68, 1}},
    };
    // A token added to kAllThemeColors without a row here stops the test at this count, before the
    // loop could pass over it in silence.
    ASSERT_EQ(std::size(table), kAllThemeColors.size());
    for (const auto &row : table)
        expectColor(AppTheme::color(row.token), row.rgba, themeColorName(row.token));

    // The named accessors are the same colours as their tokens.
    EXPECT_EQ(AppTheme::background(), AppTheme::color(ThemeColor::background));
    EXPECT_EQ(AppTheme::panel(), AppTheme::color(ThemeColor::panel));
    EXPECT_EQ(AppTheme::subtlePanel(), AppTheme::color(ThemeColor::subtlePanel));
    EXPECT_EQ(AppTheme::border(), AppTheme::color(ThemeColor::border));
    EXPECT_EQ(AppTheme::hairline(), AppTheme::color(ThemeColor::hairline));
    EXPECT_EQ(AppTheme::primaryText(), AppTheme::color(ThemeColor::primaryText));
    EXPECT_EQ(AppTheme::secondaryText(), AppTheme::color(ThemeColor::secondaryText));
    EXPECT_EQ(AppTheme::blue(), AppTheme::color(ThemeColor::blue));
    EXPECT_EQ(AppTheme::green(), AppTheme::color(ThemeColor::green));
    EXPECT_EQ(AppTheme::amber(), AppTheme::color(ThemeColor::amber));
    EXPECT_EQ(AppTheme::red(), AppTheme::color(ThemeColor::red));
    EXPECT_EQ(AppTheme::teal(), AppTheme::color(ThemeColor::teal));
    EXPECT_EQ(AppTheme::violet(), AppTheme::color(ThemeColor::violet));

    // Created once and shared.
    EXPECT_EQ(&AppTheme::blue(), &AppTheme::blue());
    // The alpha comes first, as #AARRGGBB: 0.09 * 255 = 22.95 rounds to 23, which is 0x17. Black
    // at 9% is therefore #17000000, and an opaque colour begins with ff.
    EXPECT_EQ(AppTheme::styleSheetColor(ThemeColor::border), QStringLiteral("#17000000"));
    EXPECT_EQ(AppTheme::styleSheetColor(ThemeColor::background), QStringLiteral("#ffffffff"));
}

TEST(AppTheme, StatusColors)
{
    // This status is checked by its components, as its token is not among the named accessors
    // compared above. The statuses from `running` on are compared with the accessor whose colour
    // they share.
    expectColor(AppTheme::statusColor(TaskStatus::planned), {0.58, 0.63, 0.68, 1}, "planned");
    EXPECT_EQ(AppTheme::statusColor(TaskStatus::planned), AppTheme::statusColor(TaskStatus::planned));
    EXPECT_EQ(AppTheme::statusColor(TaskStatus::running), AppTheme::blue());
    EXPECT_EQ(AppTheme::statusColor(TaskStatus::paused), AppTheme::amber());
    EXPECT_EQ(AppTheme::statusColor(TaskStatus::completed), AppTheme::green());
    EXPECT_EQ(AppTheme::statusColor(TaskStatus::carriedOver), AppTheme::violet());
    EXPECT_EQ(AppTheme::statusColor(TaskStatus::removedFromToday), AppTheme::teal());
    EXPECT_EQ(AppTheme::statusColor(TaskStatus::closedToday), AppTheme::secondaryText());
}

// ---- Palette and style ----

// A translucent colour flattened over an opaque one must give the pixels the raster engine gives
// when it blends the translucent colour itself.
TEST(AppTheme, OverGivesThePixelsOfTheBlend)
{
    // Two tokens over the panels they are drawn on, a strong tint at about half opacity over a
    // colour that is not white, and an opaque top colour, which has to hide the one beneath it
    // completely.
    const std::pair<QColor, QColor> cases[] = {
        {AppTheme::border(), AppTheme::panel()},
        {AppTheme::hairline(), AppTheme::subtlePanel()},
        {QColor(40, 120, 200, 128), QColor(250, 240, 10)},
        {QColor(10, 20, 30), QColor(255, 255, 255)},
    };
    for (const auto &[top, under] : cases) {
        // A single pixel is enough: it is filled with the lower colour, and the painter then
        // blends the upper one over it with its default source-over mode.
        QImage blended(1, 1, QImage::Format_ARGB32);
        blended.fill(under);
        QPainter painter(&blended);
        painter.fillRect(blended.rect(), top);
        painter.end();
        const QColor flat = AppTheme::over(top, under);
        EXPECT_EQ(flat.alpha(), 255) << top.name(QColor::HexArgb).toStdString();
        // One level of difference is allowed, because the blend in 8-bit pixels and the
        // calculation in QColor may round a half in different directions.
        EXPECT_LE(channelDistance(flat.rgba(), blended.pixel(0, 0)), 1) << top.name(QColor::HexArgb).toStdString();
    }
}

TEST(LightPalette, IsPinnedEvenWhenTheEnvironmentAsksForDark)
{
    // A dark desktop: a dark application palette and a dark per-class palette for menus, the way
    // a platform theme hands them out.
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x20, 0x20, 0x20));
    // The two-colour constructor takes the button and window colours and derives the other roles
    // from them. Base and the text roles are set by hand so that the dark starting point is
    // certain for each role checked below.
    dark.setColor(QPalette::Base, QColor(0x18, 0x18, 0x18));
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    // A palette set for a class name wins over the application's for widgets of that class. A
    // light application palette alone would therefore leave menus dark, which is why both are set
    // here and both are checked afterwards.
    QApplication::setPalette(dark, "QMenu");
    // Makes sure the dark palette really took hold: the window colour 0x20 has a lightness of 32.
    // Without this the checks below could pass on a palette that had been light from the start.
    ASSERT_LT(QApplication::palette().color(QPalette::Window).lightness(), 64);

    applyLightPalette(*qApp);

    const QStyle *style = QApplication::style();
    // A proxy style wraps another one, perhaps several deep, so the loop goes down to the first
    // style that is not a proxy and compares the name of that one.
    while (const auto *proxy = qobject_cast<const QProxyStyle *>(style))
        style = proxy->baseStyle();
    EXPECT_EQ(style->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive), 0);
    const auto expectLight = [](const QPalette &palette, const char *what) {
        // Active and Inactive have to agree, or a window would change its colours on losing the
        // focus. The Disabled group is not covered here.
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            // The window colour has only to be light, while the other roles have to match an exact
            // colour.
            EXPECT_GT(palette.color(group, QPalette::Window).lightness(), 220) << what;
            EXPECT_EQ(palette.color(group, QPalette::Base), QColor(Qt::white)) << what;
            EXPECT_EQ(palette.color(group, QPalette::Button), QColor(Qt::white)) << what;
            EXPECT_EQ(palette.color(group, QPalette::Text), AppTheme::primaryText()) << what;
            EXPECT_EQ(palette.color(group, QPalette::WindowText), AppTheme::primaryText()) << what;
        }
    };
    expectLight(QApplication::palette(), "application");
    expectLight(lightPalette(), "lightPalette()");

    QWidget widget;
    expectLight(widget.palette(), "new widget");
    QMenu menu;
    expectLight(menu.palette(), "menu");

    // The desktop switches theme while the application runs: its palettes come back dark, and the
    // light one is applied again on the next turn of the event loop.
    QApplication::setPalette(dark, "QMenu");
    QEvent themeChange(QEvent::ThemeChange);
    // The event goes to an ordinary widget, not to the application object. sendEvent delivers it
    // before it returns, but the light palette comes back in a later turn, so processEvents() has
    // to run before the new menu is made and its palette read.
    QCoreApplication::sendEvent(&widget, &themeChange);
    QCoreApplication::processEvents();
    QMenu laterMenu;
    expectLight(laterMenu.palette(), "menu after a theme change");
}

// The handle of a scroll area's bars must read against its track in the pinned palette, at
// either end of the bar, at 3:1 at least (a control's least contrast), as painted: Fusion alone
// fills it with the white button colour, on a near-white track, and the palette's plain `Mid` gave
// 1.79:1. Under the pointer and while dragged it is darker still, and reads as well.
TEST(LightPalette, ScrollBarHandlesStandOutFromTheirTracks)
{
    // The palette is shared by the whole process and the test above darkens it on purpose, so it
    // is applied here instead of being left to the order of the tests.
    applyLightPalette(*qApp);
    QScrollArea area;
    auto *content = new QWidget;
    // Much larger than the 300-pixel area in both directions, so both bars have a range to scroll
    // and their start and end are different handle positions.
    content->setFixedSize(2000, 2000);
    area.setWidget(content);
    area.resize(300, 300);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area, kHangGuardMs));
    for (QScrollBar *bar : {area.verticalScrollBar(), area.horizontalScrollBar()}) {
        for (const bool atEnd : {false, true}) {
            const bool horizontal = bar->orientation() == Qt::Horizontal;
            SCOPED_TRACE(std::string(horizontal ? "horizontal" : "vertical")
                         + (atEnd ? ", at the end" : ", at the start"));
            bar->setValue(atEnd ? bar->maximum() : bar->minimum());
            const ScrollBarParts parts = scrollBarParts(*bar);
            const QRect handle = parts.handle;
            const QPoint track = parts.farTrack;
            ASSERT_FALSE(handle.isEmpty());
            // The two sample points must lie on different parts. If the track point fell on the
            // handle, the contrast would compare the handle with itself.
            ASSERT_FALSE(handle.contains(track));
            // The handle and track positions are used directly as pixel positions in the grabbed
            // picture, which relies on a device pixel ratio of 1.
            const QImage painted = bar->grab().toImage();
            const QColor handleColor(painted.pixel(handle.center()));
            const QColor trackColor(painted.pixel(track));
            EXPECT_GE(ScrollBarShades::contrastRatio(handleColor, trackColor), 3.0)
                << handleColor.name().toStdString() << " on " << trackColor.name().toStdString();

            // The pointer's and the drag's shades, as the style picks them for this bar.
            QStyleOptionSlider option;
            // initFrom fills in what any widget has, such as its state, rectangle and palette. The
            // parts specific to a slider are set by hand, with the handle as the active part, so
            // the style is asked about the handle and not the arrows or the track.
            option.initFrom(bar);
            option.subControls = QStyle::SC_All;
            option.activeSubControls = QStyle::SC_ScrollBarSlider;
            const QColor rest = AppStyle::scrollHandleColor(option);
            option.state |= QStyle::State_MouseOver;
            const QColor hovered = AppStyle::scrollHandleColor(option);
            // The states add up: a dragged handle is also under the pointer, so State_Sunken joins
            // State_MouseOver instead of replacing it.
            option.state |= QStyle::State_Sunken;
            const QColor dragged = AppStyle::scrollHandleColor(option);
            // Ties the shade the style computes to the one it painted. The hover and drag shades
            // are computed but not painted here, so the comparisons after this line rest on that
            // link.
            EXPECT_EQ(rest.rgb(), handleColor.rgb()) << "the painted handle is the rest shade";
            // Strictly greater at each step. As rest already reaches 3:1 against the same track,
            // hover and drag are above it too and need no limit of their own.
            EXPECT_GT(ScrollBarShades::contrastRatio(hovered, trackColor),
                      ScrollBarShades::contrastRatio(rest, trackColor));
            EXPECT_GT(ScrollBarShades::contrastRatio(dragged, trackColor),
                      ScrollBarShades::contrastRatio(hovered, trackColor));
        }
    }
}

// The contrast ratio of two colours, checked against known pairs: the palette's former handle on
// its track (1.79:1) among them.
TEST(LightPalette, ContrastRatiosOfKnownPairs)
{
    // The scale runs from 1, a colour on itself, to 21, black on white: relative luminances of 1
    // and 0, each raised by 0.05, give 1.05 / 0.05 = 21.
    const struct
    {
        QColor a, b;
        double ratio;
    } table[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0xB8, 0xB8, 0xB8), QColor(0xF3, 0xF3, 0xF3), 1.79},
        {QColor(0x76, 0x76, 0x76), Qt::white, 4.54},
    };
    for (const auto &row : table) {
        EXPECT_NEAR(ScrollBarShades::contrastRatio(row.a, row.b), row.ratio, 0.01) << row.a.name().toStdString();
        // The ratio puts the lighter colour on top whichever argument it is, so swapping handle
        // and track must not turn 21 into 1/21.
        EXPECT_NEAR(ScrollBarShades::contrastRatio(row.b, row.a), row.ratio, 0.01) << "either order";
    }
}

// ---- Fonts ----

TEST(AppFonts, TextStyleTable)
{
    const struct
    {
        TextStyle style;
        int pixelSize;
        QFont::Weight weight;
    } table[] = {
        {TextStyle::largeTitle, 26, QFont::Normal}, {TextStyle::title, 22, QFont::Normal},
        {TextStyle::title2, 17, QFont::Normal},     {TextStyle::title3, 15, QFont::Normal},
        {TextStyle::headline, 13, QFont::DemiBold}, {TextStyle::subheadline, 11, QFont::Normal},
        {TextStyle::body, 13, QFont::Normal},       {TextStyle::callout, 12, QFont::Normal},
        {TextStyle::footnote, 10, QFont::Normal},   {TextStyle::caption, 10, QFont::Normal},
        {TextStyle::caption2, 10, QFont::Medium},
    };
    // A text style added to kAllTextStyles without a row here fails at this count.
    ASSERT_EQ(std::size(table), kAllTextStyles.size());
    for (const auto &row : table) {
        EXPECT_EQ(AppFonts::pixelSize(row.style), row.pixelSize) << int(row.style);
        EXPECT_EQ(AppFonts::weight(row.style), row.weight) << int(row.style);
        // Size and weight are checked once through their own accessors and once on the finished
        // font, so a font built from other values than the accessors report is noticed.
        const QFont font = AppFonts::font(row.style);
        EXPECT_EQ(font.pixelSize(), row.pixelSize);
        EXPECT_EQ(font.weight(), row.weight);
    }
    // A weight passed in replaces the style's own: caption is Normal in the table and comes out
    // DemiBold.
    EXPECT_EQ(AppFonts::font(TextStyle::caption, QFont::DemiBold).weight(), QFont::DemiBold);
    EXPECT_EQ(AppFonts::systemFont(14, QFont::DemiBold).pixelSize(), 14);
}

TEST(AppFonts, NotoSansCjkJpIsTheApplicationFontAndItsDigitsAreTabular)
{
    // The family depends on the machine, so its absence skips the test instead of failing it.
    if (!QFontDatabase::families().contains(QString::fromLatin1(AppFonts::kFamily)))
        GTEST_SKIP() << "Noto Sans CJK JP is not installed (Debian fonts-noto-cjk)";
    // Applied to the application itself, so the font stays for the tests that run after this one
    // in the same process.
    ASSERT_TRUE(AppFonts::applyApplicationFont(*qApp));
    EXPECT_EQ(QApplication::font().family(), QString::fromLatin1(AppFonts::kFamily));
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
    // QFont::family() gives back the name that was asked for, while QFontInfo names the font that
    // was actually matched. Only the second shows that no substitute is in use.
    EXPECT_EQ(QFontInfo(AppFonts::font(TextStyle::caption)).family(), QString::fromLatin1(AppFonts::kFamily));

    // Each weight can come from a separate font face with digit widths of its own, so one weight
    // does not vouch for the others.
    for (auto weight : {QFont::Normal, QFont::DemiBold, QFont::Bold}) {
        const QFont clock = AppFonts::monospacedDigits(AppFonts::systemFont(13, weight));
        EXPECT_TRUE(AppFonts::hasTabularDigits(clock));
        EXPECT_EQ(QFontInfo(clock).family(), QString::fromLatin1(AppFonts::kFamily))
            << "the application font's own digits are tabular";
        EXPECT_EQ(clock.pixelSize(), 13);
    }
}

TEST(AppFonts, MonospacedDigitsReplacesAFontWithProportionalDigits)
{
    // Find an installed font whose digits are proportional; skip when every font is tabular.
    QFont proportional;
    bool found = false;
    for (const QString &family : QFontDatabase::families()) {
        QFont candidate(family);
        candidate.setPixelSize(13);
        // A family that resolves to some other font is passed over, as its digits would be those
        // of the substitute. The first real family with digits of unequal width is enough.
        if (QFontInfo(candidate).family() == family && !AppFonts::hasTabularDigits(candidate)) {
            proportional = candidate;
            found = true;
            break;
        }
    }
    if (!found)
        GTEST_SKIP() << "no installed font has proportional digits";
    const QFont replaced = AppFonts::monospacedDigits(proportional);
    EXPECT_TRUE(AppFonts::hasTabularDigits(replaced)) << proportional.family().toStdString();
    // The replacement changes the family but has to keep the size, here the 13 pixels set on the
    // candidate.
    EXPECT_EQ(replaced.pixelSize(), 13);
}

// ---- SoftPanel ----

TEST(SoftPanel, PadsItsContentAndDrawsARoundedBorderedPanel)
{
    auto *content = new QLabel(QStringLiteral("内容"));
    SoftPanel panel(SoftPanel::kDefaultPadding, content);
    EXPECT_EQ(panel.padding(), 14);
    EXPECT_EQ(panel.content(), content);
    panel.resize(200, 100);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, kHangGuardMs));
    // The padding is taken off both sides: 200 - 2 * 14 = 172 wide and 100 - 2 * 14 = 72 high,
    // starting at (14, 14).
    EXPECT_EQ(content->geometry(), QRect(14, 14, 200 - 28, 100 - 28));

    const QImage image = renderOnWhite(panel);
    const QRgb white = qRgb(255, 255, 255);
    // Black at 9% over white is 232 in each channel, 23 levels from white. The limit of 2 used
    // below therefore allows for rounding but not for a missing border.
    const QRgb border = overWhite(AppTheme::border());
    // The panel is white inside; its edge midpoints carry the 1-pixel border ...
    EXPECT_EQ(image.pixel(100, 7), white);
    EXPECT_LE(channelDistance(image.pixel(100, 0), border), 2);
    EXPECT_LE(channelDistance(image.pixel(0, 50), border), 2);
    EXPECT_LE(channelDistance(image.pixel(199, 50), border), 2);
    EXPECT_LE(channelDistance(image.pixel(100, 99), border), 2);
    EXPECT_EQ(image.pixel(100, 1), white) << "the border is one pixel wide";
    // ... and the corners are rounded (radius 8): the corner pixel itself is left untouched.
    EXPECT_EQ(image.pixel(0, 0), white);
    // With radius 8 the corner's circle is centred on (8, 8). The middle of this pixel, (1.5,
    // 1.5), is about 9.2 away, so it lies outside the curve, and neither border nor fill may touch
    // it.
    EXPECT_EQ(image.pixel(1, 1), white);

    panel.setPadding(4);
    QCoreApplication::processEvents();
    // Activating the layout applies the new padding at once, so the geometry read next does not
    // depend on a layout request having been handled already.
    panel.layout()->activate();
    EXPECT_EQ(content->geometry().topLeft(), QPoint(4, 4));

    auto *other = new QLabel(QStringLiteral("別"));
    panel.setContent(other);
    EXPECT_EQ(panel.content(), other);
    // No event loop turn lies between the swap and this count. An old label still parented to the
    // panel, even one waiting for a delayed deletion, would make it 2.
    EXPECT_EQ(panel.findChildren<QLabel *>().size(), 1) << "the old content is gone";
}

// ---- StatusPill ----

TEST(StatusPill, ShowsEachStatusInItsColour)
{
    // The status pill texts of the task inspector and the review log, coloured with
    // `AppTheme.statusColor`.
    const struct
    {
        TaskStatus status;
        const char16_t *title;
    } table[] = {
        {TaskStatus::planned, u"未着手"},
        {TaskStatus::running, u"実行中"},
        {TaskStatus::paused, u"着手済み"},
        {TaskStatus::completed, u"完了"},
        {TaskStatus::carriedOver, u"明日へ送った"},
        {TaskStatus::removedFromToday, u"今日から外した"},
        {TaskStatus::closedToday, u"今日の記録として閉じた"},
    };
    for (const auto &row : table) {
        const QString title = QString::fromUtf16(row.title);
        const QColor color = AppTheme::statusColor(row.status);
        StatusPill pill(title, color);
        SCOPED_TRACE(rawValue(row.status).toStdString());

        EXPECT_EQ(pill.title(), title);
        EXPECT_EQ(pill.color(), color);
        EXPECT_TRUE(pill.systemImage().isEmpty());
        ASSERT_NE(pill.titleLabel(), nullptr);
        EXPECT_EQ(pill.titleLabel()->text(), title);
        EXPECT_EQ(pill.titleLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(pill.titleLabel()->palette().color(QPalette::WindowText), color);
        EXPECT_EQ(pill.titleLabel()->font().pixelSize(), AppFonts::pixelSize(TextStyle::caption));
        EXPECT_EQ(pill.titleLabel()->font().weight(), QFont::DemiBold);

        // Capsule filled with the colour at opacity 0.13.
        EXPECT_NEAR(pill.fillColor().alphaF(), color.alphaF() * 0.13, 1.0 / 255);
        // rgb() leaves the alpha out, so this checks that the fill keeps the hue and differs in
        // opacity alone.
        EXPECT_EQ(pill.fillColor().rgb(), color.rgb());
        // The pill has not been shown yet, so no layout has given it a size. adjustSize() takes it
        // from the size hint before the picture is made.
        pill.adjustSize();
        const QImage image = renderOnWhite(pill);
        const QRgb fill = overWhite(pill.fillColor());
        // Sampled at mid-height, where the capsule is at its widest, and four pixels in from
        // either end, clear of the smoothed edge: x = 4 on the left and width - 5 on the right.
        EXPECT_LE(channelDistance(image.pixel(4, image.height() / 2), fill), 2);
        EXPECT_LE(channelDistance(image.pixel(image.width() - 5, image.height() / 2), fill), 2);
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)) << "capsule ends are round";

        // No symbol: the title starts at the padding, with no gap for it.
        pill.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pill, kHangGuardMs));
        // A child of a window that is not shown reports itself invisible whatever its own setting,
        // so this means something only after the pill is on screen.
        EXPECT_FALSE(pill.symbolLabel()->isVisible());
        EXPECT_EQ(pill.titleLabel()->x(), StatusPill::kHorizontalPadding);
        // The width is the two paddings and the title, with nothing over. A hidden symbol that
        // still took up its spacing would make the pill wider.
        EXPECT_EQ(pill.width(), 2 * StatusPill::kHorizontalPadding + pill.titleLabel()->width());
    }
}

TEST(StatusPill, SymbolComesFirstInThePillsColour)
{
    StatusPill pill(QStringLiteral("予定終了"), AppTheme::green(), QStringLiteral("checkmark.circle.fill"));
    pill.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pill, kHangGuardMs));
    EXPECT_EQ(pill.systemImage(), QStringLiteral("checkmark.circle.fill"));
    ASSERT_TRUE(pill.symbolLabel()->isVisible());
    EXPECT_EQ(pill.symbolLabel()->x(), StatusPill::kHorizontalPadding);
    // The title moves along by exactly the symbol and one gap. The same sum without those two
    // terms is expected again once the symbol is removed below.
    EXPECT_EQ(pill.titleLabel()->x(), StatusPill::kHorizontalPadding + StatusPill::kSymbolSize + StatusPill::kSpacing);
    EXPECT_EQ(pill.symbolLabel()->geometry().center().y(), pill.titleLabel()->geometry().center().y());

    const QImage symbol = pill.symbolLabel()->pixmap().toImage();
    ASSERT_FALSE(symbol.isNull());
    int opaque = 0;
    for (int y = 0; y < symbol.height(); ++y) {
        for (int x = 0; x < symbol.width(); ++x) {
            const QRgb pixel = symbol.pixel(x, y);
            // Only fully covered pixels are compared. Those on the smoothed edge are partly
            // transparent, and their colour can shift by rounding when alpha is multiplied in and
            // divided out again.
            if (qAlpha(pixel) == 255) {
                ++opaque;
                EXPECT_EQ(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel)), AppTheme::green().rgb());
            }
        }
    }
    // Without this the loop above would pass on an empty picture, having compared nothing.
    EXPECT_GT(opaque, 0);

    // Removing the symbol removes its room too.
    pill.setSystemImage(QString());
    pill.layout()->activate();
    EXPECT_FALSE(pill.symbolLabel()->isVisible());
    EXPECT_EQ(pill.titleLabel()->x(), StatusPill::kHorizontalPadding);
}

TEST(StatusPill, ShowsLocalisationKeySyntaxLiterally)
{
    // Holds placeholders, a backslash, quotes, a tag and an entity. With the label's default
    // automatic format the <b> could be taken for rich text, so the plain format is checked along
    // with the text.
    const QString title = QStringLiteral("%@ \\(count) %1 \"key\" <b>太字</b> &amp;");
    StatusPill pill(title, AppTheme::red());
    EXPECT_EQ(pill.titleLabel()->text(), title);
    EXPECT_EQ(pill.titleLabel()->textFormat(), Qt::PlainText);
}

// ---- Symbols ----

namespace {

// Every symbol name that the screens of the application use.
const char *const kScreenSymbols[] = {
    "archivebox",
    "arrow.clockwise",
    "arrow.down",
    "arrow.right",
    "arrow.triangle.2.circlepath",
    "arrow.up",
    "arrow.up.arrow.down",
    "arrow.uturn.backward",
    "arrow.uturn.backward.circle.fill",
    "arrow.uturn.forward.circle",
    "arrow.uturn.forward.circle.fill",
    "arrowshape.turn.up.right",
    "arrowshape.turn.up.right.circle",
    "bolt.fill",
    "book.closed",
    "calendar",
    "calendar.badge.clock",
    "calendar.badge.minus",
    "calendar.badge.plus",
    "chart.bar.xaxis",
    "chart.line.uptrend.xyaxis",
    "chart.pie",
    "checklist",
    "checklist.unchecked",
    "checkmark",
    "checkmark.circle",
    "checkmark.circle.fill",
    "checkmark.shield",
    "chevron.down",
    "chevron.right",
    "chevron.up",
    "circle",
    "clock",
    "clock.arrow.circlepath",
    "clock.arrow.trianglehead.counterclockwise.rotate.90",
    "ellipsis",
    "ellipsis.circle",
    "externaldrive.badge.timemachine",
    "eye.slash",
    "flag.checkered",
    "folder",
    "folder.badge.plus",
    "gearshape",
    "heart.text.square",
    "hourglass",
    "info.circle",
    "leaf",
    "lightbulb.min",
    "line.diagonal",
    "list.bullet.rectangle",
    "lock.circle",
    "lock.doc",
    "minus.circle",
    "moon.stars",
    "note.text",
    "paperplane",
    "pause.fill",
    "pencil",
    "person",
    "play.circle.fill",
    "play.fill",
    "plus",
    "plus.circle",
    "repeat",
    "scope",
    "sidebar.left",
    "sidebar.right",
    "slider.horizontal.3",
    "sparkle",
    "sparkles",
    "square.and.arrow.down",
    "square.and.arrow.up",
    "stop.fill",
    "stopwatch",
    "sum",
    "sun.max",
    "tag",
    "tag.badge.plus",
    "tag.slash",
    "text.bubble",
    "timer",
    "trash",
    "tray",
    "tray.and.arrow.down",
    "tray.and.arrow.up",
    "tray.full",
    "video.fill",
    "xmark",
};

// The base names of every icon file of the Adwaita theme on the search path.
std::set<QString> adwaitaIconNames()
{
    std::set<QString> names;
    for (const QString &root : QIcon::themeSearchPaths()) {
        // A search path without an Adwaita directory adds nothing. The sizes and variants of one
        // icon lie in several subdirectories and fall together into one name in the set, and
        // completeBaseName() cuts off just the last suffix, so other dots in a name survive.
        QDirIterator it(root + QStringLiteral("/Adwaita"), {QStringLiteral("*.svg"), QStringLiteral("*.png")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            names.insert(QFileInfo(it.next()).completeBaseName());
    }
    return names;
}

} // namespace

TEST(SymbolIcons, MapsExactlyTheSymbolsTheScreensUse)
{
    QStringList expected;
    for (const char *name : kScreenSymbols)
        expected << QString::fromLatin1(name);
    // The lists are compared whole, so this fails both for a screen symbol without a mapping and
    // for a mapping no screen uses. symbolNames() has to come back in this sorted order as well.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(symbolNames(), expected);
}

TEST(SymbolIcons, EverySymbolRendersOnTheOffscreenPlatform)
{
    // The theme is a process-wide setting of QIcon, so it is installed before the search paths are
    // read and before the first icon is looked up.
    installSymbolIconTheme();
    EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(kSymbolIconTheme));
    const std::set<QString> themeIcons = adwaitaIconNames();
    ASSERT_FALSE(themeIcons.empty()) << "the Adwaita icon theme (adwaita-icon-theme) is missing";

    for (const char *name : kScreenSymbols) {
        const QString symbol = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        const QString themeName = symbolThemeIconName(symbol);
        const QString resource = symbolResourcePath(symbol);
        // The two emptiness flags must differ, so exactly one source is named: both empty would
        // leave the symbol without an icon, and both filled would leave it unclear which one
        // counts.
        EXPECT_NE(themeName.isEmpty(), resource.isEmpty()) << "either a theme icon or a bundled one";
        if (!themeName.isEmpty()) {
            // The exact name is looked for among the files because a theme lookup may shorten a
            // name at its dashes until something matches. The icon would then be drawn, but as a
            // more general one than was meant.
            EXPECT_TRUE(themeIcons.count(themeName))
                << "no " << themeName.toStdString() << " in Adwaita (no fallback by name)";
        } else {
            EXPECT_TRUE(QFile::exists(resource)) << resource.toStdString();
        }

        const QIcon icon = symbolIcon(symbol);
        ASSERT_FALSE(icon.isNull());
        for (int size : {16, 32}) {
            const QPixmap pixmap = icon.pixmap(size, size);
            ASSERT_FALSE(pixmap.isNull()) << size;
            // QIcon may return a smaller pixmap than requested when it has no larger one, so the
            // size is checked as well as the content.
            EXPECT_EQ(pixmap.size(), QSize(size, size));
            EXPECT_TRUE(hasVisiblePixel(pixmap.toImage())) << size;
        }
        // At a ratio of 2 the 24-pixel symbol is 48 device pixels wide, and
        // deviceIndependentSize() divides that back to 24.
        const QPixmap tinted = symbolPixmap(symbol, 24, AppTheme::violet(), 2.0);
        ASSERT_FALSE(tinted.isNull());
        EXPECT_EQ(tinted.deviceIndependentSize(), QSizeF(24, 24));
        EXPECT_TRUE(hasVisiblePixel(tinted.toImage()));
    }
}

TEST(SymbolIcons, TintingKeepsTheGlyphAndTakesTheColour)
{
    const QImage image = symbolPixmap(QStringLiteral("play.fill"), 32, AppTheme::blue()).toImage();
    ASSERT_EQ(image.size(), QSize(32, 32));
    // Inside the triangle: the colour, opaque; outside: transparent.
    EXPECT_EQ(image.pixel(10, 16), AppTheme::blue().rgba());
    // The upper right corner lies beyond the triangle, which points to the right. A tint that
    // filled the whole square instead of the glyph would colour it.
    EXPECT_EQ(qAlpha(image.pixel(30, 2)), 0);
}

TEST(SymbolIcons, FilledCircleSymbolsKnockTheirGlyphOut)
{
    // The glyph of a ".circle.fill" symbol is a hole in the disc, so a tint leaves it clear.
    const QImage image = symbolPixmap(QStringLiteral("play.circle.fill"), 32, AppTheme::blue()).toImage();
    // Near the top edge, above the glyph, the disc is solid. The centre of the picture, checked
    // next, falls inside the triangle.
    EXPECT_EQ(qAlpha(image.pixel(16, 3)), 255) << "the disc";
    EXPECT_EQ(qAlpha(image.pixel(16, 16)), 0) << "the play triangle";
}

// The colour of the glyph's fully covered pixels, or an invalid colour when there are none or
// they differ.
QColor glyphColor(const QPixmap &pixmap)
{
    // ARGB32 holds colours without the alpha multiplied in, whatever format the pixmap had, so the
    // values can be compared directly with a QColor. The tint has to be opaque: under a
    // translucent one no pixel would reach alpha 255 and the result would be invalid.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    std::set<QRgb> opaque;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 255)
                opaque.insert(image.pixel(x, y));
        }
    }
    return opaque.size() == 1 ? QColor::fromRgba(*opaque.begin()) : QColor();
}

TEST(SymbolIcons, TintedPixmapsAreMadeOnceForEachSymbolSizeColourAndRatio)
{
    struct Request
    {
        const char *what;
        const char *symbol;
        int size;
        QColor color;
        qreal ratio;
    };
    const Request base{"base", "play.fill", 32, AppTheme::blue(), 1.0};
    // Each request after the first differs from `base` in a single property, so a cache key that
    // leaves out one of them gives itself away in the row named after it.
    const Request requests[] = {
        base,
        {"another colour", "play.fill", 32, AppTheme::violet(), 1.0},
        {"another size", "play.fill", 16, AppTheme::blue(), 1.0},
        {"another ratio", "play.fill", 32, AppTheme::blue(), 2.0},
        {"another symbol", "stop.fill", 32, AppTheme::blue(), 1.0},
    };
    const auto pixmapOf = [](const Request &r) {
        return symbolPixmap(QString::fromLatin1(r.symbol), r.size, r.color, r.ratio);
    };
    // Kept for the whole loop, so the later requests are compared with a pixmap that is still
    // alive. Copies of a QPixmap share their data and with it their cacheKey().
    const QPixmap first = pixmapOf(base);
    const QImage baseImage = first.toImage();
    for (const Request &request : requests) {
        SCOPED_TRACE(request.what);
        const QPixmap pixmap = pixmapOf(request);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.deviceIndependentSize(), QSizeF(request.size, request.size));
        EXPECT_EQ(pixmap.devicePixelRatio(), request.ratio);
        EXPECT_EQ(glyphColor(pixmap).rgba(), request.color.rgba());
        // The same request gives the same pixmap, not a copy made again; any other one its own.
        EXPECT_EQ(pixmapOf(request).cacheKey(), pixmap.cacheKey());
        // `what` is compared as a pointer: the first row is a copy of `base` and carries the same
        // one. The pixmap must be the shared one in that row and a different one in the rows after
        // it.
        EXPECT_EQ(pixmap.cacheKey() == first.cacheKey(), request.what == base.what);
    }
    // Index 4 is the `stop.fill` row, so the order of the table matters here. It has the size,
    // colour and ratio of `base`, which leaves the glyph as the one thing that can make the
    // pictures differ.
    EXPECT_NE(pixmapOf(requests[4]).toImage(), baseImage) << "another symbol draws another glyph";
    EXPECT_EQ(symbolIcon(QStringLiteral("stop.fill")).cacheKey(), symbolIcon(QStringLiteral("stop.fill")).cacheKey());
}

TEST(SymbolIcons, DrawingOnAPixmapLeavesTheSharedOneAlone)
{
    // A copy of a QPixmap shares its data until it is painted on, when the copy detaches. The red
    // therefore has to stay in this one while the next request still gets a blue glyph.
    QPixmap pixmap = symbolPixmap(QStringLiteral("play.fill"), 32, AppTheme::blue());
    {
        // The inner block ends the painter before the symbol is asked for again.
        QPainter painter(&pixmap);
        painter.fillRect(pixmap.rect(), Qt::red);
    }
    EXPECT_EQ(glyphColor(symbolPixmap(QStringLiteral("play.fill"), 32, AppTheme::blue())).rgba(),
              AppTheme::blue().rgba());
}

TEST(SymbolIcons, UnknownNamesGiveNoIcon)
{
    EXPECT_TRUE(symbolIcon(QStringLiteral("no.such.symbol")).isNull());
    // An empty name is treated like an unknown one and gives a null icon, with no placeholder
    // drawn in its stead.
    EXPECT_TRUE(symbolIcon(QString()).isNull());
    EXPECT_TRUE(symbolPixmap(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
    EXPECT_TRUE(symbolThemeIconName(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(symbolResourcePath(QStringLiteral("no.such.symbol")).isEmpty());
}

// A link's text keeps a pixel of air inside the 2-pixel focus ring drawn along its edge, in both
// sizes and with a Latin capital at the start and descending Japanese at the end: the ring ran
// into the text where the padding left it flush.
TEST(ButtonLooks, ALinkKeepsItsTextClearOfTheFocusRing)
{
    for (const ControlSize size : {ControlSize::regular, ControlSize::small}) {
        QPushButton link(QStringLiteral("Calendarを表示"));
        styleButton(&link, ButtonLook::link, size);
        link.setFont(AppFonts::font(TextStyle::caption));
        // The size hint depends on the look's padding and on the font, so the button is resized
        // after both have been set.
        link.resize(link.sizeHint());
        const QImage picture = link.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        // The corner pixel stands for the background. The link is not shown and so has no focus,
        // which means no ring is drawn and whatever differs from this colour is taken for text.
        const QColor background = picture.pixelColor(0, 0);
        constexpr int kBand = 3; // the ring and a pixel of air
        // Grows into the box around all pixels that differ from the background, faint smoothed
        // edges included. It starts as a null rectangle, which adds nothing to the union, and
        // stays empty when no text is drawn.
        QRect ink;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixelColor(x, y) != background)
                    ink |= QRect(x, y, 1, 1);
        ASSERT_FALSE(ink.isEmpty()) << "the link draws no text";
        // kBand counts widget pixels, while the picture is in device pixels, so the band is scaled
        // before it is taken off each side. At a ratio of 1 a 100×20 picture leaves x 3 to 96 and
        // y 3 to 16 for the text.
        const double ratio = picture.devicePixelRatio();
        const QRect inside = QRect(QPoint(), picture.size())
                                 .adjusted(kBand * ratio, kBand * ratio, -kBand * ratio, -kBand * ratio);
        EXPECT_TRUE(inside.contains(ink))
            << "ink at x " << ink.left() << "–" << ink.right() << ", y " << ink.top() << "–" << ink.bottom() << " of a "
            << picture.width() << "×" << picture.height() << " link";
    }
}
