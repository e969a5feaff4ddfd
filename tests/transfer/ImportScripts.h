#pragma once

// What the import suites share: dialogs that answer as a script says, ids that read as numbers, and
// an archive full of what no screen of this application would ever write.

#include "transfer/ArchiveError.h"
#include "transfer/ArchiveImportFlow.h"
#include "transfer/ArchiveRecords.h"
#include "transfer/ArchiveWriter.h"
#include "transfer/TransferJob.h"

#include "model/UserCalendar.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Chooses the file the test names and answers the questions in order; remembers what it was asked.
struct ScriptedImportDialogs : ArchiveImportDialogs
{
    std::optional<QString> file;
    std::vector<std::optional<int>> answers;
    std::vector<OpenFileRequest> requests;
    std::vector<ImportQuestion> questions;

    std::optional<QString> chooseOpenFile(const OpenFileRequest &request) override
    {
        requests.push_back(request);
        return file;
    }
    std::optional<int> ask(const ImportQuestion &question) override
    {
        questions.push_back(question);
        return questions.size() <= answers.size() ? answers[questions.size() - 1] : std::nullopt;
    }
};

// Writes the archive to `path` as the export writes it; the reason in `error` when it cannot.
inline bool writeArchiveFile(const Archive &archive, const QString &path, QString *error)
{
    ArchiveError archiveError;
    const std::optional<QByteArray> text = ArchiveWriter::write(archive, &archiveError);
    if (!text) {
        *error = archiveError.description();
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*text) != text->size()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// An import of an archive holding one task record (another title for a task of the store, say),
// started in the background, confirmed, and held before it writes until letItWrite(): meanwhile
// the store is the import's. Whatever a test does, the worker is let go and joined when this goes.
class HeldImport
{
public:
    explicit HeldImport(ArchiveImportFlow &flow)
        : m_flow(flow)
    {
    }
    ~HeldImport()
    {
        letItWrite();
        if (m_flow.job())
            m_flow.job()->waitForFinished();
    }
    HeldImport(const HeldImport &) = delete;
    HeldImport &operator=(const HeldImport &) = delete;

    // Writes the archive to `path` and starts its import; the reason when it could not. On success
    // the preview is over, "読み込む" chosen, and the worker waits before it writes.
    std::optional<QString> start(const TaskRecord &record, const QString &path, const QDateTime &exportedAt)
    {
        Archive archive;
        archive.version = 1;
        archive.exportedAt = exportedAt;
        archive.tasks = {record};
        QString error;
        if (!writeArchiveFile(archive, path, &error))
            return error;
        auto dialogs = std::make_unique<ScriptedImportDialogs>();
        dialogs->file = path;
        dialogs->answers = {0};
        m_flow.setDialogs(std::move(dialogs));
        m_flow.setInBackground(true);
        std::shared_future<void> released = m_release.get_future().share();
        m_flow.setBeforeWriting([released] { released.wait(); });
        if (const std::optional<QString> failed = m_flow.importData())
            return *failed;
        if (!m_flow.job())
            return QStringLiteral("no import runs");
        m_flow.job()->waitForFinished(); // the preview, then "読み込む"
        return std::nullopt;
    }

    void letItWrite()
    {
        if (!std::exchange(m_released, true))
            m_release.set_value();
    }

private:
    ArchiveImportFlow &m_flow;
    std::promise<void> m_release;
    bool m_released = false;
};

inline QUuid uuid(int n)
{
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// A planned-source task of 30 minutes with id uuid(n), sort order n, created and updated at
// `created`.
inline TaskRecord archiveTaskRecord(int n, const QString &title, const QDateTime &planned, const QString &status,
                                    const QDateTime &created)
{
    TaskRecord r;
    r.id = uuid(n);
    r.title = title;
    r.estimatedMinutes = 30;
    r.statusRaw = status;
    r.sourceRaw = QStringLiteral("planned");
    r.plannedDate = planned;
    r.sortOrder = n;
    r.createdAt = created;
    r.updatedAt = created;
    return r;
}

// An open work entry with id uuid(n) for `task`, started at `start`.
inline TimeEntryRecord archiveEntryRecord(int n, const QUuid &task, const QDateTime &start)
{
    TimeEntryRecord r;
    r.id = uuid(n);
    r.taskId = task;
    r.startedAt = start;
    r.typeRaw = QStringLiteral("work");
    return r;
}

// Unknown statuses and sources, links to nothing, numbers at both ends of their range, two running
// tasks of today, an entry that ends before it starts, two plans for today that end before they
// start, and a routine whose rule names nothing. `at(day, hour)` gives a moment of the test's month.
inline Archive hostileArchive(const std::function<QDateTime(int, int)> &at)
{
    auto taskRecord = [&](int n, const QString &title, const QDateTime &planned, const QString &status) {
        return archiveTaskRecord(n, title, planned, status, at(1, 9));
    };
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    Archive archive;
    archive.version = 1;
    archive.exportedAt = at(13, 0);
    TaskRecord a = taskRecord(1, QStringLiteral("走る一"), at(14, 0), QStringLiteral("running"));
    a.estimatedMinutes = kMax;
    a.actualMinutes = kMax;
    a.actualSeconds = kMax;
    a.hasStarted = true;
    a.startedAt = at(14, 8);
    a.projectId = uuid(500);
    a.tagIDsRaw = QStringLiteral("not,a,tag");
    TaskRecord b = taskRecord(2, QStringLiteral("走る二"), at(14, 0), QStringLiteral("running"));
    b.estimatedMinutes = kMin;
    b.actualMinutes = kMin;
    b.actualSeconds = kMin;
    b.hasStarted = true;
    b.startedAt = at(14, 8);
    b.carriedOverFromTaskId = uuid(2); // a copy of itself
    TaskRecord c = taskRecord(3, QStringLiteral("謎"), at(14, 0), QStringLiteral("🤔"));
    c.estimatedMinutes = -30;
    c.sourceRaw = QStringLiteral("mystery");
    c.interruptedTaskId = uuid(404);
    archive.tasks = {a, b, c};
    TimeEntryRecord e1 = archiveEntryRecord(10, uuid(1), at(14, 8));
    e1.durationMinutes = kMax;
    e1.durationSeconds = kMax;
    e1.endedAt = at(14, 7);
    TimeEntryRecord e2 = archiveEntryRecord(11, uuid(2), at(14, 8));
    e2.durationMinutes = kMin;
    e2.durationSeconds = kMin;
    TimeEntryRecord e3 = archiveEntryRecord(12, uuid(404), at(10, 8));
    e3.typeRaw = QStringLiteral("nap");
    archive.entries = {e1, e2, e3};
    for (int n : {20, 21}) {
        DayPlanRecord p;
        p.id = uuid(n);
        p.date = UserCalendar::current().startOfDay(at(14, 12));
        p.startTime = at(14, n == 20 ? 9 : 23);
        p.targetEndTime = at(14, n == 20 ? 1 : 2); // ends before it starts
        p.conditionRaw = QStringLiteral("stormy");
        p.dayStartedAt = at(14, 8);
        p.createdAt = p.updatedAt = at(14, 0);
        archive.plans.push_back(p);
    }
    RoutineRecord r;
    r.id = uuid(30);
    r.title = QStringLiteral("壊れた規則");
    r.estimatedMinutes = kMax;
    r.recurrenceTypeRaw = QStringLiteral("fortnightly-ish");
    r.weekday = 99;
    r.weekdayMask = -1;
    r.dayOfMonth = 0;
    r.isActive = true;
    r.createdAt = r.updatedAt = at(1, 0);
    archive.routines = {r};

    return archive;
}
