#include "SidebarFold.h"

#include "app/shell/ui/Sidebar.h"
#include "kit/MotionSystem.h"
#include "kit/WindowState.h"
#include "kit/ui/ColumnSlide.h"

#include <QApplication>
#include <QBoxLayout>
#include <QWidget>

#include <utility>

SidebarFold::SidebarFold(QWidget &window, WindowState &state, QWidget &central, QWidget *column, int inspectorWidth,
                         std::function<int()> wholeScreenWidth)
    : m_window(window)
    , m_state(state)
    , m_central(central)
    , m_column(column)
    , m_inspectorWidth(inspectorWidth)
    , m_wholeScreenWidth(std::move(wholeScreenWidth))
{
    // The sidebar shown over the screen for the keys folds away again once they go to another part
    // of the window (a sheet or a menu over it leaves it there).
    m_followFocus = QObject::connect(qApp, &QApplication::focusChanged, &m_window, [this](QWidget *, QWidget *now) {
        if (m_overScreen && now && now->window() == &m_window && !m_column->isAncestorOf(now))
            setOverScreen(false);
    });
}

SidebarFold::~SidebarFold()
{
    // The widgets going with the window move the focus, which the fold no longer follows.
    QObject::disconnect(m_followFocus);
}

void SidebarFold::animateWidth(QWidget *column, int target, bool visible, QWidget &window)
{
    if (!headColumnFor(column, &window, visible))
        return;
    const MotionAnimation animation = currentAppMotionPolicy().animation(MotionRule::listChange);
    if (!animation.animated || !window.isVisible()) {
        column->setMaximumWidth(QWIDGETSIZE_MAX);
        column->setVisible(visible);
        return;
    }
    slideColumn(column, target, visible, animation.durationMs, &window);
}

void SidebarFold::sync()
{
    const bool beside = m_state.isSidebarVisible() && m_state.isInspectorVisible()
        && m_state.selectedSidebarItem() == TodaySidebarItem::today;
    const bool justOpened = beside && !m_besideTheInspector;
    m_besideTheInspector = beside;
    const int besideBoth = m_window.width() - (Sidebar::kWidth + 1) - (m_inspectorWidth + 1);
    if (!beside)
        m_folded = false;
    else if (besideBoth < m_wholeScreenWidth())
        m_folded = true;
    else if (justOpened)
        m_folded = false;
    if (m_overScreen && m_folded && m_state.isSidebarVisible()) {
        placeOverScreen();
        return;
    }
    setOverScreen(false);
    animateWidth(m_column, Sidebar::kWidth + 1, m_state.isSidebarVisible() && !m_folded, m_window);
}

bool SidebarFold::refold()
{
    const bool folded = m_folded;
    sync();
    return folded != m_folded;
}

bool SidebarFold::showForTheKeys()
{
    // Hidden, the sidebar shows again, as its toolbar button shows it. The column follows the
    // state at once (its signal comes later), so that the sidebar's entry shows to take the focus.
    const bool shownAgain = !m_state.isSidebarVisible();
    if (shownAgain) {
        m_state.setSidebarVisible(true);
        sync();
    }
    // Folded away beside the inspector, it shows over the screen while it has the keys: the
    // inspector stays open and the screen keeps its width, so nothing closes or moves unheard.
    if (m_folded)
        setOverScreen(true);
    return shownAgain;
}

void SidebarFold::setOverScreen(bool over)
{
    if (std::exchange(m_overScreen, over) == over)
        return;
    auto *row = qobject_cast<QBoxLayout *>(m_central.layout());
    if (over) {
        // Out of the row, the column lies over the screen's edge and lays out nothing else.
        row->removeWidget(m_column);
        placeOverScreen();
        m_column->setMaximumWidth(QWIDGETSIZE_MAX);
        m_column->show();
        m_column->raise();
        return;
    }
    row->insertWidget(0, m_column);
    // Still folded, it goes again; no longer folded (the inspector closed, another screen chosen),
    // it stays in its place, with the focus it may hold.
    if (m_folded || !m_state.isSidebarVisible())
        m_column->hide();
}

void SidebarFold::placeOverScreen()
{
    m_column->setGeometry(0, 0, Sidebar::kWidth + 1, m_central.height());
}
