/*
 * Moves the keyboard focus between the panes of the window and puts it back after a sheet. Both
 * shortcuts end in focusPane(), which works out the current pane from the focused widget at each
 * press, so no pane is remembered that could go stale when the inspector opens or closes.
 * refocusScreen() keeps a usable focus the window already has and otherwise hands over to
 * focusScreen(). Hidden sidebars are brought back through the callback given at construction.
 */
#include "PaneCycle.h"

#include "app/shell/ui/SheetHost.h"
#include "app/shell/ui/Sidebar.h"
#include "app/today/ui/TodayPane.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QStackedWidget>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

PaneCycle::PaneCycle(QWidget &window, SheetHost &sheets, Panes panes, std::function<void()> showSidebar)
    : QObject(&window)
    , m_window(window)
    , m_sheets(sheets)
    , m_panes(panes)
    , m_showSidebar(std::move(showSidebar))
{
    // F6 and Shift+F6 move between the sidebar, the screen and its inspector, as on the desktop:
    // with an inspector open the sidebar may be folded away or the Tab stops before it many.
    m_nextPane = new QAction(QStringLiteral("次の領域へ移動"), &window);
    m_nextPane->setObjectName(QStringLiteral("window.nextPane"));
    m_nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    m_nextPane->setShortcutContext(Qt::WindowShortcut);
    connect(m_nextPane, &QAction::triggered, this, [this] { focusPane(1); });
    m_previousPane = new QAction(QStringLiteral("前の領域へ移動"), &window);
    m_previousPane->setObjectName(QStringLiteral("window.previousPane"));
    m_previousPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    m_previousPane->setShortcutContext(Qt::WindowShortcut);
    connect(m_previousPane, &QAction::triggered, this, [this] { focusPane(-1); });
    // Having the window as parent is not enough: an action's shortcut works once the action is
    // added to a widget.
    window.addActions({m_nextPane, m_previousPane});
}

void PaneCycle::refocusScreen()
{
    // sheet() also returns one that is still leaving, so the focus stays put until both are gone.
    if (m_sheets.sheet())
        return;
    // A sheet the user was working in hands the activation back to the window, which not every
    // desktop does by itself (nor does an X server without a window manager).
    if (m_sheets.takeLastSheetWasActive() && !QApplication::activeWindow())
        m_window.activateWindow();
    // The window's own focusWidget() remembers its child even while another window is active. One
    // since hidden or disabled, or the window itself, is no use to the keys.
    if (const QWidget *focused = m_window.focusWidget();
        focused && focused != &m_window && focused->isVisibleTo(&m_window) && focused->isEnabled())
        return;
    focusScreen();
}

void PaneCycle::focusScreen()
{
    QWidget *screen = m_panes.destinations->currentWidget();
    // Today's list when it has rows, else the screen's first Tab stop, else the sidebar.
    QWidget *target = nullptr;
    // Today's page in the stack is the pane's parent, hence the comparison.
    if (screen == m_panes.todayPane->parentWidget() && m_panes.todayPane->list()->focusPolicy() != Qt::NoFocus)
        target = m_panes.todayPane->list();
    if (!target)
        target = firstTabStop(screen, nullptr);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    else
        focusSidebarSelection();
}

void PaneCycle::focusSidebarSelection()
{
    // With no selected row in view, the focus stays where it was.
    for (SidebarNavRow *row : m_panes.sidebar->rows()) {
        if (row->isSelected() && row->isVisibleTo(&m_window)) {
            row->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

QWidget *PaneCycle::shownInspectorColumn() const
{
    QWidget *screen = m_panes.destinations->currentWidget();
    for (QWidget *column : screen->findChildren<QWidget *>()) {
        if (column->objectName().endsWith(QStringLiteral("inspectorColumn")) && column->isVisibleTo(&m_window))
            return column;
    }
    return nullptr;
}

QWidget *PaneCycle::firstTabStop(QWidget *within, const QWidget *except) const
{
    // The focus chain is a ring through the whole window, so widgets outside are skipped and the
    // walk ends on coming back to `within`.
    for (QWidget *w = within->nextInFocusChain(); w && w != within; w = w->nextInFocusChain()) {
        if (within->isAncestorOf(w) && !(except && except->isAncestorOf(w)) && (w->focusPolicy() & Qt::TabFocus)
            && w->isVisibleTo(&m_window) && w->isEnabled())
            return w;
    }
    return nullptr;
}

void PaneCycle::focusPane(int step)
{
    enum class Pane { sidebar, screen, inspector };
    QWidget *inspector = shownInspectorColumn();
    std::vector<Pane> panes{Pane::sidebar, Pane::screen};
    if (inspector)
        panes.push_back(Pane::inspector);
    const QWidget *focus = QApplication::focusWidget();
    // Focus on nothing, or on something outside the panes, counts as the screen.
    Pane current = Pane::screen;
    if (focus && m_panes.sidebarColumn->isAncestorOf(focus))
        current = Pane::sidebar;
    else if (focus && inspector && inspector->isAncestorOf(focus))
        current = Pane::inspector;
    const auto at = std::find(panes.begin(), panes.end(), current) - panes.begin();
    const auto count = qsizetype(panes.size());
    // C++'s % keeps the sign, so count is added before the second one: from the sidebar (0) with
    // step -1 and three panes, -1 becomes 2, the inspector.
    const Pane target = panes[std::size_t(((at + step) % count + count) % count)];

    switch (target) {
    case Pane::sidebar:
        // This comes first because focusSidebarSelection() passes over rows out of view.
        m_showSidebar();
        focusSidebarSelection();
        return;
    case Pane::screen: {
        QWidget *screen = m_panes.destinations->currentWidget();
        if (screen == m_panes.todayPane->parentWidget() && m_panes.todayPane->list()->focusPolicy() != Qt::NoFocus) {
            m_panes.todayPane->list()->setFocus(Qt::OtherFocusReason);
            return;
        }
        // The inspector lies inside the screen, so without the exception the screen's stop could
        // be one of the inspector's.
        if (QWidget *stop = firstTabStop(screen, inspector))
            stop->setFocus(Qt::OtherFocusReason);
        else
            focusSidebarSelection();
        return;
    }
    case Pane::inspector:
        if (QWidget *stop = firstTabStop(inspector, nullptr))
            stop->setFocus(Qt::OtherFocusReason);
        return;
    }
}
