#include "DesktopIntegration.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "integration/ui/CompactExecutionPanelWindow.h"
#include "integration/ui/MenuBarStatusItem.h"

#include <QGuiApplication>

DesktopIntegration::DesktopIntegration(DayState &day, TaskExecution &execution, ExecutionOrder &order,
                                       CompactPanelSetting &panelSetting, std::function<void()> showApplication)
    : m_day(day)
    , m_notifications(m_notificationCenter, day.settings)
    , m_compactPanel([&day] { return std::make_unique<CompactExecutionPanelWindow>(day.settings.fileName()); },
                     [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
    , m_statusSurfaces(day, execution, order, panelSetting, m_menuBarStatus, m_compactPanel)
    , m_showApplication(std::move(showApplication))
    , m_trayWatch(QDBusConnection::sessionBus())
{
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, &m_compactPanel,
                     [this](Qt::ApplicationState state) {
                         if (state == Qt::ApplicationActive)
                             m_compactPanel.applicationDidBecomeActive();
                         else
                             m_compactPanel.applicationDidResignActive();
                     });
    // Never QSystemTrayIcon::isSystemTrayAvailable(): it waits for the watcher's answer.
    QObject::connect(&m_trayWatch, &StatusNotifierWatch::availabilityChanged, &m_trayWatch, [this](bool available) {
        if (!available)
            m_trayItem.reset();
        else if (!m_trayItem)
            m_trayItem = std::make_unique<MenuBarStatusItem>(m_menuBarStatus, m_showApplication);
    });
    m_day.services.notifications = &m_notifications;
    m_day.services.statusSurfaces = &m_statusSurfaces;
}

DesktopIntegration::~DesktopIntegration()
{
    m_day.services.notifications = nullptr;
    m_day.services.statusSurfaces = nullptr;
}
