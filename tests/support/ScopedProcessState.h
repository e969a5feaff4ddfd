#pragma once

#include "kit/MotionSystem.h"

#include <QByteArray>
#include <QLocale>

#include <optional>

// Guards over state the whole test process shares (the default locale, the reduce-motion setting
// and policy, environment variables). A test sets such state only through one of them, declared
// at the top of the test or as a member of its fixture: the guard puts the state back when it goes
// out of scope, on every way out of the test, a failed ASSERT_… (which returns early) included, so
// the cases that follow in the same shard start from the state they expect.

// QLocale's default locale, put back as it was.
class ScopedDefaultLocale
{
public:
    explicit ScopedDefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~ScopedDefaultLocale() { QLocale::setDefault(m_previous); }
    ScopedDefaultLocale(const ScopedDefaultLocale &) = delete;
    ScopedDefaultLocale &operator=(const ScopedDefaultLocale &) = delete;

    void set(const QLocale &locale) { QLocale::setDefault(locale); }

private:
    QLocale m_previous; // the default while the guard is made
};

// The system's reduce-motion setting as SystemReduceMotion reads it; the default reader (the
// desktop's files) and the motion policy widgets read are put back.
class ScopedReduceMotion
{
public:
    explicit ScopedReduceMotion(bool on) { set(on); }
    ~ScopedReduceMotion()
    {
        SystemReduceMotion::setReader({});
        setCurrentAppMotionPolicy(m_previousPolicy);
    }
    ScopedReduceMotion(const ScopedReduceMotion &) = delete;
    ScopedReduceMotion &operator=(const ScopedReduceMotion &) = delete;

    void set(bool on)
    {
        SystemReduceMotion::setReader([on] { return on; });
    }

private:
    AppMotionPolicy m_previousPolicy = currentAppMotionPolicy();
};

// The motion policy every animated widget reads, put back as it was.
class ScopedMotionPolicy
{
public:
    explicit ScopedMotionPolicy(AppMotionPolicy policy) { setCurrentAppMotionPolicy(policy); }
    ~ScopedMotionPolicy() { setCurrentAppMotionPolicy(m_previous); }
    ScopedMotionPolicy(const ScopedMotionPolicy &) = delete;
    ScopedMotionPolicy &operator=(const ScopedMotionPolicy &) = delete;

    void set(AppMotionPolicy policy) { setCurrentAppMotionPolicy(policy); }

private:
    AppMotionPolicy m_previous = currentAppMotionPolicy();
};

// An environment variable, put back as it was, or removed when it was not set.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char *name, const QByteArray &value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_previous = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnvironmentVariable()
    {
        if (m_previous)
            qputenv(m_name, *m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable &) = delete;
    ScopedEnvironmentVariable &operator=(const ScopedEnvironmentVariable &) = delete;

private:
    const char *m_name;
    std::optional<QByteArray> m_previous;
};
