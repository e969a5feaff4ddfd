#include "DesktopIntegration.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "integration/ui/CompactExecutionPanelWindow.h"
#include "integration/ui/MenuBarStatusItem.h"

#include <QApplication>
#include <QFileDialog>

#include <algorithm>

namespace {

// A file dialog of Lumenrake's counts as Lumenrake being in front: the desktop's own file dialog
// takes the activation from every window of the application while it is Lumenrake's question all
// the same, and the panel must not come up over it. No other dialog does: a sheet left open while
// the user works in another application is Lumenrake in the background like the window beneath it.
bool fileDialogOpen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget *w) { return qobject_cast<const QFileDialog *>(w) && w->isVisible(); });
}

} // namespace

DesktopIntegration::DesktopIntegration(DayState &day, TaskExecution &execution, ExecutionOrder &order,
                                       CompactPanelSetting &panelSetting, std::function<void()> showApplication,
                                       std::function<void()> quitApplication)
    : m_day(day)
    , m_notifications(m_notificationCenter, day.settings)
    , m_compactPanel([&day] { return std::make_unique<CompactExecutionPanelWindow>(day.settings.fileName()); },
                     [] { return QGuiApplication::applicationState() == Qt::ApplicationActive || fileDialogOpen(); })
    , m_statusSurfaces(day, execution, order, panelSetting, m_menuBarStatus, m_compactPanel)
    , m_showApplication(std::move(showApplication))
    , m_quitApplication(std::move(quitApplication))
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
            m_trayItem = std::make_unique<MenuBarStatusItem>(m_menuBarStatus, m_showApplication, m_quitApplication);
    });
    m_day.services.notifications = &m_notifications;
    m_day.services.statusSurfaces = &m_statusSurfaces;
}

DesktopIntegration::~DesktopIntegration()
{
    m_day.services.notifications = nullptr;
    m_day.services.statusSurfaces = nullptr;
}
