#pragma once

#include <QString>

class QPainter;
class QRect;

// The one keyboard focus mark, for what draws its own: a widget that paints itself and a control
// drawn by a style sheet. Fusion's controls get the same mark from `FocusStyle`.

// The keyboard focus mark of a widget that paints itself: a 2-pixel line in the focus colour just
// inside `rect`, rounded by `radius`.
void paintFocusRing(QPainter &painter, const QRect &rect, qreal radius = 4);

// The same mark as a style-sheet rule, for a control drawn by a style sheet: a 2-pixel edge in the
// focus colour on `selectors` ("QPushButton:focus"), with `padding` (style-sheet text, "1px 7px")
// taking the extra width so that the content stays put, and without the style's own focus
// rectangle, which would draw a second ring inside.
QString focusBorderRule(const QString &selectors, const QString &padding);
