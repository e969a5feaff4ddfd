/*
 * Paints scroll bars in two passes: the base style draws everything but the handle, then a rounded
 * handle goes on top in a shade picked from the bar's state. Other controls, and bars drawn
 * without a handle, go to the base style unchanged.
 */
#include "AppStyle.h"

#include "kit/ui/ScrollBarShades.h"

#include <QPainter>
#include <QStyleOption>

AppStyle::AppStyle(QStyle *base)
    : QProxyStyle(base)
{
}

QColor AppStyle::scrollHandleColor(const QStyleOptionComplex &option)
{
    // The state flags describe the whole bar, so they count only while the handle is the active
    // part: pressing an arrow leaves the handle at rest.
    const bool onHandle = option.activeSubControls & SC_ScrollBarSlider;
    // Tested before hover, since a dragged handle usually has the pointer over it too.
    if (onHandle && option.state & State_Sunken)
        return ScrollBarShades::dragged(option.palette);
    if (onHandle && option.state & State_MouseOver)
        return ScrollBarShades::hovered(option.palette);
    return ScrollBarShades::rest(option.palette);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarSlider)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The track and the arrows as Fusion draws them, the handle over the track.
    QStyleOptionSlider track(*bar);
    // Cleared on a copy, because the caller's option is const and still describes the handle
    // below.
    track.subControls &= ~SC_ScrollBarSlider;
    QProxyStyle::drawComplexControl(control, &track, painter, widget);

    const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
    if (handle.isEmpty())
        return;
    // Inset across the bar, so that the track shows on both sides of the handle.
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // A vertical handle 14 wide gives 14 / 5 = 2, so the shape is 10 wide with radius 5; under 5
    // wide, the inset stays 1.
    const int inset = std::max(1, (horizontal ? handle.height() : handle.width()) / 5);
    const QRectF shape = QRectF(handle).adjusted(horizontal ? 1 : inset, horizontal ? inset : 1,
                                                 horizontal ? -1 : -inset, horizontal ? -inset : -1);
    const qreal radius = std::min(shape.width(), shape.height()) / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(scrollHandleColor(*bar));
    painter->drawRoundedRect(shape, radius, radius);
    painter->restore();
}
