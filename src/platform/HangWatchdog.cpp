#include "HangWatchdog.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <atomic>

// The answer of the watched thread. Shared with the posted calls, which may outlive the watchdog
// while they wait in the event queue.
struct HangWatchdog::Shared
{
    std::atomic<bool> answered{false};
};

HangWatchdog::HangWatchdog(QObject *receiver, std::chrono::milliseconds threshold, std::function<void()> onHang)
    : m_receiver(receiver)
    , m_threshold(std::max(threshold, std::chrono::milliseconds(1)))
    , m_onHang(std::move(onHang))
    , m_shared(std::make_shared<Shared>())
{
    m_thread = std::thread([this] { run(); });
}

HangWatchdog::~HangWatchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void HangWatchdog::ping()
{
    m_shared->answered.store(false);
    QMetaObject::invokeMethod(
        m_receiver, [shared = m_shared] { shared->answered.store(true); }, Qt::QueuedConnection);
}

void HangWatchdog::run()
{
    using Clock = std::chrono::steady_clock;
    // Checking ten times per threshold keeps the report within a tenth of the threshold of the
    // moment it is due, without waking more often than every 10 ms.
    const auto interval = std::clamp(m_threshold / 10, std::chrono::milliseconds(10), std::chrono::milliseconds(250));
    auto pingedAt = Clock::now();
    bool reported = false;
    ping();

    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, interval, [this] { return m_stopping; });
        if (m_stopping)
            break;
        const auto now = Clock::now();
        if (m_shared->answered.load()) {
            reported = false;
            pingedAt = now;
            ping();
            continue;
        }
        if (!reported && now - pingedAt >= m_threshold) {
            reported = true;
            lock.unlock();
            m_onHang();
            lock.lock();
        }
    }
}
