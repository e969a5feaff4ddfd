/*
 * Creates the manager screen when the window's sidebar selection becomes this page's own, and
 * disposes of it when the selection moves away. Whether m_screen is null is the only record of the
 * current state, and follow() compares it with the selection on each signal.
 */
#include "ClassificationDestination.h"

#include "ClassificationManagerView.h"

#include "kit/WindowState.h"
#include "kit/ui/Layouts.h"

#include <QVBoxLayout>

ClassificationDestination::ClassificationDestination(DayState &day, ClassificationCatalog &catalog, NowSignal &now,
                                                     WindowState &window, ClassificationKind kind, QWidget *parent)
    : QWidget(parent)
    , m_day(day)
    , m_catalog(catalog)
    , m_now(now)
    , m_window(window)
    , m_kind(kind)
{
    setObjectName(kind == ClassificationKind::project ? QStringLiteral("destination.projects")
                                                      : QStringLiteral("destination.tags"));
    // Must come before follow(), which adds the screen to this layout.
    flushColumn(this);
    connect(&window, &WindowState::selectedSidebarItemChanged, this, &ClassificationDestination::follow);
    // The signal reports only later changes, so a destination already selected at construction is
    // picked up here.
    follow();
}

void ClassificationDestination::follow()
{
    const TodaySidebarItem mine = m_kind == ClassificationKind::project ? TodaySidebarItem::projects
                                                                        : TodaySidebarItem::tags;
    const bool chosen = m_window.selectedSidebarItem() == mine;
    // Selected with a screen, or unselected without one: repeated signals neither rebuild the
    // screen nor lose what was entered in it.
    if (chosen == (m_screen != nullptr))
        return;
    if (!chosen) {
        // Deleted later: the screen may be the sender of what moved the root elsewhere.
        m_screen->hide();
        m_screen->deleteLater();
        // Cleared at once although the widget lives until the event loop deletes it, so selecting
        // the page again before then builds a new screen.
        m_screen = nullptr;
        return;
    }
    m_screen = new ClassificationManagerView(m_day, m_catalog, m_now, m_kind, {}, this);
    layout()->addWidget(m_screen);
}
