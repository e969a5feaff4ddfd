#include "AutomaticBackup.h"

#include "ArchiveExport.h"
#include "MarkdownTransfer.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/ModelContext.h"
#include "model/SqliteStore.h"
#include "model/UserCalendar.h"

#include <cmath>
#include <thread>

namespace {

// 9999-12-31T23:59:59Z: a stored time beyond it was not written by a backup.
constexpr double kLatestStoredSeconds = 253402300799.0;

const QString kFailedAlert = QStringLiteral("バックアップを作成できませんでした。\n");

template<class T>
std::vector<T *> pointers(const std::vector<std::unique_ptr<T>> &rows)
{
    std::vector<T *> out;
    out.reserve(rows.size());
    for (const auto &row : rows)
        out.push_back(row.get());
    return out;
}

// The backup of everything saved in the store at `storePath`, written as a forced backup writes
// it; runs on the background thread, so it touches nothing but its arguments.
std::optional<BackupSnapshot> writeFromStore(const QString &storePath, BackupFileSystem &fileSystem, QString *failure)
{
    QByteArray json;
    {
        SqliteStore::Rows rows;
        QString detail;
        // A store that cannot be read in full gives no archive at all, never one without its history.
        if (!SqliteStore::readEverything(storePath, &rows, &detail)) {
            qWarning("Lumenrake: the store could not be read for the backup: %s", qUtf8Printable(detail));
            *failure = ArchiveError{ArchiveError::Kind::historyUnreadable, QString()}.description();
            return std::nullopt;
        }
        const std::vector<TaskItem *> tasks = pointers(rows.tasks);
        const std::vector<TimeEntry *> entries = pointers(rows.entries);
        const std::vector<DayPlan *> plans = pointers(rows.plans);
        const std::vector<DayReview *> reviews = pointers(rows.reviews);
        const std::vector<RoutineItem *> routines = pointers(rows.routines);
        const std::vector<ProjectItem *> projects = pointers(rows.projects);
        const std::vector<TagItem *> tags = pointers(rows.tags);
        const std::vector<BacklogItem *> backlog = pointers(rows.backlog);
        ArchiveError archiveError;
        std::optional<QByteArray> text = DataTransfer::exportArchive(
            {tasks, entries, plans, reviews, routines, projects, tags, backlog}, &archiveError);
        if (!text) {
            *failure = archiveError.description();
            return std::nullopt;
        }
        json = std::move(*text);
    } // the records go before the file is written
    BackupError error;
    std::optional<BackupSnapshot> snapshot = BackupManager(fileSystem).createBackup(json, Clock::now(), &error);
    if (!snapshot)
        *failure = error.description();
    return snapshot;
}

} // namespace

struct AutomaticBackup::Background
{
    std::thread thread;
    // Written by the thread before it ends; read after it was joined.
    std::optional<BackupSnapshot> snapshot;
    QString failure;
};

AutomaticBackup::AutomaticBackup(ArchiveExport &archive, DayState &day)
    : m_archive(archive)
    , m_day(day)
    , m_settings(day.settings)
{
}

AutomaticBackup::~AutomaticBackup()
{
    if (!m_background)
        return;
    m_background->thread.join();
    // Quitting while the backup was written: a file on disk still counts as the day's backup, so
    // the next start does not write another. A failure has no one left to tell.
    if (m_background->snapshot)
        storeTime(*m_background->snapshot);
}

void AutomaticBackup::storeTime(const BackupSnapshot &snapshot)
{
    m_settings.setLastAutomaticBackupTimestamp(double(snapshot.createdAt.toMSecsSinceEpoch()) / 1000.0);
}

void AutomaticBackup::setFileSystem(BackupFileSystem *fileSystem)
{
    m_fileSystem = fileSystem ? fileSystem : &BackupFileSystem::shared();
}

QString AutomaticBackup::folder() const
{
    return manager().folder();
}

BackupManager AutomaticBackup::manager() const
{
    return BackupManager(*m_fileSystem);
}

bool AutomaticBackup::backedUpOnDayOf(const QDateTime &moment) const
{
    const double stored = m_settings.lastAutomaticBackupTimestamp();
    // 0 means never; a negative, non-finite or far too large value (a settings file edited by hand)
    // names no backup either, so the start writes one rather than trusting it.
    if (!(stored > 0) || !(stored <= kLatestStoredSeconds))
        return false;
    const QDateTime last = QDateTime::fromMSecsSinceEpoch(std::llround(stored * 1000), Qt::UTC);
    return UserCalendar::current().isSameDay(last, moment);
}

std::optional<QString> AutomaticBackup::createAutomaticBackupIfNeeded(bool force)
{
    if (!force && (m_background || backedUpOnDayOf(m_day.now)))
        return latestBackupDescription();
    if (!force && m_backgroundContext) {
        QString saveError;
        if (m_backgroundContext->save(&saveError)) {
            startInBackground();
            return latestBackupDescription();
        }
    }
    QString failure;
    std::optional<QString> written = writeBackup(&failure);
    if (!written)
        m_day.presentation.setPersistenceErrorMessage(kFailedAlert + failure);
    return written;
}

void AutomaticBackup::startInBackground()
{
    m_background = std::make_unique<Background>();
    Background *background = m_background.get();
    QObject *receiver = &m_receiver;
    const QString storePath = m_backgroundContext->path();
    BackupFileSystem *fileSystem = m_fileSystem;
    background->thread = std::thread([this, background, receiver, storePath, fileSystem] {
        background->snapshot = writeFromStore(storePath, *fileSystem, &background->failure);
        QMetaObject::invokeMethod(
            receiver, [this] { finishBackgroundBackup(); }, Qt::QueuedConnection);
    });
}

void AutomaticBackup::finishBackgroundBackup()
{
    if (!m_background)
        return;
    m_background->thread.join();
    const std::unique_ptr<Background> done = std::move(m_background);
    apply(done->snapshot, done->failure);
}

void AutomaticBackup::apply(const std::optional<BackupSnapshot> &snapshot, const QString &failure)
{
    if (snapshot)
        storeTime(*snapshot);
    else
        m_day.presentation.setPersistenceErrorMessage(kFailedAlert + failure);
}

std::optional<QString> AutomaticBackup::writeBackup(QString *failure)
{
    // One backup at a time, and the one in the background counts first.
    finishBackgroundBackup();
    ArchiveError archiveError;
    const std::optional<QByteArray> json = m_archive.archiveJSON(&archiveError);
    if (!json) {
        *failure = archiveError.description();
        return std::nullopt;
    }
    // The backup's own moment, not the displayed one, which may be up to a tick old.
    BackupError error;
    const std::optional<BackupSnapshot> snapshot = manager().createBackup(*json, Clock::now(), &error);
    if (!snapshot) {
        *failure = error.description();
        return std::nullopt;
    }
    storeTime(*snapshot);
    return QStringLiteral("バックアップ: ") + snapshot->fileName();
}

std::optional<QString> AutomaticBackup::latestBackupDescription() const
{
    const std::optional<std::vector<BackupSnapshot>> snapshots = manager().backupSnapshots();
    if (!snapshots || snapshots->empty())
        return std::nullopt;
    const QDateTime &newest = snapshots->front().createdAt;
    return QStringLiteral("最新: ") + DateFormatter::monthDay().string(newest) + u' '
        + DateFormatter::timeOnly().string(newest);
}
