#pragma once

#include <QThreadPool>

#include <memory>
#include <utility>

// Lets go of large values on a thread of its own, in the order they were handed over. The rows an
// import reads back to bring memory up to date number in the hundreds of thousands at ten years,
// and freeing them one by one on the window's thread held it for about a hundred milliseconds.
//
// What is handed over must be used by nothing afterwards, and destroying it must be safe on any
// thread: plain values, and Qt's implicitly shared types, whose counts are atomic (a record in
// memory may share a text with a row it took in). The destructor waits until everything handed
// over is gone.
class BackgroundRelease
{
public:
    BackgroundRelease();
    ~BackgroundRelease();
    BackgroundRelease(const BackgroundRelease &) = delete;
    BackgroundRelease &operator=(const BackgroundRelease &) = delete;

    template<class T>
    void release(T &&value)
    {
        // Held by the task alone (a std::function must be copyable, hence the shared pointer), so
        // that the value goes on the pool's thread whenever the task runs.
        m_pool.start([held = std::make_shared<std::decay_t<T>>(std::forward<T>(value))]() mutable { held.reset(); });
        ++m_handedOver;
    }

    // Waits until everything handed over is gone.
    void waitForDone();
    // How many values were handed over so far.
    int handedOver() const { return m_handedOver; }

private:
    QThreadPool m_pool;
    int m_handedOver = 0;
};
