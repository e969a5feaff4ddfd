#pragma once

#include <QMenu>

class QAction;
class QStyleOptionMenuItem;

// The menu of a row (a task's, a backlog item's, a planned task's: its "…" button and its context
// menu), whose destructive entries draw their text in red. Mark an action destructive with
// setDestructive().
class RowMenu : public QMenu
{
    Q_OBJECT
public:
    using QMenu::QMenu;
    static void setDestructive(QAction *action, bool destructive);
    static bool isDestructive(const QAction *action);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};
