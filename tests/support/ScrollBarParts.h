#pragma once

#include <QPoint>
#include <QRect>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

// Where a scroll bar's style puts its handle, and a point of its track as far from the handle as
// the track goes (on its middle line), both in the bar's coordinates.
struct ScrollBarParts
{
    QRect handle;
    QPoint farTrack;
};

inline ScrollBarParts scrollBarParts(const QScrollBar &bar)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    const bool horizontal = bar.orientation() == Qt::Horizontal;
    if (horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    const QRect groove = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
    // The end of the track beyond the handle's farther side.
    const bool handleNearStart = horizontal ? handle.center().x() < groove.center().x()
                                            : handle.center().y() < groove.center().y();
    const QPoint far = horizontal
        ? QPoint(handleNearStart ? groove.right() - 3 : groove.left() + 3, groove.center().y())
        : QPoint(groove.center().x(), handleNearStart ? groove.bottom() - 3 : groove.top() + 3);
    return {handle, far};
}
