/*
 * Paints the kit's focus ring in place of QFocusFrame's style-drawn one.
 */
#include "TodayListFocusRing.h"

#include "kit/ui/FocusRing.h"

#include <QPainter>

void TodayListFocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFocusRing(painter, rect());
}
