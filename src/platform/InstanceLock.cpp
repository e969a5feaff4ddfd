#include "InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the only descriptor releases the lock
}

QString InstanceLock::lockPathFor(const QString &storePath)
{
    const QFileInfo store(storePath);
    return store.dir().filePath(store.completeBaseName() + QStringLiteral(".lock"));
}

InstanceLock::Result InstanceLock::acquire(const QString &lockPath)
{
    if (m_fd >= 0)
        return Result::acquired;
    const QByteArray path = QFile::encodeName(lockPath);
    // Close-on-exec: a program started from here must not hold the store after we are gone.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_errno = errno;
        return Result::failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        m_errno = errno;
        ::close(fd);
        return m_errno == EWOULDBLOCK ? Result::heldElsewhere : Result::failed;
    }
    m_fd = fd;
    m_errno = 0;
    return Result::acquired;
}

QString InstanceLock::errorString() const
{
    return QString::fromLocal8Bit(std::strerror(m_errno));
}
