#pragma once

#include "backlog/BacklogPresenter.h"

#include <QUuid>
#include <QWidget>

#include <functional>

class BacklogTagLine;
class ElidedLabel;
class InspectorTextLabel;
class QLabel;
class QMenu;
class QToolButton;
class RowMenu;

// What a row does; the screen binds each action to the row's item.
struct BacklogRowActions
{
    std::function<void()> select;
    std::function<void()> moveToToday;
    std::function<void()> moveToTomorrow;
    std::function<void()> remove;
    std::function<void(const QUuid &)> toggleTag;
};

// The card of one backlog item: its title (two lines at most), first action, estimate, project
// and tags. A click on the card selects it; a click on a tag chip detaches that tag and the tag
// menu attaches one, without selecting. The context menu moves the item to today or tomorrow, or
// deletes it.
class BacklogRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kPadding = 14;
    static constexpr int kCornerRadius = 8;

    explicit BacklogRow(const QUuid &itemID, QWidget *parent = nullptr);

    const QUuid &itemID() const { return m_itemID; }
    // The list reuses its rows: the row shows another item from now on, with that item's actions.
    void rebind(const QUuid &itemID, BacklogRowActions actions);
    void setActions(BacklogRowActions actions) { m_actions = std::move(actions); }
    void setPresentation(const BacklogRowPresentation &presentation, bool selected);
    bool isSelected() const { return m_selected; }
    // The row the keyboard is on, ringed while the list has the focus.
    void setCurrent(bool current);
    bool isCurrent() const { return m_current; }

    // The context menu's entries, in a menu of the caller's. Each entry acts on the item the row
    // shows now, even when the row shows another one by the time it is chosen.
    void populateContextMenu(QMenu *menu);
    // Opens the context menu at a point of the screen and returns when it closes; opened from the
    // keyboard, it starts on its first item.
    void execContextMenu(const QPoint &globalPos, bool fromKeyboard = true);
    QToolButton *tagMenuButton() const { return m_tagMenu; }

Q_SIGNALS:
    void contextMenuClosed();
    // A menu of the row (its context menu, its tag menu) that the pointer opened is closing: the
    // keyboard belongs on this row.
    void pointerMenuClosed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void applyTags();
    static void call(const std::function<void()> &action);

    QUuid m_itemID;
    BacklogRowActions m_actions;
    BacklogRowPresentation m_presentation;
    bool m_selected = false;
    bool m_current = false;
    bool m_hasPresentation = false;

    InspectorTextLabel *m_title = nullptr;
    QWidget *m_firstActionLine = nullptr;
    ElidedLabel *m_firstAction = nullptr;
    QLabel *m_estimate = nullptr;
    BacklogTagLine *m_secondLine = nullptr;
    QToolButton *m_tagMenu = nullptr;
    RowMenu *m_tagMenuEntries = nullptr;
    QList<QAction *> m_spareEntries; // taken out of the menu, kept for a longer one
};
