/*
 * Passes the size needs of the held widget on as the area's own, so that a layout can size the
 * area by its content or, in scrolling mode, leave the height out of account. setScrollsItself
 * picks the mode that all the size methods read. Content has to come in through holdWidget, which
 * also installs the filter that reports its later changes.
 */
#include "PlanningColumnArea.h"

#include <QEvent>
#include <QScrollBar>

PlanningColumnArea::PlanningColumnArea(bool keepsContentWidth, QWidget *parent)
    : QScrollArea(parent)
    , m_keepsContentWidth(keepsContentWidth)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Its content takes the focus itself; the area is no Tab stop of its own.
    setFocusPolicy(Qt::NoFocus);
    setScrollsItself(false);
}

void PlanningColumnArea::setScrollsItself(bool scrolls)
{
    m_scrolls = scrolls;
    setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Ignored lets the layout give the area whatever height there is, despite the height hint of
    // 0.
    setSizePolicy(QSizePolicy::Preferred, scrolls ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    updateGeometry();
}

QSize PlanningColumnArea::sizeHint() const
{
    if (!widget())
        return QScrollArea::sizeHint();
    const QSize content = widget()->sizeHint();
    // The bar's width is added so that a bar that shows up does not cut into the content's
    // preferred width.
    return {content.width() + barWidth(), m_scrolls ? 0 : content.height()};
}

QSize PlanningColumnArea::minimumSizeHint() const
{
    if (!widget())
        return QScrollArea::minimumSizeHint();
    const QSize content = widget()->minimumSizeHint();
    return {m_keepsContentWidth ? content.width() + barWidth() : QScrollArea::minimumSizeHint().width(),
            m_scrolls ? verticalScrollBar()->minimumSizeHint().height() : content.height()};
}

bool PlanningColumnArea::hasHeightForWidth() const
{
    // Scrolling, the height comes from the sheet and must not follow the width.
    return !m_scrolls && widget() && widget()->hasHeightForWidth();
}

int PlanningColumnArea::heightForWidth(int width) const
{
    return widget() ? widget()->heightForWidth(width) : QScrollArea::heightForWidth(width);
}

void PlanningColumnArea::holdWidget(QWidget *content)
{
    setWidget(content);
    content->installEventFilter(this);
}

bool PlanningColumnArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content's layout reports its new needs to the content alone; the sheet's column,
    // which sizes the area by them, must hear of them too.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

int PlanningColumnArea::barWidth() const
{
    return m_scrolls ? verticalScrollBar()->sizeHint().width() : 0;
}
