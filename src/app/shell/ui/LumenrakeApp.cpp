#include "LumenrakeApp.h"

#include "app/shell/AppRoot.h"
#include "app/shell/ui/AccessibilityHooks.h"
#include "app/shell/ui/MainWindow.h"
#include "app/shell/ui/Sidebar.h"
#include "integration/CalendarIntegration.h"
#include "integration/ui/CalendarAccessAlert.h"
#include "integration/ui/CalendarConsentPage.h"
#include "integration/ui/DesktopIntegration.h"
#include "kit/WindowState.h"
#include "kit/ui/DesignSystem.h"
#include "model/ModelContext.h"
#include "platform/CrashReporter.h"
#include "platform/TerminationSignals.h"
#include "platform/Updater.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ArchiveImportFlow.h"
#include "transfer/AutomaticBackup.h"
#include "transfer/ui/ArchiveFileDialog.h"
#include "transfer/ui/ImportDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QMessageBox>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>

namespace {

// One attempt at the store's lock, its folder made first (a first launch has none yet).
InstanceLock::Result tryStoreLock(InstanceLock &lock, const QString &storePath)
{
    const QString lockPath = InstanceLock::lockPathFor(storePath);
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    return lock.acquire(lockPath);
}

} // namespace

LumenrakeApp::HeadStart LumenrakeApp::headStart()
{
    HeadStart start;
    const QString storePath = ModelContext::defaultStorePath();
    auto lock = std::make_unique<InstanceLock>();
    // Anything but the store free to take is left to run(), which hands over or explains.
    if (tryStoreLock(*lock, storePath) != InstanceLock::Result::acquired)
        return start;
    start.lock = std::move(lock);
    // From now on a later launch is answered, however long the rest of the start takes.
    start.listener = std::make_unique<HandOverListener>();
    if (!start.listener->listen(instanceSocketPath(storePath)))
        qWarning("Lumenrake: later launches cannot reach this one: %s", qPrintable(start.listener->errorString()));
    // The history waits in the store until a screen or an operation reads it (see ModelContext).
    start.preload = std::make_unique<StorePreload>(storePath, StoreLoading::recent);
    return start;
}

LumenrakeApp::LumenrakeApp(HeadStart start)
    : m_lock(std::move(start.lock))
    , m_listener(std::move(start.listener))
    , m_preload(std::move(start.preload))
{
    // Before any window: what a screen reader reads of each is read through them from the start.
    installAccessibilityHooks();
}

LumenrakeApp::~LumenrakeApp()
{
    // No later launch is handed to a window that goes: its request is left unanswered (the
    // launch then finds the store free or the next owner).
    m_listener.reset();
    // The window goes before the root it shows, and so do the reminders and the tray item.
    m_window.reset();
    m_desktop.reset();
    m_root.reset();
    m_windowState.reset();
}

QString LumenrakeApp::instanceSocketPath(const QString &storePath)
{
    // The runtime folder belongs to the user alone (0700), so no one else can answer for us. Each
    // store has its own socket, named after its real place on disk: launches on different stores
    // do not meet, and two paths to one store find the same owner.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QFileInfo store(storePath);
    const QString storeFolder = QFileInfo(store.absolutePath()).canonicalFilePath();
    const QString place = (storeFolder.isEmpty() ? store.absolutePath() : storeFolder) + u'/' + store.fileName();
    const QByteArray key = QCryptographicHash::hash(place.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QDir(folder).filePath(QStringLiteral("lumenrake-%1.socket").arg(QString::fromLatin1(key)));
}

namespace {
// How long a launch waiting for the owner goes without asking whether it should stop.
constexpr int kStopCheckMs = 50;

// Waits in short slices with one of the socket's waitFor… functions until it succeeds, the socket
// fails, the deadline passes or a stop is requested.
template<class Wait>
bool waitInSlices(QLocalSocket &socket, const QDeadlineTimer &deadline, const LumenrakeApp::StopRequest &stopRequested,
                  Wait wait)
{
    for (;;) {
        if (stopRequested && stopRequested())
            return false;
        if (wait(int(std::clamp<qint64>(deadline.remainingTime(), 0, kStopCheckMs))))
            return true;
        if (deadline.hasExpired() || socket.state() == QLocalSocket::UnconnectedState)
            return false;
    }
}

} // namespace

bool LumenrakeApp::signalRunningInstance(const QString &socketPath, int timeoutMs, int answerTimeoutMs,
                                         const StopRequest &stopRequested)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!waitInSlices(socket, QDeadlineTimer(timeoutMs), stopRequested,
                      [&socket](int slice) { return socket.waitForConnected(slice); }))
        return false;
    socket.write(HandOverListener::kShowRequest);
    socket.waitForBytesWritten(timeoutMs);
    const QDeadlineTimer deadline(answerTimeoutMs < 0 ? timeoutMs : answerTimeoutMs);
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!waitInSlices(socket, deadline, stopRequested,
                          [&socket](int slice) { return socket.waitForReadyRead(slice); }))
            return false;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer == HandOverListener::kShownAnswer || answer == HandOverListener::kStartingAnswer;
}

