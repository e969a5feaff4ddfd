/*
 * Supplies the colours, palette, style and fonts that the widgets draw with. Colours are
 * function-local statics, reached by name or through a token, and turned into text for style
 * sheets. At start-up applyDesignSystem installs the style and palette, then the font, the icon
 * theme and the focus handling. The text styles are built on the application font as it is at the
 * moment of the call, so fonts fetched before that start-up do not carry the family it sets.
 */
#include "DesignSystem.h"

#include "AppStyle.h"
#include "ControlColors.h"
#include "FocusFollowing.h"
#include "FocusStyle.h"
#include "QtInternals.h"
#include "SymbolIcons.h"
#include "model/OncePerTurn.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

namespace AppTheme {

namespace {

// Takes fractions from 0 to 1, unlike the QColor constructor with integers, which counts from 0 to
// 255.
QColor srgb(float red, float green, float blue, float opacity = 1.0f)
{
    return QColor::fromRgbF(red, green, blue, opacity);
}

} // namespace

// Being a static inside the function, the colour is built on the first call, so static objects in
// other files can use it whatever the order of initialisation.
const QColor &background()
{
    static const QColor color(Qt::white);
    return color;
}

const QColor &panel()
{
    static const QColor color(Qt::white);
    return color;
}

const QColor &subtlePanel()
{
    static const QColor color(Qt::white);
    return color;
}

const QColor &border()
{
    static const QColor color = srgb(0, 0, 0, 0.09f);
    return color;
}

const QColor &hairline()
{
    static const QColor color = srgb(0, 0, 0, 0.06f);
    return color;
}

const QColor &primaryText()
{
    static const QColor color = srgb(0, 0, 0, 0.85f);
    return color;
}

const QColor &secondaryText()
{
    static const QColor color = srgb(0, 0, 0, 0.50f);
    return color;
}

const QColor &blue()
{
    static const QColor color = srgb(0.11f, 0.52f, 0.98f);
    return color;
}

const QColor &green()
{
    static const QColor color = srgb(0.11f, 0.70f, 0.52f);
    return color;
}

const QColor &amber()
{
    static const QColor color = srgb(0.95f, 0.61f, 0.04f);
    return color;
}

const QColor &red()
{
    static const QColor color = srgb(0.88f, 0.26f, 0.25f);
    return color;
}

const QColor &teal()
{
    static const QColor color = srgb(0.10f, 0.63f, 0.58f);
    return color;
}

const QColor &violet()
{
    static const QColor color = srgb(0.56f, 0.43f, 0.86f);
    return color;
}

namespace {

// Has no declaration in the header; other files get this colour through its token or through
// statusColor.
const QColor &plannedStatus()
{
    static const QColor color = srgb(0.58f, 0.63f, 0.68f);
    return color;
}

} // namespace

const QColor &color(ThemeColor token)
{
    switch (token) {
    case ThemeColor::background: return background();
    case ThemeColor::panel: return panel();
    case ThemeColor::subtlePanel: return subtlePanel();
    case ThemeColor::border: return border();
    case ThemeColor::hairline: return hairline();
    case ThemeColor::primaryText: return primaryText();
    case ThemeColor::secondaryText: return secondaryText();
    case ThemeColor::blue: return blue();
    case ThemeColor::green: return green();
    case ThemeColor::amber: return amber();
    case ThemeColor::red: return red();
    case ThemeColor::teal: return teal();
    case ThemeColor::violet: return violet();
    case ThemeColor::plannedStatus: return plannedStatus();
    }
    // Reached only by a value outside the enumeration, such as a bad cast. The switch has no
    // default, so a compiler that checks enum switches can point out a token added without a
    // colour.
    return primaryText();
}

const QColor &statusColor(TaskStatus status)
{
    return color(statusColorToken(status));
}

QString styleSheetColor(ThemeColor token)
{
    return styleSheetColor(color(token));
}

QString styleSheetColor(const QColor &color)
{
    // The opacity comes first, as Qt style sheets expect: primaryText, black at 0.85, becomes
    // #d9000000.
    return color.name(QColor::HexArgb);
}

// Replaces the opacity rather than scaling it: border() with 0.5 comes out at 0.5, not 0.045. The
// colour is passed by value, so the shared static stays as it was.
QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QColor over(const QColor &top, const QColor &under)
{
    // Each channel is weighted by the opacity of the top colour: hairline, black at 0.06, over
    // white gives 0 * 0.06 + 1 * 0.94 = 0.94, a very light grey. The opacity of the lower colour
    // is not read, so it has to be opaque.
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

// ---- The controls' own shades (ControlColors.h)

#define LUMENRAKE_CONTROL_COLOR(name, ...)      \
    const QColor &name()                        \
    {                                           \
        static const QColor color(__VA_ARGS__); \
        return color;                           \
    }
// The arguments go straight to the QColor constructor as integers from 0 to 255, with an optional
// fourth for opacity: 0x33 is 51, and 51 / 255 is 0.20.
LUMENRAKE_CONTROL_COLOR(onAccent, 0xFF, 0xFF, 0xFF)
LUMENRAKE_CONTROL_COLOR(controlBorder, 0, 0, 0, 0x33)
LUMENRAKE_CONTROL_COLOR(controlPressed, 0xE8, 0xE8, 0xE8)
LUMENRAKE_CONTROL_COLOR(accentPressed, 0x15, 0x65, 0xC0)
LUMENRAKE_CONTROL_COLOR(disabledText, 0, 0, 0, 0x40)
LUMENRAKE_CONTROL_COLOR(disabledFill, 0, 0, 0, 0x33)
LUMENRAKE_CONTROL_COLOR(link, 0x00, 0x68, 0xDA)
LUMENRAKE_CONTROL_COLOR(textSelection, 0xB3, 0xD7, 0xFF)
LUMENRAKE_CONTROL_COLOR(disabledFieldFill, 0xF6, 0xF6, 0xF6)
LUMENRAKE_CONTROL_COLOR(segmentBorder, 0, 0, 0, 0x1F)
LUMENRAKE_CONTROL_COLOR(toastFill, 0xFF, 0xFF, 0xFF, 235)
LUMENRAKE_CONTROL_COLOR(cardShadow, 0, 0, 0, 26)
LUMENRAKE_CONTROL_COLOR(switchTrackOff, 0, 0, 0, 40)
LUMENRAKE_CONTROL_COLOR(focusRing, 0x00, 0x28, 0x6E)
#undef LUMENRAKE_CONTROL_COLOR

} // namespace AppTheme

QPalette lightPalette()
{
    const QColor window(0xEC, 0xEC, 0xEC);                        // light grey behind the panels
    const QColor base(Qt::white);                                 // text fields, lists and other content
    const QColor alternateBase(0xF4, 0xF5, 0xF5);                 // every other row of a striped list
    const QColor text = AppTheme::primaryText();                  // black at 0.85
    const QColor disabledText = QColor::fromRgbF(0, 0, 0, 0.25f); // black at 0.25
    const QColor placeholder = QColor::fromRgbF(0, 0, 0, 0.25f);  // black at 0.25
    const QColor highlight(0x00, 0x63, 0xE1);                     // the selection's blue
    const QColor link(0x00, 0x68, 0xDA);                          // the links' blue, a shade lighter

    // Start from the palette Qt derives from a white button on the light window colour (bevel
    // shades included), then set every role in every group, so no role is left to the platform.
    QPalette palette(QColor(Qt::white), window);
    // Writes one colour into all three groups, so exceptions for a single group must come after
    // these calls or they are overwritten.
    const auto set = [&palette](QPalette::ColorRole role, const QColor &color) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, color);
    };
    set(QPalette::Window, window);
    set(QPalette::WindowText, text);
    set(QPalette::Base, base);
    set(QPalette::AlternateBase, alternateBase);
    set(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xFF));
    set(QPalette::ToolTipText, text);
    set(QPalette::PlaceholderText, placeholder);
    set(QPalette::Text, text);
    set(QPalette::Button, QColor(Qt::white));
    set(QPalette::ButtonText, text);
    set(QPalette::BrightText, QColor(Qt::white));
    set(QPalette::Light, QColor(Qt::white));
    set(QPalette::Midlight, QColor(0xF5, 0xF5, 0xF5));
    set(QPalette::Mid, QColor(0xB8, 0xB8, 0xB8));
    set(QPalette::Dark, QColor(0x9E, 0x9E, 0x9E));
    set(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    set(QPalette::Highlight, highlight);
    set(QPalette::HighlightedText, QColor(Qt::white));
    set(QPalette::Link, link);
    set(QPalette::LinkVisited, link);
    // Disabled text is the first of those exceptions: it drops from 0.85 to 0.25 black.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    // Outside the active window the selection turns light grey, and its text turns dark with it,
    // since the white used on the blue would hardly show there.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xDC, 0xDC, 0xDC));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xDC, 0xDC, 0xDC));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return palette;
}

