#pragma once

#include "app/today/ui/SummaryBar.h"
#include "app/today/ui/TaskRow.h"
#include "kit/ui/TextWidgets.h"
#include "support/TextFit.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QStringList>
#include <QWidget>

// What the Today screen must show at every window size: the day's whole title, weekday included;
// every row's title at least its minimum width; the achievement line whole on its two lines or
// ending in "…", the whole message its tool tip and in its accessible name; and every row's
// controls (status, start, menu) in the part of the list in view, with no horizontal scroll bar
// hiding the rest.
inline QStringList todayScreenProblems(const QWidget *window)
{
    QStringList problems;
    const auto *bar = window->findChild<const SummaryBar *>();
    const auto *title = window->findChild<const ElidedLabel *>(QStringLiteral("summary.title"));
    const auto *achievement = window->findChild<const QLabel *>(QStringLiteral("summary.achievement"));
    const auto *list = window->findChild<const QAbstractScrollArea *>(QStringLiteral("today.timeline"));
    if (!bar || !title || !achievement || !list)
        return {QStringLiteral("no Today screen")};
    if (!title->isVisible() || title->shownText() != title->text())
        problems << QStringLiteral("the title \"%1\" shows as \"%2\" in %3 px")
                        .arg(title->text(), title->isVisible() ? title->shownText() : QStringLiteral("nothing"))
                        .arg(title->width());

    const QString message = bar->presentation().achievementMessage;
    const QString shown = achievement->text();
    const QStringList lines = shown.split(u'\n');
    const bool whole = QString(shown).remove(u'\n') == message;
    bool linesFit = lines.size() <= 2;
    for (const QString &line : lines)
        linesFit = linesFit
            && achievement->fontMetrics().horizontalAdvance(line) <= achievement->contentsRect().width();
    if (!achievement->isVisible() || !linesFit || (!whole && !shown.endsWith(QChar(0x2026))))
        problems << QStringLiteral("the achievement \"%1\" shows as \"%2\" in %3 px")
                        .arg(message, QString(shown).replace(u'\n', u'/'))
                        .arg(achievement->width());
    if (achievement->toolTip() != message || !achievement->accessibleName().endsWith(message))
        problems << QStringLiteral("the achievement's tool tip \"%1\" or name \"%2\" misses \"%3\"")
                        .arg(achievement->toolTip(), achievement->accessibleName(), message);

    const int leastTitle = TodayTableHeader::minimumTitleWidth() - TaskRow::kTitleGap;
    for (const TaskRow *row : list->findChildren<const TaskRow *>()) {
        const auto *rowTitle = row->findChild<const ElidedLabel *>(row->objectName() + QStringLiteral(".title"));
        if (row->isVisible() && rowTitle && rowTitle->width() < leastTitle)
            problems << QStringLiteral("the title \"%1\" has %2 px of %3")
                            .arg(rowTitle->text())
                            .arg(rowTitle->width())
                            .arg(leastTitle);
    }
    return problems + widgetsSidewaysOutOfView(list);
}
