#include "TransferJob.h"

#include <QCoreApplication>

#include <chrono>

namespace {

// How often the window hears of progress at most: often enough for a smooth bar, rarely enough that
// the reports cost nothing beside the work.
constexpr qint64 kReportIntervalMs = 40;

qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void TransferControl::advance(qint64 records)
{
    m_done.fetch_add(records);
    const qint64 now = steadyMilliseconds();
    qint64 last = m_lastReportMs.load();
    if (now - last < kReportIntervalMs || !m_lastReportMs.compare_exchange_strong(last, now))
        return;
    if (m_report)
        m_report();
}

TransferJob::TransferJob(Kind kind, bool cancellable, Work work)
    : m_kind(kind)
    , m_cancellable(cancellable)
    , m_work(std::move(work))
{
    // Posted from the worker; the destructor waits for the worker, and events still posted to a
    // deleted job are dropped with it.
    m_control.m_report = [this] {
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT progressed(); }, Qt::QueuedConnection);
    };
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            cancel();
            waitForFinished();
        });
}

TransferJob::~TransferJob()
{
    if (m_thread.joinable()) {
        if (m_cancellable)
            m_control.m_cancel.store(true);
        m_thread.join();
    }
}

void TransferJob::start()
{
    if (m_started)
        return;
    m_started = true;
    m_control.m_lastReportMs.store(steadyMilliseconds());
    m_thread = std::thread([this] {
        m_completion = m_work(m_control);
        QMetaObject::invokeMethod(
            this, [this] { complete(); }, Qt::QueuedConnection);
    });
}

void TransferJob::cancel()
{
    if (canCancel())
        m_control.m_cancel.store(true);
}

void TransferJob::waitForFinished()
{
    if (!m_started)
        return;
    complete();
}

void TransferJob::complete()
{
    if (m_done)
        return;
    if (m_thread.joinable())
        m_thread.join();
    m_done = true;
    if (m_completion)
        m_message = m_completion();
    Q_EMIT progressed();
    Q_EMIT finished();
}
