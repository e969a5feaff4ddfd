#include "AccessibleMenus.h"

#include "kit/ui/QtInternals.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QWidget>

namespace {

constexpr char kMenuDescriptionProperty[] = "lumenrakeAccessibleMenuDescription";

// A menu's item that carries a description, which Qt's own menu items never answer. Otherwise it
// reads as Qt's: named by its text without the mnemonic's ampersand, its shortcut as accelerator,
// pressed or opened (a submenu) through the action interface, focused while it is the menu's
// active action.
class DescribedMenuItem : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    DescribedMenuItem(QMenu *menu, QAction *action)
        : m_menu(menu)
        , m_action(action)
    {
    }

    bool isValid() const override { return m_menu && m_action; }
    QObject *object() const override { return m_action; }
    QWindow *window() const override { return m_menu ? m_menu->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        if (m_closedParent && (!m_menu || !m_menu->isVisible()))
            return QAccessible::queryAccessibleInterface(m_closedParent.data());
        return m_menu ? QAccessible::queryAccessibleInterface(m_menu.data()) : nullptr;
    }
    QWidget *closedParent() const { return m_closedParent; }
    void setClosedParent(QWidget *row) { m_closedParent = row; }
    int childCount() const override { return m_action && m_action->menu() ? 1 : 0; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 && childCount() == 1 ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && childCount() == 1 && child->object() == m_action->menu() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            // "&&" stands for an ampersand, a lone "&" marks the mnemonic.
            QString name = m_action->text();
            for (qsizetype i = 0; i < name.size(); ++i) {
                if (name[i] == u'&')
                    name.remove(i, 1);
            }
            return name;
        }
        case QAccessible::Description: return m_action->property(kMenuDescriptionProperty).toString();
        case QAccessible::Accelerator:
            return m_action->shortcut().isEmpty() ? QKeySequence::mnemonic(m_action->text()).toString()
                                                  : m_action->shortcut().toString();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect geometry = m_menu->actionGeometry(m_action);
        return geometry.isValid() ? QRect(m_menu->mapToGlobal(geometry.topLeft()), geometry.size()) : QRect();
    }
    QAccessible::Role role() const override
    {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = !m_menu->isVisible() || !m_action->isVisible();
        s.focused = m_menu->activeAction() == m_action;
        s.hotTracked = m_menu->style()->styleHint(QStyle::SH_Menu_MouseTracking, nullptr, m_menu);
        s.disabled = m_action->isSeparator() || !m_action->isEnabled();
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!isValid() || m_action->isSeparator())
            return {};
        return {m_action->menu() ? showMenuAction() : pressAction()};
    }
    void doAction(const QString &name) override
    {
        if (!isValid() || !m_action->isEnabled())
            return;
        if (name == pressAction()) {
            // As a click does: the menus close, then the item acts. From the event loop, so that the
            // screen reader (or voice control) that pressed it has its answer first and is not kept
            // waiting by what the item opens (a box asking to confirm).
            QTimer::singleShot(0, m_action.data(), [menu = m_menu, action = m_action] {
                if (!menu || !action || !action->isEnabled() || !menu->isVisible())
                    return;
                while (QWidget *popup = QApplication::activePopupWidget()) {
                    popup->close();
                    if (popup == QApplication::activePopupWidget())
                        break;
                }
                menu->hide();
                action->trigger();
            });
        } else if (name == showMenuAction() && m_menu->actionGeometry(m_action).isValid()) {
            m_menu->setActiveAction(m_action);
        }
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_action;
    // The row the menu was opened on, the parent while the menu is closed (leadMenuItemsToRow).
    QPointer<QWidget> m_closedParent;
};

} // namespace

QAccessibleInterface *describedMenuItemAccessible(const QString &, QObject *object)
{
    auto *action = qobject_cast<QAction *>(object);
    if (!action || !action->property(kMenuDescriptionProperty).isValid())
        return nullptr;
    for (QObject *associated : action->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(associated))
            return new DescribedMenuItem(menu, action);
    }
    return nullptr;
}

void describeFirstItemByTheMenu(QMenu *menu)
{
    // The first item as a menu opened from the keyboard picks it: no separator, nothing disabled
    // or hidden.
    // Every item reads through DescribedMenuItem, the others with no description: pressed by a
    // screen reader, each closes the menu as a click does (Qt's own item leaves it open).
    bool described = false;
    for (QAction *action : menu->actions()) {
        const bool first = !described && !action->isSeparator() && action->isEnabled() && action->isVisible();
        action->setProperty(kMenuDescriptionProperty, first ? menu->accessibleName() : QString());
        described = described || first;
        // An item read before it was marked keeps Qt's own object unless it is made again (with no
        // screen reader listening, none was read).
        if (!QAccessible::isActive())
            continue;
        QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(action);
        if (existing && !dynamic_cast<DescribedMenuItem *>(existing))
            QtInternals::makeMenuItemObjectAgain(menu, action);
    }
}

void leadMenuItemsToRow(QMenu *menu, QWidget *row)
{
    if (!QAccessible::isActive())
        return;
    for (QAction *action : menu->actions()) {
        auto *item = dynamic_cast<DescribedMenuItem *>(QAccessible::queryAccessibleInterface(action));
        if (!item || item->closedParent() == row)
            continue;
        item->setClosedParent(row);
        // Qt's bridge sends nothing for a new parent, and a screen reader keeps the parent it was
        // told first.
        if (QAccessibleInterface *parent = item->parent())
            QtInternals::sendBridgeObjectEvent(item, QStringLiteral("PropertyChange"),
                                               QStringLiteral("accessible-parent"), 0,
                                               QtInternals::bridgeObjectReference(parent));
    }
}

void readMenusAsTheyOpen()
{
    QtInternals::listShownPopupsAmongTheApplicationsChildren();
    QtInternals::holdWindowActivationAcrossPopups();
}
