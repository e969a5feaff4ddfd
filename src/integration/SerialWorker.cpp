/*
 * Runs posted jobs one at a time on a thread made by the first `post`. The mutex guards the queue
 * and both flags, and one condition variable serves the worker and `waitUntilIdle`. `m_thread` is
 * used outside the mutex, so `post` calls must not overlap.
 */
#include "SerialWorker.h"

#include <utility>

SerialWorker::SerialWorker(QString name, QThread::Priority priority)
    : m_name(std::move(name))
    , m_priority(priority)
{
}

SerialWorker::~SerialWorker()
{
    if (!m_thread)
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_changed.notify_all();
    m_thread->wait();
}

void SerialWorker::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_changed.notify_all();
    if (!m_thread) {
        m_thread.reset(QThread::create([this] { run(); }));
        m_thread->setObjectName(m_name);
        m_thread->start(m_priority);
    }
}

void SerialWorker::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobs.empty() && !m_busy; });
}

void SerialWorker::run()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        m_changed.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
        // Ending stops the loop only once the queue is empty.
        if (m_jobs.empty())
            return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Set under the same lock as the removal, so `waitUntilIdle` cannot mistake a running last
        // job for idleness.
        m_busy = true;
        // Unlocked so that others can post while the job runs.
        lock.unlock();
        job();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
