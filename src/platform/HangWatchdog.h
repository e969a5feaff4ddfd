#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QObject;

// Notices when the event loop of a thread stops answering. A thread of its own posts a small call
// to `receiver` (an object living in the watched thread) and waits for it to run; when it has not
// run `threshold` after it was posted, the watchdog calls `onHang` once, on the watchdog's thread.
// Only after the event loop has answered again can a later hang be reported. Stops and joins its
// thread when destroyed.
class HangWatchdog
{
public:
    HangWatchdog(QObject *receiver, std::chrono::milliseconds threshold, std::function<void()> onHang);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

private:
    struct Shared;

    void run();
    void ping();

    QObject *m_receiver;
    std::chrono::milliseconds m_threshold;
    std::function<void()> m_onHang;
    std::shared_ptr<Shared> m_shared;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
