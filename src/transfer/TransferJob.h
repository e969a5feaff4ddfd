#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

// What a worker thread and the window share while a transfer runs: how many records are done of
// how many, and whether the user asked to stop. The worker writes, the window reads.
class TransferControl
{
public:
    void setTotal(qint64 total) { m_total.store(total); }
    // Counts records done; tells the window at most every few dozen milliseconds.
    void advance(qint64 records = 1);
    // From here on the work cannot be cancelled any more (an import committing its transaction).
    void enterCommit() { m_committing.store(true); }
    bool cancelRequested() const { return m_cancel.load(); }

    qint64 done() const { return m_done.load(); }
    qint64 total() const { return m_total.load(); }
    bool committing() const { return m_committing.load(); }

private:
    friend class TransferJob;

    std::atomic<qint64> m_done{0};
    std::atomic<qint64> m_total{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_committing{false};
    std::atomic<qint64> m_lastReportMs{0};
    std::function<void()> m_report;
};

// One long transfer (an export, a backup, an import) on a worker thread of its own, so that the
// window keeps drawing while it reads and writes the store and the file. The work runs on the
// worker with the control; what it returns runs afterwards on the thread that made the job (its
// event loop delivers it), and then finished() is emitted with the line for the user.
//
// A job is made for one run and deleted by its owner; deleting it (or the application quitting)
// asks a cancellable one to stop and waits for the worker.
class TransferJob : public QObject
{
    Q_OBJECT
public:
    enum class Kind { exportArchive, backup, importArchive };
    // Runs on the worker; returns what is to be done on the job's own thread once it is over
    // (its result: the line the user is shown, or nothing).
    using Completion = std::function<std::optional<QString>()>;
    using Work = std::function<Completion(TransferControl &)>;

    TransferJob(Kind kind, bool cancellable, Work work);
    ~TransferJob() override;

    Kind kind() const { return m_kind; }
    void start();
    // Asks a cancellable job to stop before it commits; the work decides what stopping means.
    void cancel();
    bool canCancel() const { return m_cancellable && !m_control.committing() && !m_control.cancelRequested(); }
    bool isRunning() const { return m_started && !m_done; }
    bool isDone() const { return m_done; }
    const std::optional<QString> &message() const { return m_message; }

    qint64 done() const { return m_control.done(); }
    qint64 total() const { return m_control.total(); }

    // Waits for the worker and runs its completion now, on this thread, instead of at the next turn
    // of the event loop: for the quitting application and for tests, which so wait without a timer.
    void waitForFinished();

Q_SIGNALS:
    // The counts moved (delivered on the job's thread, throttled by the worker).
    void progressed();
    // The completion ran; message() holds its line.
    void finished();

private:
    void complete();

    Kind m_kind;
    bool m_cancellable;
    Work m_work;
    TransferControl m_control;
    std::thread m_thread;
    // Written by the worker before it ends; read after it was joined.
    Completion m_completion;
    std::optional<QString> m_message;
    bool m_started = false;
    bool m_done = false;
};
