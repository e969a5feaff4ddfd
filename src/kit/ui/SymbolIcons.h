#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

// The one place that turns symbol names ("timer", "checklist", "paperplane", "play.fill" …) into
// icons, so every screen asks for an icon by the same name.
//
// Most names map to an icon of the freedesktop icon theme Adwaita (Debian `adwaita-icon-theme`),
// by its explicit freedesktop name (mostly the monochrome "-symbolic" icons); the application pins
// that theme, as it pins its light palette, so the glyphs are dark on the light backgrounds under
// every desktop and on the offscreen platform. Names that Adwaita has no fitting icon for
// (charts, tags, trays, sparkles, timers, circled glyphs, calendar badges …) use small SVGs in the
// same monochrome style, bundled under kit/ui/icons as the resource ":/symbols/<name>.svg".

// The icon of a symbol name; a null icon for a name that is not mapped. On the GUI thread each
// name's icon is made once and shared (as are the pixmaps below, per size, colour and ratio).
QIcon symbolIcon(const QString &symbolName);

// The symbol drawn in one colour (as screens tint symbols: "the symbol … in
// `AppTheme.violet`"), `size` logical pixels square at the given device pixel ratio. A null pixmap
// for a name that is not mapped.
QPixmap symbolPixmap(const QString &symbolName, int size, const QColor &color, qreal devicePixelRatio = 1.0);

// Every mapped symbol name, sorted.
QStringList symbolNames();

// The freedesktop icon name a symbol maps to, or an empty text for a bundled symbol (and for a
// name that is not mapped).
QString symbolThemeIconName(const QString &symbolName);

// The resource path of a bundled symbol (":/symbols/<name>.svg"), or an empty text.
QString symbolResourcePath(const QString &symbolName);

// The icon theme that the symbols come from.
inline constexpr const char *kSymbolIconTheme = "Adwaita";

// Makes the bundled symbols available and pins the Adwaita theme, adding the XDG data folders'
// "icons" folders to the theme search path (the offscreen platform searches none of them).
// Idempotent; `symbolIcon` calls it on first use.
void installSymbolIconTheme();
