/*
 * Reads and rewrites the focus chain, the ring in which Qt links a window's widgets. The walks
 * follow that ring until they come round again and pick out stops by their Tab focus policy;
 * hidden and disabled widgets count too. The functions that move stops first compare the present
 * order with the wanted one and relink with setTabOrder() only on a difference.
 */
#include "TabStops.h"

#include <QWidget>

#include <utility>

void keepLastInTabOrder(QWidget *window, const QList<QWidget *> &last)
{
    QList<QWidget *> order;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && window->isAncestorOf(w))
            order << w;
    }
    if (order.size() >= last.size() && order.mid(order.size() - last.size()) == last)
        return;
    for (QWidget *w : last)
        order.removeOne(w);
    // With the order A, B, C, D and last = B, D, the tail C, D differs, so the order becomes A, C,
    // B, D.
    order << last;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void placeTabStopsAfter(QWidget *anchor, QWidget *container)
{
    QWidget *window = container->window();
    QList<QWidget *> inside;
    QList<QWidget *> afterAnchor; // the stops that follow the anchor now, as many as are inside
    bool pastAnchor = false;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // The anchor is tested before the filter, so it marks the place even if it is no Tab stop
        // itself.
        if (w == anchor) {
            pastAnchor = true;
            continue;
        }
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !window->isAncestorOf(w))
            continue;
        if (container->isAncestorOf(w))
            inside << w;
        if (pastAnchor)
            afterAnchor << w;
    }
    if (inside.isEmpty() || afterAnchor.mid(0, inside.size()) == inside)
        return;
    QWidget *previous = anchor;
    // Each stop is linked after the one before it; putting each right after the anchor would
    // reverse them.
    for (QWidget *w : std::as_const(inside)) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

QWidget *tabStopBefore(QWidget *widget)
{
    QWidget *window = widget->window();
    // The walk skips the window but goes on past it, so from the first stop it wraps round to the
    // last one.
    for (QWidget *w = widget->previousInFocusChain(); w && w != widget; w = w->previousInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w != window && window->isAncestorOf(w)
            && !widget->isAncestorOf(w))
            return w;
    }
    return nullptr;
}

QList<QWidget *> tabStopsWithin(const QList<QWidget *> &containers)
{
    if (containers.isEmpty())
        return {};
    QWidget *window = containers.front()->window();
    QList<QList<QWidget *>> inside(containers.size());
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        for (qsizetype i = 0; i < containers.size(); ++i) {
            if (containers[i]->isAncestorOf(w)) {
                inside[i] << w;
                // A stop inside nested containers counts once, for the first one listed.
                break;
            }
        }
    }
    QList<QWidget *> stops;
    for (const QList<QWidget *> &part : std::as_const(inside))
        stops << part;
    return stops;
}

void placeTabStopsAfter(QWidget *anchor, const QList<QWidget *> &stops)
{
    if (!anchor || stops.isEmpty())
        return;
    // Already in place: each stop the next Tab stop after the one before it.
    bool inPlace = true;
    QWidget *previous = anchor;
    for (QWidget *stop : stops) {
        QWidget *next = previous->nextInFocusChain();
        // Reaching the anchor again ends the lap, so the search stops even if the chain does not
        // hold the stop.
        while (next && next != stop && next != anchor && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        if (next != stop) {
            inPlace = false;
            break;
        }
        previous = stop;
    }
    if (inPlace)
        return;
    previous = anchor;
    for (QWidget *stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}