namespace {

void pinLightPalette()
{
    // Setting the application palette without a class name also drops the per-class palettes
    // that a platform theme hands out.
    const QPalette palette = lightPalette();
    QApplication::setPalette(palette);
    // Tooltips keep a palette of their own, which the application palette does not replace.
    QToolTip::setPalette(palette);
}

// Applies the light palette again after the desktop's theme changed under the running
// application (Qt then reloads the platform's palettes).
class PalettePin : public QObject
{
public:
    using QObject::QObject;

protected:
    // Only watches: the base class returns false, so the event still reaches the widget it was
    // meant for.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ThemeChange)
            m_pinTurn.schedule();
        return QObject::eventFilter(watched, event);
    }

private:
    // Each widget gets its own theme change event: the palette is pinned once, on the next turn.
    OncePerTurn m_pinTurn{this, pinLightPalette};
};

} // namespace

void applyLightPalette(QApplication &app)
{
    // Without Fusion the factory returns null; the current style then stays, and the palette is
    // pinned all the same.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        auto *focusStyle = new FocusStyle(fusion);
        // The styles are nested, Fusion innermost and AppStyle outermost. The application takes
        // ownership of the style it is given.
        QApplication::setStyle(new AppStyle(focusStyle));
        // The ring of a check box, a radio button or an item view comes only through what Fusion
        // asks of its proxy.
        QtInternals::drawsFocusRectanglesThrough(fusion, focusStyle);
    }
    pinLightPalette();

    // A repeated call finds the pin and installs no second filter. The pin is a child of the
    // application, so the QPointer turns null when that is destroyed, and a later QApplication in
    // the same process gets a new one.
    static QPointer<PalettePin> pin;
    if (!pin) {
        pin = new PalettePin(&app);
        app.installEventFilter(pin);
    }
}

