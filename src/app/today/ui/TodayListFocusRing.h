#pragma once

#include <QFocusFrame>

// The kit's focus ring along the edges of the widget, drawn over whatever lies beneath. A focus
// frame lets clicks through and is left out of what a screen reader reads.
class TodayListFocusRing final : public QFocusFrame
{
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent *event) override;
};