LumenrakeApp::Claim LumenrakeApp::claimStore(InstanceLock &lock, const QString &storePath, int waitMs,
                                             const StopRequest &stopRequested)
{
    switch (tryStoreLock(lock, storePath)) {
    case InstanceLock::Result::acquired: return Claim::owner;
    case InstanceLock::Result::failed: return Claim::failed;
    case InstanceLock::Result::heldElsewhere: break;
    }
    // The owner listens from the moment it holds the lock (a thread of its own answers at once, even
    // while it starts), but that moment may be just after ours.
    const QString socketPath = instanceSocketPath(storePath);
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        // An owner that accepts the connection may still be busy for a moment: it has the rest of
        // the wait to answer.
        const qint64 remaining = deadline.remainingTime();
        if (signalRunningInstance(socketPath, int(std::clamp<qint64>(remaining, 100, 1000)),
                                  int(std::max<qint64>(remaining, 100)), stopRequested))
            return Claim::handedOver;
        if (stopRequested && stopRequested())
            return Claim::stopped;
        if (tryStoreLock(lock, storePath) == InstanceLock::Result::acquired)
            return Claim::owner; // the owner ended meanwhile
        if (deadline.hasExpired())
            return Claim::unreachable;
        QThread::msleep(kStopCheckMs);
    }
}

bool LumenrakeApp::listenForLaterLaunches(const QString &socketPath)
{
    m_listener = std::make_unique<HandOverListener>();
    if (!m_listener->listen(socketPath)) {
        // Later launches cannot reach this one; they say that Lumenrake is already running.
        qWarning("Lumenrake: cannot listen at %s: %s", qPrintable(socketPath), qPrintable(m_listener->errorString()));
        return false;
    }
    return true;
}

void LumenrakeApp::showOnLaterLaunches()
{
    if (!m_listener)
        return;
    // Called on the listener's thread; the window comes forward on this one, and the launch that
    // asked ends on the answer. A request never carried out (the application ends first) closes
    // unanswered.
    const bool askedWhileStarting = m_listener->handRequestsTo(
        [this](std::shared_ptr<HandOverListener::Request> request) {
            QMetaObject::invokeMethod(
                this,
                [this, request] {
                    bringWindowForward();
                    request->answer(HandOverListener::kShownAnswer);
                },
                Qt::QueuedConnection);
        });
    if (askedWhileStarting)
        bringWindowForward();
}

void LumenrakeApp::bringWindowForward()
{
    if (m_window)
        m_window->bringForward();
}

void LumenrakeApp::quitOnSignal()
{
    // Quitting goes the way Ctrl+Q does: the window's close saves what is pending and asks when
    // that cannot be written. A signal repeated while the question waits tries the save once more
    // and then insists: the window closes without the changes. (Qt's own quit would not do: it
    // first closes the windows, and the window refuses while its changes cannot be written.)
    ++m_signalsReceived;
    if (!m_window) {
        // No window yet: nothing is open that could be saved. A start-up message (a refused
        // store, "already running") runs a loop of its own, which quit() does not end: close it,
        // and the launch ends as after its button.
        if (m_startUpMessage)
            m_startUpMessage->done(0);
        QCoreApplication::quit();
        return;
    }
    if (!m_window->quitApplication() && m_signalsReceived > 1)
        m_window->quitDiscardingChanges();
}

int LumenrakeApp::refuse(const QString &message)
{
    // Also for a launch from a terminal or a session's log, where no one may see the box.
    qWarning("Lumenrake: %s", qPrintable(message));
    applyDesignSystem(*qApp);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Lumenrake"), message, QMessageBox::NoButton);
    box.setTextFormat(Qt::PlainText);
    box.addButton(QStringLiteral("終了"), QMessageBox::AcceptRole);
    m_startUpMessage = &box;
    box.exec();
    m_startUpMessage = nullptr;
    return 1;
}

