#include "RowMenu.h"

#include "DesignSystem.h"

#include <QAction>
#include <QStyleOptionMenuItem>

void RowMenu::setDestructive(QAction *action, bool destructive)
{
    action->setProperty("destructive", destructive);
}

bool RowMenu::isDestructive(const QAction *action)
{
    return action->property("destructive").toBool();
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