namespace AppFonts {

namespace {

// Asks the font database because a QFont accepts any family name and silently falls back to
// another font when it is missing.
bool familyInstalled(const QString &family)
{
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

} // namespace

bool applyApplicationFont(QApplication &)
{
    const QString family = QString::fromLatin1(kFamily);
    // When the family is missing the application font is left alone, and the text styles then
    // build on whatever font the platform set.
    if (!familyInstalled(family))
        return false;
    QFont font(family);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kBodyPixelSize);
    QApplication::setFont(font);
    return true;
}

// Several styles share a size and differ by weight alone: headline and body are both 13, but
// weight() makes the headline semibold.
int pixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline: return 13;
    case TextStyle::subheadline: return 11;
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::footnote: return 10;
    case TextStyle::caption: return 10;
    case TextStyle::caption2: return 10;
    }
    return kBodyPixelSize;
}

QFont::Weight weight(TextStyle style)
{
    switch (style) {
    case TextStyle::headline: return QFont::DemiBold;
    case TextStyle::caption2: return QFont::Medium;
    default: return QFont::Normal;
    }
}

QFont font(TextStyle style)
{
    // Both overloads end in systemFont, so a change there reaches every text style.
    return font(style, weight(style));
}

QFont font(TextStyle style, QFont::Weight fontWeight)
{
    return systemFont(pixelSize(style), fontWeight);
}

