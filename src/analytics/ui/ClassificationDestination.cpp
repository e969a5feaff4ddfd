#include "ClassificationDestination.h"

#include "ClassificationManagerView.h"

#include "app/kit/WindowState.h"
#include "app/kit/ui/Layouts.h"
#include "app/shell/AppRoot.h"

#include <QVBoxLayout>

ClassificationDestination::ClassificationDestination(AppRoot &root, WindowState &window, ClassificationKind kind,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_root(root)
    , m_window(window)
    , m_kind(kind)
{
    setObjectName(kind == ClassificationKind::project ? QStringLiteral("destination.projects")
                                                      : QStringLiteral("destination.tags"));
    flushColumn(this);
    connect(&window, &WindowState::selectedSidebarItemChanged, this, &ClassificationDestination::follow);
    follow();
}

void ClassificationDestination::follow()
{
    const TodaySidebarItem mine = m_kind == ClassificationKind::project ? TodaySidebarItem::projects
                                                                        : TodaySidebarItem::tags;
    const bool chosen = m_window.selectedSidebarItem() == mine;
    if (chosen == (m_screen != nullptr))
        return;
    if (!chosen) {
        // Deleted later: the screen may be the sender of what moved the root elsewhere.
        m_screen->hide();
        m_screen->deleteLater();
        m_screen = nullptr;
        return;
    }
    m_screen = new ClassificationManagerView(m_root, m_kind, {}, this);
    layout()->addWidget(m_screen);
}
