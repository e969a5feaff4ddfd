#pragma once

#include <QString>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// One thread, made at the first job and kept, that runs the jobs given to it one after another in
// their order. A thread made for each job (the calendar is read every minute) gets an allocator
// arena of its own from glibc, which keeps the arena's pages once the thread is gone: over a long
// day the resident memory grew by megabytes of them. The one thread reuses its arena.
class SerialWorker
{
public:
    SerialWorker(QString name, QThread::Priority priority);
    // Runs the jobs still given, then ends the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // Queues `job`, to run on the worker's thread after those given before it; returns at once.
    void post(std::function<void()> job);
    // Returns once every job given so far has ended.
    void waitUntilIdle();

private:
    void run();

    const QString m_name;
    const QThread::Priority m_priority;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_jobs;
    bool m_busy = false;
    bool m_ending = false;
    std::unique_ptr<QThread> m_thread;
};
