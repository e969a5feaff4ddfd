#pragma once

#include "model/StorePreload.h"
#include "platform/HandOverListener.h"
#include "platform/InstanceLock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AppRoot;
class CrashReporter;
class DesktopIntegration;
class MainWindow;
class QMessageBox;
class TerminationSignals;
class Updater;
class WindowState;

// The application object: one per process, one window, one process per store. It takes the store
// for this process (or hands the launch over to the process that has it), starts the crash
// reporter, creates the updater when the build configured one, opens the store (or explains why it
// cannot and quits), keeps running with the window closed while the desktop has a tray, brings the
// window forward when the application is launched a second time or the tray asks, and quits in an
// orderly way on SIGTERM, SIGHUP and SIGINT. Taking the store, answering later launches and reading
// the store can begin before Qt starts (headStart()).
class LumenrakeApp : public QObject
{
    Q_OBJECT
public:
    // How long a second launch keeps trying to reach the process that owns the store. The owner
    // answers from a thread of its own from the moment it holds the store, even while it starts,
    // so only an owner that cannot run (stopped, hung) stays silent that long.
    static constexpr int kHandOverWaitMs = 5000;

    // What a launch does before the application object exists: when no other process owns the
    // store, it takes the store, answers later launches from then on, and begins reading the store
    // on a thread of its own, so that the reading overlaps Qt's own start (connecting to the
    // display, loading the platform plugin); otherwise nothing, and run() claims the store as
    // usual. Needs the application's name.
    struct HeadStart
    {
        std::unique_ptr<InstanceLock> lock;
        std::unique_ptr<HandOverListener> listener;
        std::unique_ptr<StorePreload> preload;
    };
    static HeadStart headStart();

    explicit LumenrakeApp(HeadStart start = {});
    ~LumenrakeApp() override;

    // Runs the application; returns the process exit code.
    int run();

    // While running: the root, the window's state it presents through and the window (absent
    // before the store is open).
    AppRoot *root() const { return m_root.get(); }
    WindowState *windowState() const { return m_windowState.get(); }
    MainWindow *window() const { return m_window.get(); }
    // What it shows outside the window: reminders, the tray item and the floating panel.
    DesktopIntegration *desktop() const { return m_desktop.get(); }

    enum class Claim {
        owner,       // `lock` now holds the store for this process
        handedOver,  // another process owns the store and was asked to show its window
        unreachable, // another process owns the store and could not be reached
        failed,      // the lock could not be taken (see the lock's error)
        stopped,     // `stopRequested` said so while waiting for the owner
    };
    // Asked again and again while a launch waits without its event loop; true ends the wait.
    using StopRequest = std::function<bool()>;
    // Takes the store for this process before anything of it is read, or hands the launch over
    // to the process that owns it, trying for up to `waitMs` (that process may be a moment from
    // listening); should the owner end meanwhile, the store is taken over. The wait ends early
    // when `stopRequested` answers true (a termination signal), within a few dozen milliseconds.
    static Claim claimStore(InstanceLock &lock, const QString &storePath, int waitMs = kHandOverWaitMs,
                            const StopRequest &stopRequested = {});

    // The local socket through which a second launch reaches the owner of a store.
    static QString instanceSocketPath(const QString &storePath);
    // Asks a running instance to show its window; true when it answered that it did, or that it
    // is starting and shows its window once it exists. Connecting is not enough: the kernel
    // accepts the connection for an instance that cannot run (stopped with SIGSTOP, hung), which
    // would leave this launch ending with nothing shown. Connecting waits up to `timeoutMs`, the
    // answer up to `answerTimeoutMs` (`timeoutMs` when negative). False at once when
    // `stopRequested` answers true while it waits.
    static bool signalRunningInstance(const QString &socketPath, int timeoutMs = 500, int answerTimeoutMs = -1,
                                      const StopRequest &stopRequested = {});
    // The owner's side: listens at the socket, from a thread of its own, and answers each later
    // launch's request at once: "starting" until run() has shown the window, then "shown" once the
    // window has come forward. False when the socket cannot be listened at.
    bool listenForLaterLaunches(const QString &socketPath);

private:
    // From the window's first turn of the event loop on: later launches' requests go to the
    // window, and one asked while the application started is carried out.
    void showOnLaterLaunches();
    void bringWindowForward();
    void quitOnSignal();
    int refuse(const QString &message);

    // The message a refused start shows while it waits for its button; a termination signal
    // closes it.
    QMessageBox *m_startUpMessage = nullptr;
    std::unique_ptr<TerminationSignals> m_signals;
    std::unique_ptr<InstanceLock> m_lock;
    // Made after the lock and gone before it: the socket belongs to the owner of the store.
    std::unique_ptr<HandOverListener> m_listener;
    std::unique_ptr<StorePreload> m_preload;
    std::unique_ptr<CrashReporter> m_reporter;
    std::unique_ptr<Updater> m_updater;
    // The window's own state, owned here and handed to the root; made before it and gone after it.
    std::unique_ptr<WindowState> m_windowState;
    std::unique_ptr<AppRoot> m_root;
    std::unique_ptr<DesktopIntegration> m_desktop;
    std::unique_ptr<MainWindow> m_window;
    int m_signalsReceived = 0;
};
