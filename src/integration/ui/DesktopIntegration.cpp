#include "DesktopIntegration.h"

#include "engine/AppRoot.h"
#include "integration/ui/MenuBarStatusItem.h"

#include <QSystemTrayIcon>

DesktopIntegration::DesktopIntegration(AppRoot &root, std::function<void()> showApplication)
    : m_root(root)
    , m_notifications(m_notificationCenter, root.settings())
    , m_statusSurfaces(root, m_menuBarStatus)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_trayItem = std::make_unique<MenuBarStatusItem>(m_menuBarStatus, std::move(showApplication));
    m_root.setNotificationScheduler(&m_notifications);
    m_root.setStatusSurfaces(&m_statusSurfaces);
}

DesktopIntegration::~DesktopIntegration()
{
    m_root.setNotificationScheduler(nullptr);
    m_root.setStatusSurfaces(nullptr);
}
