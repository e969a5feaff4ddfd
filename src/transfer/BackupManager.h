#pragma once

#include "AtomicFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// Why a step of writing, listing or rotating backups failed: the step, the path it worked on and
// the system's own reason, passed on as the system gave it.
struct BackupError
{
    enum class Step { createFolder, writeFile, listFolder, removeBackup };

    Step step = Step::writeFile;
    QString path;
    QString reason;

    // A Japanese sentence for the user: what could not be done, where, and the system's reason.
    QString description() const;
};

// One entry of a folder as the file system reports it, links not followed.
struct BackupFolderEntry
{
    QString name;
    bool regularFile = false;
    std::optional<QDateTime> modified; // absent when it could not be read
};

// Every file operation of the backup store. The shared instance works on the disk; tests derive
// from it to make one step fail where the system would not (a root process passes every
// permission check).
class BackupFileSystem
{
public:
    virtual ~BackupFileSystem() = default;

    static BackupFileSystem &shared();

    // Creates the folder and its missing parents, each readable by the user alone; an existing
    // folder (or a link to one) is fine, anything else standing in the way is an error.
    virtual bool makeFolder(const QString &path, QString *error);
    // Whether anything at all is at the path, a dangling link included.
    virtual bool exists(const QString &path);
    // Writes the content to a new file readable by the user alone, atomically: the name holds all
    // of it or, after a failure, nothing new. `error` is set when the file system failed, not when
    // the content did.
    virtual bool writeFile(const QString &path, const FileContent &content, QString *error);
    virtual bool setModificationTime(const QString &path, const QDateTime &time);
    virtual std::optional<QDateTime> modificationTime(const QString &path);
    // The folder's entries without "." and ".."; nothing at the path gives no entries.
    virtual bool listFolder(const QString &path, std::vector<BackupFolderEntry> *entries, QString *error);
    // Removes one file, never a folder.
    virtual bool removeFile(const QString &path, QString *error);
};

// One backup file as found on disk.
struct BackupSnapshot
{
    QString path;
    QDateTime createdAt; // the file's modification time

    QString fileName() const;
    bool operator==(const BackupSnapshot &) const = default;
};

// The automatic backups: archive texts written under timestamped names into one folder, of which
// only the newest few are kept. Keeps nothing between calls; every call works on what is on disk.
class BackupManager
{
public:
    static constexpr int kDefaultGenerations = 7;

    // `folder` defaults to defaultFolder(). Links in the folder's path are resolved once, here, so
    // every later step works on the same place; nothing on disk changes.
    explicit BackupManager(BackupFileSystem &fileSystem = BackupFileSystem::shared(),
                           std::optional<QString> folder = std::nullopt, int maximumGenerations = kDefaultGenerations);

    // "Lumenrake/Backups" in the user's data folder ($XDG_DATA_HOME), beside the store.
    static QString defaultFolder();
    // "Lumenrake-Auto-" and the time in UTC as "yyyyMMdd-HHmmss-SSS", whatever the user's locale,
    // calendar or zone.
    static QString baseName(const QDateTime &backupTime);

    const QString &folder() const { return m_folder; }

    // Writes the text as a new backup stamped with the backup time, then deletes the oldest
    // backups beyond the newest maximumGenerations. The new one is always kept: a backup time
    // earlier than the others (a clock set back) never makes it delete what it just wrote. Fails
    // with the step that failed; after a failed rotation the new file stays.
    std::optional<BackupSnapshot> createBackup(const QByteArray &json, const QDateTime &backupTime,
                                               BackupError *error = nullptr) const;
    // The same with the text written piece by piece as `content` produces it. When the content
    // fails, no file is left and `error` keeps the step writeFile with an empty reason: the
    // content knows why.
    std::optional<BackupSnapshot> createBackup(const FileContent &content, const QDateTime &backupTime,
                                               BackupError *error = nullptr) const;

    // The backups in the folder, newest first: regular files (links are not followed), not
    // hidden, named "Lumenrake-Auto-…" or "Marrowind-Auto-…" with the extension "json" in any
    // letter case. Equal times stand by counter, highest first, the name without one last. An
    // absent folder has none; one that cannot be read fails.
    std::optional<std::vector<BackupSnapshot>> backupSnapshots(BackupError *error = nullptr) const;

private:
    QString uniqueBackupPath(const QDateTime &backupTime) const;
    bool pruneOldBackups(const QString &keptPath, BackupError *error) const;
    // Removes the temporary files of earlier writes that were cut short (see the source).
    void removeLeftoverTemporaryFiles() const;

    BackupFileSystem &m_fileSystem;
    QString m_folder;
    int m_maximumGenerations;
};
