#pragma once

#include <QString>

// Exclusive ownership of a store for the life of the process: an advisory lock (flock) on a small
// file beside the store. The kernel releases it however the process ends, kill -9 included, so a
// lock file left behind never keeps a later launch out, and taking the lock is one atomic step:
// of two launches at the same moment exactly one owns the store.
class InstanceLock
{
public:
    enum class Result {
        acquired,      // this process owns the store now
        heldElsewhere, // another process owns it
        failed,        // the lock file cannot be created or locked (see errorNumber())
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // The lock file that guards a store: "<store name>.lock" in the store's folder.
    static QString lockPathFor(const QString &storePath);

    Result acquire(const QString &lockPath);
    bool isHeld() const { return m_fd >= 0; }
    // The system's error number of the last failure, and its description.
    int errorNumber() const { return m_errno; }
    QString errorString() const;

private:
    int m_fd = -1;
    int m_errno = 0;
};
