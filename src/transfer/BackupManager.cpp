#include "BackupManager.h"

#include "AtomicFile.h"

#include "model/CodePointOrder.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kWrittenPrefix = QStringLiteral("Lumenrake-Auto-");
// Backups of the application's earlier name are listed and rotated like its own, never written.
const QString kEarlierPrefix = QStringLiteral("Marrowind-Auto-");

// The name under which a backup was being written where the file system offers no unnamed
// temporary files (NFS, some FUSE file systems): the backup's own name, a dot and the six letters
// or digits the temporary file's template draws. A write cut short by a kill leaves it behind.
bool isLeftoverTemporaryName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^Lumenrake-Auto-[0-9]{8}-[0-9]{6}-[0-9]{3}(-[0-9]+)?\\.json\\.[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

QDateTime modificationTimeOf(const struct stat &st)
{
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The path with the links of its existing part resolved. The part that does not exist yet is
// kept as named: it is created later, and construction changes nothing on disk.
QString resolvedFolder(const QString &path)
{
    QString head = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(head) && head != QDir::rootPath()) {
        const QFileInfo info(head);
        missing.prepend(info.fileName());
        head = info.path();
    }
    const QString canonical = QFileInfo(head).canonicalFilePath();
    QString resolved = canonical.isEmpty() ? head : canonical;
    for (const QString &part : std::as_const(missing))
        resolved = QDir(resolved).filePath(part);
    return resolved;
}

// What orders backups of the same time: the name without its counter, then the counter ("-2",
// "-3" after the timestamp; none counts as 1). A plain comparison of whole names would put the
// name without a counter first, since "." sorts above "-".
struct NameOrder
{
    QString stem;
    QString counter; // decimal digits without leading zeros

    explicit NameOrder(const QString &fileName)
    {
        static const QRegularExpression counted(QStringLiteral("^(.*[0-9]{8}-[0-9]{6}-[0-9]{3})-([0-9]+)$"));
        const QString base = fileName.left(fileName.lastIndexOf(u'.'));
        const QRegularExpressionMatch match = counted.match(base);
        if (!match.hasMatch()) {
            stem = base;
            counter = QStringLiteral("1");
            return;
        }
        stem = match.captured(1);
        counter = match.captured(2);
        qsizetype zeros = 0;
        while (zeros + 1 < counter.size() && counter[zeros] == u'0')
            ++zeros;
        counter.remove(0, zeros);
    }

    // Negative when this name stands before the other's.
    int compareDescending(const NameOrder &other) const
    {
        if (const int c = compareCodePoints(other.stem, stem))
            return c;
        if (counter.size() != other.counter.size())
            return counter.size() > other.counter.size() ? -1 : 1;
        return compareCodePoints(other.counter, counter);
    }
};

bool isBackupName(const QString &name)
{
    if (name.startsWith(u'.'))
        return false;
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || name.mid(dot + 1).toLower() != u"json")
        return false;
    const QStringView base = QStringView(name).left(dot);
    return base.startsWith(kWrittenPrefix) || base.startsWith(kEarlierPrefix);
}

} // namespace

// ---- Errors

QString BackupError::description() const
{
    QString what;
    switch (step) {
    case Step::createFolder: what = QStringLiteral("バックアップフォルダ「%1」を作成できません"); break;
    case Step::writeFile: what = QStringLiteral("バックアップファイル「%1」に書き込めません"); break;
    case Step::listFolder: what = QStringLiteral("バックアップフォルダ「%1」を読めません"); break;
    case Step::removeBackup: what = QStringLiteral("古いバックアップ「%1」を削除できません"); break;
    }
    return what.arg(path) + QStringLiteral("（%1）").arg(reason);
}

// ---- The file system

BackupFileSystem &BackupFileSystem::shared()
{
    static BackupFileSystem fileSystem;
    return fileSystem;
}

bool BackupFileSystem::makeFolder(const QString &path, QString *error)
{
    const QByteArray target = QFile::encodeName(QDir::cleanPath(path));
    // Each missing folder on the way is made in turn, so that the parents get the same private mode.
    for (qsizetype end = target.indexOf('/', 1);; end = target.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? target : target.left(end);
        if (::mkdir(part.constData(), 0700) != 0) {
            const int number = errno;
            struct stat st;
            if (number != EEXIST) {
                *error = qt_error_string(number);
                return false;
            }
            if (::stat(part.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                *error = qt_error_string(ENOTDIR);
                return false;
            }
        }
        if (end < 0)
            return true;
    }
}

bool BackupFileSystem::exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool BackupFileSystem::writeFile(const QString &path, const FileContent &content, QString *error)
{
    return writeFileAtomically(path, content, error, FileAccess::ownerOnly);
}

bool BackupFileSystem::setModificationTime(const QString &path, const QDateTime &time)
{
    const qint64 ms = time.toMSecsSinceEpoch();
    const qint64 seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), long(ms - seconds * 1000) * 1000000L}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<QDateTime> BackupFileSystem::modificationTime(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return modificationTimeOf(st);
}

bool BackupFileSystem::listFolder(const QString &path, std::vector<BackupFolderEntry> *entries, QString *error)
{
    entries->clear();
    DIR *dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir) {
        if (errno == ENOENT)
            return true;
        *error = qt_error_string(errno);
        return false;
    }
    const int dirFd = ::dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        BackupFolderEntry folderEntry;
        folderEntry.name = QFile::decodeName(name);
        struct stat st;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            folderEntry.regularFile = S_ISREG(st.st_mode);
            folderEntry.modified = modificationTimeOf(st);
        }
        entries->push_back(std::move(folderEntry));
    }
    const int number = errno;
    ::closedir(dir);
    if (number != 0) {
        *error = qt_error_string(number);
        return false;
    }
    return true;
}

