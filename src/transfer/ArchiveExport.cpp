#include "ArchiveExport.h"

#include "AtomicFile.h"
#include "MarkdownTransfer.h"
#include "StoreArchive.h"
#include "TransferJob.h"

#include "model/Clock.h"
#include "model/UserCalendar.h"

#include <QFileInfo>

ArchiveExport::ArchiveExport(ModelContext &context, LiveLists lists)
    : m_context(context)
    , m_lists(lists)
{
}

ArchiveExport::~ArchiveExport() = default;

void ArchiveExport::setSaveDialog(std::unique_ptr<ArchiveSaveDialog> dialog)
{
    m_dialog = std::move(dialog);
}

// The one place the export reads whole kinds of records.
template<class T>
std::vector<T *> ArchiveExport::everyRecord(const LiveQuery<T> &fallback)
{
    if (auto fetched = m_context.fetchAll<T>())
        return std::vector<T *>(fetched->begin(), fetched->end());
    return fallback.records();
}

std::optional<QByteArray> ArchiveExport::archiveJSON(ArchiveError *error)
{
    // The records in memory stand for the whole store only once the history is in; without it an
    // archive (or a backup) would silently leave out every older task and entry.
    if (!m_context.ensureHistoryLoaded()) {
        if (error)
            *error = ArchiveError{ArchiveError::Kind::historyUnreadable, QString()};
        return std::nullopt;
    }
    const std::vector<TaskItem *> tasks = everyRecord(m_lists.tasks);
    const std::vector<TimeEntry *> entries = everyRecord(m_lists.entries);
    const std::vector<DayPlan *> plans = everyRecord(m_lists.plans);
    const std::vector<DayReview *> reviews = everyRecord(m_lists.reviews);
    const std::vector<RoutineItem *> routines = everyRecord(m_lists.routines);
    const std::vector<ProjectItem *> projects = everyRecord(m_lists.projects);
    const std::vector<TagItem *> tags = everyRecord(m_lists.tags);
    const std::vector<BacklogItem *> backlog = everyRecord(m_lists.backlog);
    return DataTransfer::exportArchive({tasks, entries, plans, reviews, routines, projects, tags, backlog}, error);
}

std::optional<QString> ArchiveExport::chooseFile()
{
    if (!m_dialog)
        return std::nullopt;
    // The date of the suggestion is read now, in the user's zone, not taken from "exportedAt".
    const QDate today = UserCalendar::current().dayOf(Clock::now());
    SaveFileRequest request;
    request.title = QStringLiteral("Lumenrakeデータを書き出す");
    request.suggestedName = QStringLiteral("Lumenrake-") + today.toString(u"yyyy-MM-dd") + QStringLiteral(".json");
    request.nameFilter = QStringLiteral("JSON (*.json)");
    request.defaultSuffix = QStringLiteral("json");
    const std::optional<QString> path = m_dialog->chooseSaveFile(request);
    if (!path || path->isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> ArchiveExport::savePanel(const QByteArray &json, QString *failure)
{
    const std::optional<QString> path = chooseFile();
    if (!path)
        return std::nullopt;
    QString systemError;
    if (!writeFileAtomically(*path, json, &systemError)) {
        *failure = QStringLiteral("%1 に書き込めません（%2）").arg(QFileInfo(*path).fileName(), systemError);
        return std::nullopt;
    }
    return path;
}

namespace {

const QString kExportFailed = QStringLiteral("書き出せませんでした: ");

} // namespace

void ArchiveExport::startInBackground(const QString &path)
{
    const QString storePath = m_context.path();
    m_job = std::make_unique<TransferJob>(
        TransferJob::Kind::exportArchive, false,
        [storePath, path](TransferControl &control) -> TransferJob::Completion {
            QString archiveFailure;
            QString systemError;
            const bool written = writeFileAtomically(
                path,
                [&](QIODevice &device) {
                    const StoreArchive::Outcome outcome = StoreArchive::write(storePath, device, &control);
                    archiveFailure = outcome.failure;
                    return outcome.written;
                },
                &systemError);
            return [=]() -> std::optional<QString> {
                const QString name = QFileInfo(path).fileName();
                if (written)
                    return name + QStringLiteral(" に書き出しました。");
                if (!archiveFailure.isEmpty())
                    return kExportFailed + archiveFailure;
                return kExportFailed + QStringLiteral("%1 に書き込めません（%2）").arg(name, systemError);
            };
        });
    TransferJob *job = m_job.get();
    // The job goes once its end was delivered to whoever follows it.
    QObject::connect(job, &TransferJob::finished, job, [this, job] {
        QMetaObject::invokeMethod(
            job,
            [this, job] {
                if (m_job.get() == job)
                    m_job.reset();
            },
            Qt::QueuedConnection);
    });
    job->start();
}

std::optional<QString> ArchiveExport::exportData()
{
    if (m_job)
        return std::nullopt;
    QString saveError;
    if (m_inBackground && m_context.save(&saveError)) {
        const std::optional<QString> path = chooseFile();
        if (path)
            startInBackground(*path);
        return std::nullopt;
    }
    const QString failed = kExportFailed;
    ArchiveError error;
    const std::optional<QByteArray> json = archiveJSON(&error);
    if (!json)
        return failed + error.description();
    QString failure;
    const std::optional<QString> path = savePanel(*json, &failure);
    if (!failure.isEmpty())
        return failed + failure;
    if (!path)
        return std::nullopt;
    return QFileInfo(*path).fileName() + QStringLiteral(" に書き出しました。");
}
