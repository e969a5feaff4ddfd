#pragma once

#include <QList>

class QWidget;

// The Tab order of rows and sections made after the widgets around them: a widget made later joins
// the end of its window's focus chain, so the screens put its Tab stops where it is drawn.

// Puts `last`, in this order, at the end of `window`'s Tab order, after every other Tab stop in it
// (widgets made later, such as rows, join the end of the chain, after a footer drawn below them).
// Does nothing when they stand there already.
void keepLastInTabOrder(QWidget *window, const QList<QWidget *> &last);

// Puts the Tab stops inside `container`, in their present order, right after `anchor` (a section's
// header before its rows, when rows made later would otherwise follow what is drawn below them).
// Does nothing when they stand there already.
void placeTabStopsAfter(QWidget *anchor, QWidget *container);

// The Tab stop that comes before `widget` in its window's Tab order, outside `widget` (the stop
// that Shift+Tab from the first stop inside it reaches); null when there is none.
QWidget *tabStopBefore(QWidget *widget);

// The Tab stops inside `containers` (widgets of one window), those of the first container first,
// each container's in their present Tab order.
QList<QWidget *> tabStopsWithin(const QList<QWidget *> &containers);

// Puts `stops` right after `anchor` in the Tab order, in the order given (rows made later, or moved
// since, in the order they are drawn). Does nothing when they stand there already.
void placeTabStopsAfter(QWidget *anchor, const QList<QWidget *> &stops);
