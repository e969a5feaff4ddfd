#pragma once

#include "integration/CompactExecutionPanelController.h"
#include "integration/MenuBarStatusController.h"
#include "integration/NotificationManager.h"
#include "integration/RootStatusSurfaces.h"
#include "integration/StatusNotifierWatch.h"
#include "integration/SystemNotificationCenterClient.h"

#include <functional>
#include <memory>

class MenuBarStatusItem;

// What the application shows and posts outside its window, plugged into the day's services for
// the application's life: reminders through the desktop's notification service, the status item
// in the tray when the desktop has one (without a tray there is no item, and closing the window
// quits), and the floating execution panel, which follows the application's activation. The tray is
// learned without waiting (StatusNotifierWatch): the item appears once a StatusNotifier host
// answers, whenever that is (panels often start after autostarted applications), and goes when
// the watcher does. Only such a tray gets the item: Qt settles once per process whether its tray
// icon speaks StatusNotifier, so no tray icon is made before one answers.
// Unplugs itself from the day's services when destroyed, so it must go before the day.
class DesktopIntegration
{
public:
    // Over the day (its settings, its services, `now`) and the operations the tray item and the
    // floating panel call; `showApplication` brings the main window forward, `quitApplication`
    // quits in order (the tray menu's last entry).
    DesktopIntegration(DayState &day, TaskExecution &execution, ExecutionOrder &order,
                       CompactPanelSetting &panelSetting, std::function<void()> showApplication,
                       std::function<void()> quitApplication = {});
    ~DesktopIntegration();

    NotificationManager &notificationManager() { return m_notifications; }
    MenuBarStatusController &menuBarStatus() { return m_menuBarStatus; }
    CompactExecutionPanelController &compactPanel() { return m_compactPanel; }
    // Absent while the desktop has no tray.
    MenuBarStatusItem *trayItem() const { return m_trayItem.get(); }
    StatusNotifierWatch &trayWatch() { return m_trayWatch; }

private:
    DayState &m_day;
    SystemNotificationCenterClient m_notificationCenter;
    NotificationManager m_notifications;
    MenuBarStatusController m_menuBarStatus;
    CompactExecutionPanelController m_compactPanel;
    RootStatusSurfaces m_statusSurfaces;
    std::function<void()> m_showApplication;
    std::function<void()> m_quitApplication;
    StatusNotifierWatch m_trayWatch;
    std::unique_ptr<MenuBarStatusItem> m_trayItem;
};
