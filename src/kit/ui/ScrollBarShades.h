#pragma once

#include <QColor>
#include <QPalette>

// The shades of a scroll bar's handle, worked out from a palette so that the handle reads against
// the track Fusion paints under it: at least 3:1, the contrast a control needs to be seen, and
// darker again under the pointer and while dragged.
namespace ScrollBarShades {

// The contrast ratio of two opaque colours (1 to 21), from their relative luminances.
double contrastRatio(const QColor &a, const QColor &b);

// The darkest shade of the track Fusion paints for `palette` (its groove shades the button colour
// by 3 to 7 per cent across the bar).
QColor darkestTrack(const QPalette &palette);

// The handle at rest (the palette's `Mid`, darkened as far as 3:1 against the track needs), under
// the pointer (`Dark`, or darker than the rest shade) and while dragged (`Shadow`, or darker than
// the pointer's shade).
QColor rest(const QPalette &palette);
QColor hovered(const QPalette &palette);
QColor dragged(const QPalette &palette);

} // namespace ScrollBarShades
