#include "RowMenu.h"

#include "AccessibleMenus.h"
#include "AccessibleNaming.h"
#include "DesignSystem.h"
#include "TextWidgets.h"
#include "kit/AfterPendingRedraws.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QStyleOptionMenuItem>
#include <QTimer>

#include <utility>

namespace {

// Where the keyboard is within `widget`, as a screen reader follows it: a list's focused item
// rather than the list.
QAccessibleInterface *innermostFocus(QWidget *widget)
{
    QAccessibleInterface *focus = QAccessible::queryAccessibleInterface(widget);
    // A few levels at most: a widget's focus lies in its items, not deeper.
    for (int depth = 0; focus && depth < 4; ++depth) {
        QAccessibleInterface *child = focus->focusChild();
        if (!child || child == focus || (child->object() && child->object() == focus->object()))
            break;
        focus = child;
    }
    return focus;
}

// Tells a screen reader where the focus is once a row's menu has closed: the row, when it is the
// one the keyboard is on, or whatever inside the widget that had the keyboard as the menu opened
// has the focus now (another row, when the chosen item took the row away). Nothing when the
// keyboard has gone elsewhere meanwhile (a box an item opened, another menu), which tells of its
// own focus.
void tellFocusAfterMenu(QWidget *row, QWidget *focusAtOpening)
{
    if (!focusAtOpening || QApplication::activePopupWidget() || QApplication::focusWidget() != focusAtOpening
        || !focusAtOpening->isActiveWindow() || !QAccessible::isActive())
        return;
    QAccessibleInterface *target = nullptr;
    if (row && row->isVisible()) {
        QAccessibleInterface *rowInterface = QAccessible::queryAccessibleInterface(row);
        if (rowInterface && rowInterface->state().focused)
            target = rowInterface;
    }
    if (!target)
        target = innermostFocus(focusAtOpening);
    if (!target)
        return;
    // The bridge takes the focused state from the menu's item it last gave it to and gives it here.
    QAccessibleEvent event(target, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace

RowMenu::RowMenu(QWidget *parent)
    : QMenu(parent)
{
}

void RowMenu::setDestructive(QAction *action, bool destructive)
{
    action->setProperty("destructive", destructive);
}

bool RowMenu::isDestructive(const QAction *action)
{
    return action->property("destructive").toBool();
}

QString RowMenu::nameFor(const QString &rowTitle)
{
    return u'「' + rowTitle.left(ElidedLabel::kLongestShownText) + QStringLiteral("」の操作");
}

void RowMenu::setRow(QWidget *row, const QString &accessibleName)
{
    m_row = row;
    setAccessibleNameIfChanged(this, accessibleName);
}

void RowMenu::openAt(const QPoint &globalPos, bool fromKeyboard)
{
    m_fromKeyboard = fromKeyboard;
    exec(globalPos);
    m_fromKeyboard.reset();
}

void RowMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    if (action && isDestructive(action) && action->isEnabled()) {
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                option->palette.setColor(group, role, AppTheme::red());
        }
    }
}

void RowMenu::showEvent(QShowEvent *event)
{
    // Filled by now: a menu made as it opens fills itself on aboutToShow, which comes first.
    describeFirstItemByTheMenu(this);
    leadMenuItemsToRow(this, nullptr);
    m_focusAtOpening = QApplication::focusWidget();
    // A menu that no mouse button opened was opened from the keyboard, or by a screen reader
    // pressing its button.
    m_openedByPointer = !m_fromKeyboard.value_or(QGuiApplication::mouseButtons() == Qt::NoButton);
    if (!m_openedByPointer)
        startOnFirstItem();
    QMenu::showEvent(event);
}

void RowMenu::startOnFirstItem()
{
    // Once the menu has opened: it may pick an item of its own as it does (the one under the
    // pointer), which stays.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible() || activeAction())
            return;
        for (QAction *action : actions()) {
            if (!action->isSeparator() && action->isEnabled() && action->isVisible()) {
                setActiveAction(action);
                return;
            }
        }
    });
}

void RowMenu::hideEvent(QHideEvent *event)
{
    QMenu::hideEvent(event);
    // The focus goes back to the row, or to a control in it, heard from within the row.
    if (m_row)
        leadMenuItemsToRow(this, m_row);
    if (std::exchange(m_openedByPointer, false))
        Q_EMIT closedAfterPointer();
    // A chosen item acts after its menu has hidden, and what it sets off (its screen taking the row
    // away, the keyboard moving to the next row) comes in the turns after: the focus is told where
    // it is once those have passed. A menu opened with openAt is gone by then.
    afterPendingRedraws(qApp, [row = m_row, focus = m_focusAtOpening] { tellFocusAfterMenu(row, focus); });
}
