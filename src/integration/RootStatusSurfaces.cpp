#include "RootStatusSurfaces.h"

#include "engine/AppRoot.h"
#include "engine/Projection.h"
#include "integration/MenuBarStatusController.h"

namespace {
const QString kPanelOff = QStringLiteral("off");
}

RootStatusSurfaces::RootStatusSurfaces(AppRoot &root, MenuBarStatusController &menuBar)
    : m_root(root)
    , m_menuBar(menuBar)
{
}

void RootStatusSurfaces::updateMenuBarStatus(const QDateTime &at)
{
    const TaskItem *running = m_root.runningTask();
    std::optional<QString> nextTitle;
    for (const TaskItem *task : m_root.activeTasks()) {
        if (!task->isRunning()) {
            nextTitle = task->title();
            break;
        }
    }
    m_menuBar.update(running ? std::optional<QString>(running->title()) : std::nullopt,
                     running ? Projection::cumulativeSeconds(*running, at) : 0, nextTitle,
                     m_root.settings().compactPanelDisplayMode() != kPanelOff, [this] { toggleCompactPanel(); });
}

void RootStatusSurfaces::updateCompactPanelStatus(const QDateTime &) {}

void RootStatusSurfaces::toggleCompactPanel()
{
    AppSettings &settings = m_root.settings();
    settings.setCompactPanelDisplayMode(settings.compactPanelDisplayMode() == kPanelOff ? QStringLiteral("runningOnly")
                                                                                        : kPanelOff);
    updateCompactPanelStatus(m_root.now());
}
