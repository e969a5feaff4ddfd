#pragma once

#include "support/ScopedProcessState.h"
#include "transfer/BackupManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

// A data folder ($XDG_DATA_HOME) of its own for the lifetime of the object, not created yet, so
// the first backup has to make it; the previous value comes back afterwards.
class ScopedDataHome
{
public:
    ScopedDataHome() = default;
    ScopedDataHome(const ScopedDataHome &) = delete;
    ScopedDataHome &operator=(const ScopedDataHome &) = delete;

    QString dataHome() const { return m_root.filePath(QStringLiteral("data")); }
    QString backups() const { return dataHome() + QStringLiteral("/Lumenrake/Backups"); }
    QString backup(const QString &name) const { return backups() + u'/' + name; }
    // A place outside the data folder.
    QString outside(const QString &name) const { return m_root.filePath(name); }

    // Every entry of the backup folder, hidden ones included, by name.
    QStringList names() const
    {
        return QDir(backups()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                         QDir::Name);
    }

private:
    QTemporaryDir m_root;
    ScopedEnvironmentVariable m_variable{"XDG_DATA_HOME", QFile::encodeName(dataHome())};
};

inline QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets the modification time of whatever is at the path, a link itself rather than its target.
inline void setModified(const QString &path, const QDateTime &modified)
{
    const qint64 ms = modified.toMSecsSinceEpoch();
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000L}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

// A file with the given content and modification time, its folders made as needed.
inline void putFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
    file.close();
    setModified(path, modified);
}

inline mode_t permissionsOf(const QString &path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

inline QDateTime modifiedAt(const QString &path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
}

// The disk as it is, except for the steps a test makes fail: as root nothing refuses to list a
// folder or delete a file, so those failures are made here.
struct FailingFileSystem : BackupFileSystem
{
    int listingsBeforeFailure = -1; // the listing after this many succeeds fails; -1 never
    bool failRemoval = false;
    bool failTimestamp = false;
    QStringList removed;

    bool listFolder(const QString &path, std::vector<BackupFolderEntry> *entries, QString *error) override
    {
        if (listingsBeforeFailure == 0) {
            *error = QStringLiteral("Input/output error");
            return false;
        }
        if (listingsBeforeFailure > 0)
            --listingsBeforeFailure;
        return BackupFileSystem::listFolder(path, entries, error);
    }
    bool removeFile(const QString &path, QString *error) override
    {
        if (failRemoval) {
            *error = QStringLiteral("Operation not permitted");
            return false;
        }
        removed << QFileInfo(path).fileName();
        return BackupFileSystem::removeFile(path, error);
    }
    bool setModificationTime(const QString &path, const QDateTime &time) override
    {
        return !failTimestamp && BackupFileSystem::setModificationTime(path, time);
    }
};
