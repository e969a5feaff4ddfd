#include "LumenrakeApp.h"

#include "app/ui/DesignSystem.h"
#include "app/ui/MainWindow.h"
#include "app/ui/Sidebar.h"
#include "engine/AppRoot.h"
#include "integration/ui/CalendarConsentPage.h"
#include "integration/ui/DesktopIntegration.h"
#include "model/ModelContext.h"
#include "platform/CrashReporter.h"
#include "platform/Updater.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ui/ArchiveFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QStandardPaths>

LumenrakeApp::LumenrakeApp() = default;

LumenrakeApp::~LumenrakeApp()
{
    // The window goes before the root it shows, and so do the reminders and the tray item.
    m_window.reset();
    m_desktop.reset();
    m_root.reset();
}

QString LumenrakeApp::instanceSocketPath()
{
    // The runtime folder belongs to the user alone (0700), so no one else can answer for us.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("lumenrake.socket"));
}

bool LumenrakeApp::signalRunningInstance(const QString &socketPath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("show\n");
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool LumenrakeApp::listenForLaterLaunches()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = instanceSocketPath();
    if (!m_server->listen(path)) {
        // A socket left behind by an instance that ended without cleaning up.
        QLocalServer::removeServer(path);
        if (!m_server->listen(path))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith("show"))
                    bringWindowForward();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

void LumenrakeApp::bringWindowForward()
{
    if (!m_window)
        return;
    if (m_window->isMinimized())
        m_window->showNormal();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

int LumenrakeApp::run()
{
    if (signalRunningInstance(instanceSocketPath()))
        return 0;

    CrashReporterOptions options;
    configureCrashReporting(options);
    m_reporter = std::make_unique<CrashReporter>();
    m_reporter->start(options);
    m_updater = Updater::createFromBuildConfiguration();

    applyDesignSystem(*qApp);
    QApplication::setWindowIcon(appIconImage());

    // A store that cannot be used is never recreated or overwritten: say so and quit.
    StoreOpenError error;
    auto context = ModelContext::open(ModelContext::defaultStorePath(), &error);
    if (!context) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Lumenrake"), error.message(), QMessageBox::NoButton);
        box.setTextFormat(Qt::PlainText);
        box.addButton(QStringLiteral("終了"), QMessageBox::AcceptRole);
        box.exec();
        return 1;
    }
    m_root = std::make_unique<AppRoot>(std::move(context), std::make_unique<AppSettings>());
    listenForLaterLaunches();
    m_desktop = std::make_unique<DesktopIntegration>(*m_root, [this] { bringWindowForward(); });
    m_window = std::make_unique<MainWindow>(*m_root, m_updater.get());
    CalendarConsentPage::install(m_window.get());
    m_root->archiveExport().setSaveDialog(std::make_unique<ArchiveFileDialog>(m_window.get()));
    m_window->show();
    return QApplication::exec();
}