QFont systemFont(int size, QFont::Weight fontWeight)
{
    QFont result = QGuiApplication::font();
    // QFont refuses a pixel size of zero or less, so such a request gets the body size of 13.
    result.setPixelSize(size > 0 ? size : kBodyPixelSize);
    result.setWeight(fontWeight);
    return result;
}

bool hasTabularDigits(const QFont &font)
{
    // Measured once per family, weight and style; the answer does not depend on the size.
    static QHash<QString, bool> known;
    // QFontInfo describes the font actually matched, not the one requested, so requests that fall
    // back to the same font share one entry. A key reads like Noto Sans CJK JP/400/0.
    const QFontInfo info(font);
    const QString key = info.family() + u'/' + QString::number(info.weight()) + u'/'
        + QString::number(int(info.style()));
    if (const auto it = known.constFind(key); it != known.cend())
        return *it;
    QFont probe = font;
    // At a large size a difference between digits stands out, where rounded advances at a small
    // size could hide it.
    probe.setPixelSize(64);
    const QFontMetricsF metrics(probe);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    // A zero with no width means nothing could be measured, which counts as not tabular. The loop
    // stops at the first digit that differs from it by 0.01 pixel or more.
    bool tabular = zero > 0;
    for (char digit = '1'; digit <= '9' && tabular; ++digit)
        tabular = qAbs(metrics.horizontalAdvance(QLatin1Char(digit)) - zero) < 0.01;
    known.insert(key, tabular);
    return tabular;
}

QFont monospacedDigits(const QFont &base)
{
    if (hasTabularDigits(base))
        return base;
    QStringList candidates{QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("DejaVu Sans Mono")};
    candidates << QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (const QString &family : std::as_const(candidates)) {
        // This check has to come before measuring: for a missing family Qt would measure a
        // substitute, and the candidate could pass on the digits of another font.
        if (!familyInstalled(family))
            continue;
        QFont candidate = base;
        // Replaces the whole family list but keeps the size, weight and style of the base.
        candidate.setFamilies({family});
        if (hasTabularDigits(candidate))
            return candidate;
    }
    // With no suitable font the base is returned unchanged, so callers always get a usable font,
    // though its digits may differ in width.
    return base;
}

void loadCommonFonts(const std::function<bool()> &wanted)
{
    // The rows, the header and the sidebar first; the titles last.
    static const std::pair<int, QFont::Weight> fonts[] = {
        {kBodyPixelSize, QFont::Normal},
        {10, QFont::Normal},
        {14, QFont::DemiBold},
        {15, QFont::Bold},
        {10, QFont::DemiBold},
        {10, QFont::Medium},
        {13, QFont::DemiBold},
        {12, QFont::Normal},
        {11, QFont::Normal},
        {17, QFont::DemiBold},
        {22, QFont::Bold},
        {26, QFont::Bold},
    };
    // Digits and Japanese, so that the fallback font for the text is loaded too.
    const QString sample = QStringLiteral("今日の予定 0123456789");
    for (const auto &[size, fontWeight] : fonts) {
        // Asked before each font, so a refusal takes effect once the font in progress is done. The
        // function must not be empty, since calling an empty std::function throws.
        if (!wanted())
            return;
        // Goes through the same functions as the screens, so the same fonts are matched, and the
        // answers of hasTabularDigits are stored along the way.
        const QFont font = monospacedDigits(systemFont(size, fontWeight));
        // The width is thrown away; measuring the text is what makes Qt open the font files.
        QFontMetricsF(font).horizontalAdvance(sample);
    }
}

} // namespace AppFonts

// Call it before building widgets, since a font handed to a widget earlier is a copy with the old
// family. A missing application font is no error here: the result of applyApplicationFont is
// ignored and the remaining steps still run.
void applyDesignSystem(QApplication &app)
{
    applyLightPalette(app);
    AppFonts::applyApplicationFont(app);
    installSymbolIconTheme();
    keepFocusedWidgetsInView(app);
}