int LumenrakeApp::run()
{
    m_signals = std::make_unique<TerminationSignals>();
    connect(m_signals.get(), &TerminationSignals::received, this, &LumenrakeApp::quitOnSignal);

    // Nothing of the store is read before it belongs to this process.
    const QString storePath = ModelContext::defaultStorePath();
    Claim claim = Claim::owner; // when headStart() took it
    if (!m_lock) {
        m_lock = std::make_unique<InstanceLock>();
        // The event loop does not run yet: the wait asks the signals itself, so that a signal
        // ends the launch at once as it would later.
        TerminationSignals *termination = m_signals.get();
        claim = claimStore(*m_lock, storePath, kHandOverWaitMs, [termination] { return termination->hasPending(); });
    }
    switch (claim) {
    case Claim::owner: break;
    case Claim::handedOver:
    case Claim::stopped: return 0;
    case Claim::unreachable: {
        // Not reachable, or reached and silent (stopped, hung): either way it does not respond.
        const int refused = refuse(QStringLiteral("Lumenrake はすでに起動していますが、応答していません。\n"
                                                  "データファイル「%1」は、起動中の Lumenrake が使っています。")
                                       .arg(storePath));
        // This launch only waited for the one that owns the store: a termination signal that ends
        // its message ends it as a quit does, as the signal would have during the wait. Its button
        // says the launch could not open the store.
        return m_signalsReceived > 0 ? 0 : refused;
    }
    case Claim::failed: {
        const int number = m_lock->errorNumber();
        const bool readOnly = number == EROFS || number == EACCES || number == EPERM;
        const StoreOpenError error{readOnly ? StoreOpenError::Kind::ReadOnly : StoreOpenError::Kind::CannotOpen,
                                   storePath, m_lock->errorString()};
        return refuse(error.message());
    }
    }
    // From here on a later launch is answered (headStart() may have begun already).
    if (!m_listener)
        listenForLaterLaunches(instanceSocketPath(storePath));
#ifdef LUMENRAKE_TEST_SEAMS
    // Test builds only: the launch tests slow the owner's start, to show that later launches are
    // answered meanwhile. A termination signal ends the wait.
    if (const int slowStartMs = qEnvironmentVariableIntValue("LUMENRAKE_TEST_SLOW_START_MS"); slowStartMs > 0) {
        const QDeadlineTimer slowStart(slowStartMs);
        while (!slowStart.hasExpired() && !m_signals->hasPending())
            QThread::msleep(20);
    }
#endif

    CrashReporterOptions options;
    configureCrashReporting(options);
    m_reporter = std::make_unique<CrashReporter>();
    m_reporter->start(options);
    m_updater = Updater::createFromBuildConfiguration();

    applyDesignSystem(*qApp);
    QApplication::setWindowIcon(appIconImage());

    // A long history may still be read: the wait goes into loading fonts that the window loads
    // otherwise. A store read by now waits for nothing, and the window loads its fonts itself.
    if (m_preload)
        AppFonts::loadCommonFonts([this] { return !m_preload->isReady(); });

    // A store that cannot be used is never recreated or overwritten: say so and quit.
    StoreOpenError error;
    auto context = m_preload ? m_preload->take(&error) : ModelContext::open(storePath, &error, StoreLoading::recent);
    m_preload.reset();
    if (!context)
        return refuse(error.message());
    // A new root gets a new window state; the toast's clearing goes through the root's queue.
    m_windowState = std::make_unique<WindowState>(
        [this](std::function<void()> work, int delayMs) { m_root->day().queue(std::move(work), delayMs); });
    m_root = std::make_unique<AppRoot>(std::move(context), std::make_unique<AppSettings>(), *m_windowState);
    // Before the window: showing it runs the start-up sequence, which takes the day's backup. That
    // one is written on a thread of its own from the saved store, so neither the first frame nor
    // the tick waits for the whole history, and the history is not kept in memory for it.
    m_root->setBackupHooks(&m_root->automaticBackup());
    m_root->automaticBackup().setBackgroundStartUp(&m_root->modelContext());
    m_root->archiveExport().setInBackground(true);
    m_root->archiveExport().removeInterruptedWrite();
    m_root->archiveImport().setInBackground(true);
    m_root->setCalendarHooks(&m_root->calendarIntegration().controls());
    m_desktop = std::make_unique<DesktopIntegration>(
        m_root->day(), m_root->execution(), m_root->executionOrder(), m_root->compactPanelSetting(),
        [this] { bringWindowForward(); },
        // The tray's quit is Ctrl+Q's: the same action, so the same orderly way out.
        [this] {
            if (m_window)
                m_window->quitAction()->trigger();
        });
    m_window = std::make_unique<MainWindow>(*m_root, *m_windowState, m_updater.get());
    // With a tray to come back from, closing the window leaves the day running (the tick, the
    // reminders, the calendar, the saves and backups, the tray item and the floating panel);
    // without one nothing could bring the window back, so closing quits. A tray that goes while
    // the window is away brings it back at once.
    m_window->setKeepsRunningWhenClosed([this] { return m_desktop && m_desktop->trayItem(); });
    connect(&m_desktop->trayWatch(), &StatusNotifierWatch::availabilityChanged, this, [this](bool available) {
        if (!available && m_window && m_window->isClosedToBackground())
            bringWindowForward();
    });
    m_window->setNotificationManager(&m_desktop->notificationManager());
    CalendarConsentPage::install(m_window.get());
    new CalendarAccessAlert(m_root->calendarManager(), m_window.get());
    m_root->archiveExport().setSaveDialog(std::make_unique<ArchiveFileDialog>(m_window.get()));
    m_root->archiveImport().setDialogs(std::make_unique<ImportDialogs>(m_window.get()));
    m_window->show();
    // Once the loop turns, a later launch's request goes to the window.
    QTimer::singleShot(0, this, &LumenrakeApp::showOnLaterLaunches);
    return QApplication::exec();
}
