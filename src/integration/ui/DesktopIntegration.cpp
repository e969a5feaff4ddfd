#include "DesktopIntegration.h"

#include "app/shell/AppRoot.h"
#include "integration/ui/CompactExecutionPanelWindow.h"
#include "integration/ui/MenuBarStatusItem.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

namespace {

// A dialog of Lumenrake's counts as Lumenrake being in front: the desktop's own file dialog takes
// the activation from every window of the application while it is Lumenrake's question all the
// same, and the panel must not come up over it.
bool anyDialogOpen()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget *w) { return qobject_cast<const QDialog *>(w) && w->isVisible(); });
}

} // namespace

DesktopIntegration::DesktopIntegration(AppRoot &root, std::function<void()> showApplication)
    : m_root(root)
    , m_notifications(m_notificationCenter, root.settings())
    , m_compactPanel([&root] { return std::make_unique<CompactExecutionPanelWindow>(root.settings().fileName()); },
                     [] { return QGuiApplication::applicationState() == Qt::ApplicationActive || anyDialogOpen(); })
    , m_statusSurfaces(root.day(), root.execution(), root.executionOrder(), root.compactPanelSetting(), m_menuBarStatus,
                       m_compactPanel)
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
    m_root.setNotificationScheduler(&m_notifications);
    m_root.setStatusSurfaces(&m_statusSurfaces);
}

DesktopIntegration::~DesktopIntegration()
{
    m_root.setNotificationScheduler(nullptr);
    m_root.setStatusSurfaces(nullptr);
}
