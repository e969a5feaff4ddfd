#pragma once

#include <QDateTime>

#include <functional>

// The one place logic reads the current time. Records stamp their change times and operations
// stamp their events through it, so tests can fix "now" and move it explicitly.
namespace Clock {

// The current instant, as a UTC date-time: the instant of this thread when a ThreadInstant sets
// one, else the source's.
QDateTime now();

// Replaces the time source (tests); an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);

// Fixes now() on the thread that makes the object, for the object's lifetime. Work moved off the
// main thread reads the instant its request was made at, never the source, which belongs to the
// main thread (a test's fixed clock moves under it).
class ThreadInstant
{
public:
    explicit ThreadInstant(const QDateTime &instant);
    ~ThreadInstant();
    ThreadInstant(const ThreadInstant &) = delete;
    ThreadInstant &operator=(const ThreadInstant &) = delete;

private:
    QDateTime m_instant;
    const QDateTime *m_previous;
};

} // namespace Clock

// Fixes the clock for the lifetime of the object; advance() moves it forward.
class FixedClock
{
public:
    explicit FixedClock(const QDateTime &instant);
    ~FixedClock();
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    void set(const QDateTime &instant);
    void advanceSeconds(qint64 seconds);
    void advanceMilliseconds(qint64 milliseconds);
    QDateTime current() const { return m_now; }

private:
    QDateTime m_now;
};