bool BackupFileSystem::removeFile(const QString &path, QString *error)
{
    if (::unlink(QFile::encodeName(path).constData()) == 0)
        return true;
    *error = qt_error_string(errno);
    return false;
}

// ---- Snapshots and the manager

QString BackupSnapshot::fileName() const
{
    return QFileInfo(path).fileName();
}

BackupManager::BackupManager(BackupFileSystem &fileSystem, std::optional<QString> folder, int maximumGenerations)
    : m_fileSystem(fileSystem)
    , m_folder(resolvedFolder(folder.value_or(defaultFolder())))
    , m_maximumGenerations(std::max(0, maximumGenerations))
{
}

QString BackupManager::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Lumenrake/Backups"));
}

QString BackupManager::baseName(const QDateTime &backupTime)
{
    const QDateTime utc = backupTime.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    return kWrittenPrefix
        + QString::asprintf("%04d%02d%02d-%02d%02d%02d-%03d", day.year(), day.month(), day.day(), time.hour(),
                            time.minute(), time.second(), time.msec());
}

QString BackupManager::uniqueBackupPath(const QDateTime &backupTime) const
{
    const QString base = QDir(m_folder).filePath(baseName(backupTime));
    QString candidate = base + QStringLiteral(".json");
    for (qint64 counter = 2; m_fileSystem.exists(candidate); ++counter)
        candidate = base + u'-' + QString::number(counter) + QStringLiteral(".json");
    return candidate;
}

std::optional<BackupSnapshot> BackupManager::createBackup(const QByteArray &json, const QDateTime &backupTime,
                                                          BackupError *error) const
{
    return createBackup([&json](QIODevice &device) { return writeWhole(device, json); }, backupTime, error);
}

std::optional<BackupSnapshot> BackupManager::createBackup(const FileContent &content, const QDateTime &backupTime,
                                                          BackupError *error) const
{
    BackupError failure;
    QString reason;
    if (!m_fileSystem.makeFolder(m_folder, &reason)) {
        failure = {BackupError::Step::createFolder, m_folder, reason};
    } else {
        removeLeftoverTemporaryFiles();
        const QString path = uniqueBackupPath(backupTime);
        if (!m_fileSystem.writeFile(path, content, &reason)) {
            failure = {BackupError::Step::writeFile, path, reason};
        } else {
            // A file that keeps the time of writing still sorts close to where it belongs.
            m_fileSystem.setModificationTime(path, backupTime);
            if (pruneOldBackups(path, &failure))
                return BackupSnapshot{path, m_fileSystem.modificationTime(path).value_or(backupTime)};
        }
    }
    if (error)
        *error = failure;
    return std::nullopt;
}

void BackupManager::removeLeftoverTemporaryFiles() const
{
    // Only regular files of exactly our temporary names: never a folder, a link or anything of the
    // user's. What cannot be listed or removed now is tried again at the next backup.
    std::vector<BackupFolderEntry> entries;
    QString reason;
    if (!m_fileSystem.listFolder(m_folder, &entries, &reason))
        return;
    for (const BackupFolderEntry &entry : entries) {
        if (entry.regularFile && isLeftoverTemporaryName(entry.name))
            m_fileSystem.removeFile(QDir(m_folder).filePath(entry.name), &reason);
    }
}

bool BackupManager::pruneOldBackups(const QString &keptPath, BackupError *error) const
{
    const std::optional<std::vector<BackupSnapshot>> snapshots = backupSnapshots(error);
    if (!snapshots)
        return false;
    int kept = 1; // the new backup, wherever its time puts it
    for (const BackupSnapshot &snapshot : *snapshots) {
        if (snapshot.path == keptPath)
            continue;
        if (kept < m_maximumGenerations) {
            ++kept;
            continue;
        }
        QString reason;
        if (!m_fileSystem.removeFile(snapshot.path, &reason)) {
            *error = {BackupError::Step::removeBackup, snapshot.path, reason};
            return false;
        }
    }
    return true;
}

std::optional<std::vector<BackupSnapshot>> BackupManager::backupSnapshots(BackupError *error) const
{
    std::vector<BackupFolderEntry> entries;
    QString reason;
    if (!m_fileSystem.listFolder(m_folder, &entries, &reason)) {
        if (error)
            *error = {BackupError::Step::listFolder, m_folder, reason};
        return std::nullopt;
    }
    struct Listed
    {
        BackupSnapshot snapshot;
        NameOrder order;
        QString name;
    };
    std::vector<Listed> listed;
    for (const BackupFolderEntry &entry : entries) {
        // A folder or a link named like a backup is not one: rotation must never remove a folder
        // with what it holds, nor reach through a link.
        if (!entry.regularFile || !entry.modified || !isBackupName(entry.name))
            continue;
        listed.push_back({{QDir(m_folder).filePath(entry.name), *entry.modified}, NameOrder(entry.name), entry.name});
    }
    std::stable_sort(listed.begin(), listed.end(), [](const Listed &a, const Listed &b) {
        if (a.snapshot.createdAt != b.snapshot.createdAt)
            return a.snapshot.createdAt > b.snapshot.createdAt;
        if (const int c = a.order.compareDescending(b.order))
            return c < 0;
        // The same name in another letter case of the extension: an order that does not depend on
        // the folder's.
        return compareCodePoints(b.name, a.name) < 0;
    });
    std::vector<BackupSnapshot> out;
    out.reserve(listed.size());
    for (Listed &item : listed)
        out.push_back(std::move(item.snapshot));
    return out;
}
