#pragma once

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>
#include <QScrollBar>
#include <QStringList>
#include <QWidget>

// What of a widget the user can see inside a window whose scroll areas nest: each ancestor clips
// what lies outside it, as a scroll area's viewport clips its content, so a widget placed in view
// of an inner scroll area may still lie below the view of the outer one.

// The part of `widget` that its ancestors up to `top` leave in view, in `top`'s coordinates.
inline QRect partInView(const QWidget *widget, const QWidget *top)
{
    QRect shown(widget->mapTo(top, QPoint()), widget->size());
    for (const QWidget *around = widget->parentWidget(); around && around != top; around = around->parentWidget())
        shown &= QRect(around->mapTo(top, QPoint()), around->size());
    return shown & top->rect();
}

inline bool wholeInView(const QWidget *widget, const QWidget *top)
{
    return widget->isVisibleTo(top) && partInView(widget, top) == QRect(widget->mapTo(top, QPoint()), widget->size());
}

// The scroll area a scroll bar belongs to (its bars sit in a container of the area's own).
inline const QAbstractScrollArea *owningScrollArea(const QWidget *widget)
{
    for (const QWidget *around = widget->parentWidget(); around; around = around->parentWidget()) {
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(around))
            return area;
    }
    return nullptr;
}

// Every shown vertical scroll bar of `top` that is cut off by what holds it (an end out of view)
// or that scrolls inside a scroll area showing a bar of its own (two bars for one column).
inline QStringList cutOrNestedScrollBars(const QWidget *top)
{
    QStringList problems;
    for (const QScrollBar *bar : top->findChildren<QScrollBar *>()) {
        if (bar->orientation() != Qt::Vertical || !bar->isVisibleTo(top))
            continue;
        const QAbstractScrollArea *area = owningScrollArea(bar);
        const QString name = area ? area->objectName() : QStringLiteral("a scroll area");
        if (!wholeInView(bar, top)) {
            const QRect shown = partInView(bar, top);
            problems << QStringLiteral("the bar of %1 is %2 px high, %3 px of it in view")
                            .arg(name)
                            .arg(bar->height())
                            .arg(shown.isValid() ? shown.height() : 0);
        }
        for (const QAbstractScrollArea *outer = area ? owningScrollArea(area) : nullptr; outer;
             outer = owningScrollArea(outer)) {
            if (outer->verticalScrollBar()->isVisibleTo(top))
                problems << QStringLiteral("the bar of %1 stands inside %2, which shows a bar too")
                                .arg(name, outer->objectName());
        }
    }
    return problems;
}
