#include "FocusFollowing.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

namespace {

void scrollIntoView(QWidget *focused)
{
    if (!focused)
        return;
    // Innermost first: an outer area then scrolls to where the inner one has brought the widget.
    for (QWidget *ancestor = focused->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (ancestor->isWindow())
            break;
        auto *area = qobject_cast<QScrollArea *>(ancestor);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(focused))
            continue;
        // The whole control where it fits (Qt's own call would show only a text field's cursor
        // line, leaving the rest of a note box below the edge); of a larger one the part with the
        // text cursor, or, when it has none (a list that shows its current row itself), its top
        // once none of it shows.
        const QRect inContent(focused->mapTo(area->widget(), QPoint(0, 0)), focused->size());
        const QRect visible(-area->widget()->pos(), area->viewport()->size());
        constexpr int kMargin = 8;
        if (visible.contains(inContent))
            continue;
        if (inContent.width() + 2 * kMargin <= visible.width()
            && inContent.height() + 2 * kMargin <= visible.height()) {
            area->ensureVisible(inContent.center().x(), inContent.center().y(), inContent.width() / 2 + kMargin,
                                inContent.height() / 2 + kMargin);
        } else if (focused->inputMethodQuery(Qt::ImCursorRectangle)
                   != focused->QWidget::inputMethodQuery(Qt::ImCursorRectangle)) {
            area->ensureWidgetVisible(focused);
        } else if (!visible.intersects(inContent)) {
            area->ensureVisible(inContent.left(), inContent.top(), kMargin, kMargin);
        }
    }
}

} // namespace

void keepFocusedWidgetsInView(QApplication &app)
{
    static QPointer<QObject> installed;
    if (installed)
        return;
    installed = new QObject(&app);
    QObject::connect(&app, &QApplication::focusChanged, installed.data(),
                     [](QWidget *, QWidget *now) { scrollIntoView(now); });
}
