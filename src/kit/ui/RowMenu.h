#pragma once

#include <QMenu>
#include <QPointer>

#include <optional>

class QAction;
class QStyleOptionMenuItem;

// The menu of a row (a task's, a backlog item's, a planned task's: its "…" button and its context
// menu), whose destructive entries draw their text in red. Mark an action destructive with
// setDestructive().
//
// Every row menu meets the keyboard and a screen reader the same way, however it opens (a context
// menu's key, a secondary click, its button):
// - It is named after its row (「経費精算」の操作), and its first item carries that name as its
//   description (describeFirstItemByTheMenu), since Orca speaks the focused item and not the menu.
// - Opened from the keyboard (or by a screen reader pressing its button), it starts on its first
//   item, which a screen reader speaks at once; opened by the mouse, it starts on nothing, as menus
//   do.
// - However it closes (Escape, an item chosen, a click away), the focus is told again where it now
//   is, on the row the keyboard is on when that has the focus: Qt gives the keyboard back to the
//   window without a word, so a screen reader would still take the menu's item for the focus and
//   say nothing until the next key. Nothing is told when the focus has moved on meanwhile (an item
//   that opens a box, or moves the focus itself). Its items hang from the row once it has closed
//   (leadMenuItemsToRow), so that the row, or the control in it, is spoken alone, not after the
//   window and every pane around it.
// - Opened by the pointer, it tells its row's owner as it closes (closedAfterPointer), so that the
//   keyboard moves to its row before the focus is told: the row pointed at may not be the one the
//   keyboard was on, and Escape must leave the user on the row they pointed at.
class RowMenu : public QMenu
{
    Q_OBJECT
public:
    explicit RowMenu(QWidget *parent = nullptr);
    static void setDestructive(QAction *action, bool destructive);
    static bool isDestructive(const QAction *action);

    // The name a row's menu takes: 「title」の操作 (the title cut as the row's own texts are).
    static QString nameFor(const QString &rowTitle);
    // The row this menu belongs to and the menu's accessible name (usually nameFor its title). The
    // focus goes back to the row when the menu closes, when the row has it.
    void setRow(QWidget *row, const QString &accessibleName);

    // Shows the menu at `globalPos` and returns once it has closed. Opened from the keyboard, it
    // starts on its first item.
    void openAt(const QPoint &globalPos, bool fromKeyboard);

Q_SIGNALS:
    // The menu, opened by the pointer, is closing (however it closes, before a chosen item acts):
    // its row's owner makes the row the one the keyboard is on.
    void closedAfterPointer();

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startOnFirstItem();

    QPointer<QWidget> m_row;
    // The widget that had the keyboard as the menu opened, which takes it back as it closes.
    QPointer<QWidget> m_focusAtOpening;
    // Set by openAt for the one showing it opens; otherwise the menu starts on its first item when
    // no mouse button opened it.
    std::optional<bool> m_fromKeyboard;
    // How the showing under way was opened.
    bool m_openedByPointer = false;
};
