#pragma once

#include "app/kit/ui/Widgets.h"
#include "support/TextFit.h"

#include <QAbstractScrollArea>
#include <QStringList>
#include <QWidget>

// What the Today screen must show at every window size: the day's title at least up to its day of
// the month (only the weekday may give way), and every row's controls (status, start, menu) in the
// part of the list in view, with no horizontal scroll bar hiding the rest.
inline QStringList todayScreenProblems(const QWidget *window)
{
    QStringList problems;
    const auto *title = window->findChild<const ElidedLabel *>(QStringLiteral("summary.title"));
    const auto *list = window->findChild<const QAbstractScrollArea *>(QStringLiteral("today.timeline"));
    if (!title || !list)
        return {QStringLiteral("no Today screen")};
    const QString full = title->text();
    const QString throughTheDay = full.left(full.indexOf(QChar(0xFF08))); // before "（"
    const QString shown = title->shownText();
    if (!title->isVisible() || !shown.startsWith(throughTheDay))
        problems << QStringLiteral("the title \"%1\" shows as \"%2\" in %3 px")
                        .arg(full, title->isVisible() ? shown : QStringLiteral("nothing"))
                        .arg(title->width());
    return problems + widgetsSidewaysOutOfView(list);
}
