#pragma once

#include "kit/ThemeTokens.h"
#include "model/StoredEnums.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>

class QApplication;

// The application's small design system: the named theme colours, the colour of each
// task status, the light palette that the application pins, and the fonts that stand in for the
// platform's text styles. `SoftPanel` and `StatusPill` are in their own files.
//
// Sizes here are logical pixels: the design's points map one to one onto Qt's
// device-independent pixels, so a 13-point font is a 13-pixel font and a 60-point row is 60 pixels.

// `AppTheme`: the theme colours, created once on first use and shared afterwards.
namespace AppTheme {

// The three white backgrounds stay white in every desktop appearance.
const QColor &background();
const QColor &panel();
const QColor &subtlePanel();
const QColor &border();   // black at opacity 0.09
const QColor &hairline(); // black at opacity 0.06
// The text colours, fixed because the application pins a light palette: primary text is black at
// opacity 0.85, secondary text black at opacity 0.50.
const QColor &primaryText();
const QColor &secondaryText();
const QColor &blue();   // sRGB 0.11 0.52 0.98
const QColor &green();  // sRGB 0.11 0.70 0.52
const QColor &amber();  // sRGB 0.95 0.61 0.04
const QColor &red();    // sRGB 0.88 0.26 0.25
const QColor &teal();   // sRGB 0.10 0.63 0.58
const QColor &violet(); // sRGB 0.56 0.43 0.86

// The colour of a token.
const QColor &color(ThemeColor token);

// `AppTheme.statusColor(_:)`: the colour of a task status ("planned" is sRGB 0.58 0.63 0.68,
// "closedToday" is exactly `secondaryText`).
const QColor &statusColor(TaskStatus status);

// A token's colour as style-sheet text ("#AARRGGBB"), for widgets styled with style sheets.
QString styleSheetColor(ThemeColor token);
// Any colour as style-sheet text, and a colour with another opacity, for the kit's style sheets.
QString styleSheetColor(const QColor &color);
QColor withAlpha(QColor color, float alpha);
// `top` as it shows laid over the opaque colour `under`, as one opaque colour. Long translucent
// lines cost Qt's raster engine a round trip through its thread pool per line; drawing them in the
// opaque colour they show as gives the same pixels without it.
QColor over(const QColor &top, const QColor &under);

} // namespace AppTheme

// The light palette of the application: a light grey window, white content backgrounds, the text
// colours above, a blue selection (#0063E1) and blue links (#0068DA).
QPalette lightPalette();

// Pins the Fusion style (with `FocusStyle`'s focus mark and `AppStyle`'s scroll bar handle) and
// `lightPalette()` for the whole application, whatever the desktop's theme: per-class palettes
// that a platform theme hands out (dark menus, dark item views …) are dropped, and when the
// desktop's theme changes while the application runs the light palette is applied again. Call
// once, after constructing the QApplication.
void applyLightPalette(QApplication &app);

// Text styles and fonts.
namespace AppFonts {

// The application font when installed (Debian `fonts-noto-cjk`). Its Latin digits are tabular
// (all ten have the same advance), so it also serves the clocks and minute columns that the
// screens draw with monospaced digits.
inline constexpr const char *kFamily = "Noto Sans CJK JP";
// The body size, which is also the application font's size.
inline constexpr int kBodyPixelSize = 13;

// Makes `kFamily` at `kBodyPixelSize` the application font when it is installed; returns whether
// it was.
bool applyApplicationFont(QApplication &app);

// The fixed size (in pixels) and weight of each text style:
// largeTitle 26, title 22, title2 17, title3 15, headline 13 semibold, subheadline 11, body 13,
// callout 12, footnote 10, caption 10, caption2 10 (medium).
int pixelSize(TextStyle style);
QFont::Weight weight(TextStyle style);

// The application font in a text style, at the style's own weight or at a given one
// ("the caption font at semibold weight").
QFont font(TextStyle style);
QFont font(TextStyle style, QFont::Weight weight);

// The application font at a size given in points ("system font 14 semibold").
QFont systemFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// `base` when its digits are tabular; otherwise the same size and weight in the first installed
// font whose digits are ("Noto Sans Mono CJK JP", "DejaVu Sans Mono", the system's fixed font).
// Qt 6.4 has no API for the OpenType `tnum` feature, so the choice is by font.
QFont monospacedDigits(const QFont &base);

// Whether the ten digits of `font` all have the same advance.
bool hasTabularDigits(const QFont &font);

// Loads the fonts the screens use most, most used first, for as long as `wanted` says so: the
// match through fontconfig and the faces FreeType opens are much of what building the window
// costs, and Qt keeps what was loaded. Meant for a wait that would otherwise be idle.
void loadCommonFonts(const std::function<bool()> &wanted);

} // namespace AppFonts

// Everything at once: the light palette, the Fusion style, the application font, and scroll areas
// that keep the focused control in view (`keepFocusedWidgetsInView`).
void applyDesignSystem(QApplication &app);
