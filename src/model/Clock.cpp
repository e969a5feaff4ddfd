#include "Clock.h"

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}

thread_local const QDateTime *t_threadInstant = nullptr;
} // namespace

QDateTime Clock::now()
{
    if (t_threadInstant)
        return *t_threadInstant;
    if (const auto &s = source())
        return s();
    return QDateTime::currentDateTimeUtc();
}

void Clock::setSource(std::function<QDateTime()> s)
{
    source() = std::move(s);
}

Clock::ThreadInstant::ThreadInstant(const QDateTime &instant)
    : m_instant(instant.toUTC())
    , m_previous(t_threadInstant)
{
    t_threadInstant = &m_instant;
}

Clock::ThreadInstant::~ThreadInstant()
{
    t_threadInstant = m_previous;
}

FixedClock::FixedClock(const QDateTime &instant)
    : m_now(instant.toUTC())
{
    Clock::setSource([this] { return m_now; });
}

FixedClock::~FixedClock()
{
    Clock::setSource({});
}

void FixedClock::set(const QDateTime &instant)
{
    m_now = instant.toUTC();
}

void FixedClock::advanceSeconds(qint64 seconds)
{
    m_now = m_now.addSecs(seconds);
}

void FixedClock::advanceMilliseconds(qint64 milliseconds)
{
    m_now = m_now.addMSecs(milliseconds);
}
