/*
 * Tags widgets with the marks that decide how a screen reader sees them.
 */
#include "AccessibleLists.h"

#include "kit/ui/AccessibleObjects.h"

#include <QWidget>

void makeAccessibleList(QWidget *list)
{
    markAccessibleWidget(list, AccessibleMarks::kList);
}

void passFocusToList(QWidget *holder, QWidget *list)
{
    // Set before the proxy, since QWidget forwards later policy changes to its proxy.
    holder->setFocusPolicy(Qt::ClickFocus);
    holder->setFocusProxy(list);
    markAccessibleWidget(holder, AccessibleMarks::kFocusHolder);
}
