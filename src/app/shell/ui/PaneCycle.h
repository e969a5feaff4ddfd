#pragma once

#include <QObject>

#include <functional>

class QAction;
class QStackedWidget;
class QWidget;
class SheetHost;
class Sidebar;
class TodayPane;

// Where the window's keyboard focus goes between its panes: F6 and Shift+F6 go round the sidebar,
// the screen shown and the screen's open inspector, and once a sheet goes, or the window comes
// back, the focus is placed on the screen (Today's list when it has rows). Every place it puts
// the focus on is a control with a name, so that a screen reader has something to say.
class PaneCycle : public QObject
{
    Q_OBJECT
public:
    // The window's parts that the focus goes round.
    struct Panes
    {
        QWidget *sidebarColumn = nullptr;
        Sidebar *sidebar = nullptr;
        QStackedWidget *destinations = nullptr;
        TodayPane *todayPane = nullptr;
    };

    // The focus among `panes` of `window`, whose sheets `sheets` holds. `showSidebar` brings a
    // sidebar out of view back before the keys go to it.
    PaneCycle(QWidget &window, SheetHost &sheets, Panes panes, std::function<void()> showSidebar);

    // F6 and Shift+F6, added to the window.
    QAction *nextPaneAction() const { return m_nextPane; }
    QAction *previousPaneAction() const { return m_previousPane; }

    // The keyboard focus to the pane `step` panes on from the one that has it, in the order
    // sidebar, screen, inspector (the screen's open one), round again after the last.
    void focusPane(int step);
    // After a sheet goes: the focus on a control of the screen beneath, unless it is on one
    // already (the one that opened the sheet, say).
    void refocusScreen();
    // The focus on Today's list when it has rows, else the screen's first Tab stop, else the
    // sidebar's chosen row.
    void focusScreen();
    // Puts the focus on the sidebar's entry of the screen shown.
    void focusSidebarSelection();

private:
    // The screen's open inspector column (Today's or the backlog's), if one shows.
    QWidget *shownInspectorColumn() const;
    // The first Tab stop within `within` and outside `except` that can take the focus now.
    QWidget *firstTabStop(QWidget *within, const QWidget *except) const;

    QWidget &m_window;
    SheetHost &m_sheets;
    Panes m_panes;
    std::function<void()> m_showSidebar;
    QAction *m_nextPane = nullptr;
    QAction *m_previousPane = nullptr;
};
