#pragma once

#include <QObject>
#include <QString>

#include <memory>

class AppRoot;
class CrashReporter;
class DesktopIntegration;
class MainWindow;
class QLocalServer;
class Updater;

// The application object: one per process, one window. It starts the crash reporter, creates the
// updater when the build configured one, opens the store (or explains why it cannot and quits),
// and brings the running window forward when the application is launched a second time.
class LumenrakeApp : public QObject
{
    Q_OBJECT
public:
    LumenrakeApp();
    ~LumenrakeApp() override;

    // Runs the application; returns the process exit code.
    int run();

    // The local socket through which a second launch reaches the first.
    static QString instanceSocketPath();
    // Asks a running instance to show its window; true when one answered.
    static bool signalRunningInstance(const QString &socketPath, int timeoutMs = 500);

private:
    bool listenForLaterLaunches();
    void bringWindowForward();

    std::unique_ptr<CrashReporter> m_reporter;
    std::unique_ptr<Updater> m_updater;
    std::unique_ptr<AppRoot> m_root;
    std::unique_ptr<DesktopIntegration> m_desktop;
    std::unique_ptr<MainWindow> m_window;
    QLocalServer *m_server = nullptr;
};
