#pragma once

#include <QColor>

class QWidget;

// The lines in the border colour that divide and outline the screens' parts.

// A one-pixel line in the divider colour, across (horizontal) or along (vertical) its parent.
QWidget *makeDivider(Qt::Orientation orientation, QWidget *parent = nullptr);

// Paints the whole of a widget as a rounded box filled with `fill` and outlined with a 1-pixel line
// in the border colour on its outermost ring of pixels (the panels, rows and note blocks).
void paintOutlinedBox(QWidget *widget, const QColor &fill, qreal radius);
