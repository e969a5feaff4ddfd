/*
 * Merges an archive into the stored data by record id, and previews such a merge as counts of new
 * and updated ids. An archive already parsed goes into the objects of a ModelContext under its
 * journal; one read from a device goes record by record through a sink into a SqliteStore inside a
 * transaction. Both ways keep an index from id to target for the kind at hand, so a repeated id
 * lands on the same target, and both build new objects with create() followed by the record's
 * applyTo(). The streamed reader yields the version after the records, so the version check comes
 * last and a refusal relies on the rollback.
 */
#include "ArchiveImport.h"

#include "ArchiveReader.h"
#include "MarkdownTransfer.h"
#include "TransferJob.h"

#include "model/BacklogItem.h"
#include "model/ModelContext.h"
#include "model/RoutineSchedule.h"
#include "model/SqliteStore.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

// Objects that share an id collapse into one entry, so the set can be smaller than the span.
template<class T>
QSet<QUuid> idsOf(std::span<T *const> objects)
{
    QSet<QUuid> ids;
    ids.reserve(qsizetype(objects.size()));
    for (const T *object : objects)
        ids.insert(object->id());
    return ids;
}

// Distinct ids of the records, then how many of them the stored set holds.
template<class R>
void count(const std::vector<R> &records, const QSet<QUuid> &stored, qint64 &added, qint64 &updated)
{
    // The set drops repeats: a file with the ids A, A, B against a stored set of B and C gives two
    // distinct ids, one updated and one added.
    QSet<QUuid> inFile;
    inFile.reserve(qsizetype(records.size()));
    for (const R &record : records)
        inFile.insert(record.id);
    updated = 0;
    for (const QUuid &id : inFile)
        updated += stored.contains(id) ? 1 : 0;
    added = qint64(inFile.size()) - updated;
}

// A new object as its kind's ordinary initialiser makes it from the record; applyTo() then overwrites
// every attribute, so nothing the initialiser sets or derives survives.
std::unique_ptr<TaskItem> create(const TaskRecord &r)
{
    // The fallback lets a raw value without a matching TaskSource still build an object; applyTo()
    // brings in the record's own value afterwards.
    return std::make_unique<TaskItem>(r.title, r.estimatedMinutes, r.plannedDate,
                                      fromRawValue<TaskSource>(r.sourceRaw).value_or(TaskSource::planned), r.sortOrder);
}
std::unique_ptr<TimeEntry> create(const TimeEntryRecord &r)
{
    return std::make_unique<TimeEntry>(r.taskId, r.startedAt,
                                       fromRawValue<TimeEntryType>(r.typeRaw).value_or(TimeEntryType::work));
}
std::unique_ptr<DayPlan> create(const DayPlanRecord &r)
{
    return std::make_unique<DayPlan>(r.date, r.startTime, r.targetEndTime);
}
std::unique_ptr<DayReview> create(const DayReviewRecord &r)
{
    // The empty texts and zeros merely satisfy the initialiser until applyTo() fills in the
    // record's values.
    return std::make_unique<DayReview>(r.date, QString(), 0, 0, 0, QString());
}
std::unique_ptr<RoutineItem> create(const RoutineRecord &r)
{
    return std::make_unique<RoutineItem>(
        r.title, r.estimatedMinutes, fromRawValue<RecurrenceType>(r.recurrenceTypeRaw).value_or(RecurrenceType::daily),
        r.weekday);
}
std::unique_ptr<ProjectItem> create(const ProjectRecord &r)
{
    return std::make_unique<ProjectItem>(r.name);
}
std::unique_ptr<TagItem> create(const TagRecord &r)
{
    return std::make_unique<TagItem>(r.name);
}
std::unique_ptr<BacklogItem> create(const BacklogRecord &r)
{
    return std::make_unique<BacklogItem>(r.title, r.note, QString(), r.estimatedMinutes, r.projectId, QList<QUuid>());
}

// One kind: the index of the stored objects by id (the first in arrival order wins), then every
// record in archive order onto its target.
template<class R>
qint64 merge(const std::vector<R> &records, const QList<typename R::ModelType *> &stored, ModelContext &context)
{
    using Model = typename R::ModelType;
    // Sized for the case that no record matches a stored object, so the index need not grow during
    // the loop below.
    std::unordered_map<QUuid, Model *, UuidHash> index;
    index.reserve(size_t(stored.size()) + records.size());
    // emplace() leaves an existing key alone, which is what makes the first of two stored objects
    // with one id the target.
    for (Model *object : stored)
        index.emplace(object->id(), object);
    for (const R &record : records) {
        const auto found = index.find(record.id);
        if (found != index.end()) {
            record.applyTo(*found->second);
            continue;
        }
        std::unique_ptr<Model> created = create(record);
        record.applyTo(*created);
        // The context takes ownership and the index keeps the pointer it returns. Without this
        // entry a later record with the same id would become a second object: the ids A, A, B on
        // an empty store must give two objects.
        index.emplace(record.id, context.insert(std::move(created)));
    }
    // Counts records, not objects, so the ids A, A, B return 3.
    return qint64(records.size());
}

// An empty list is a success; only a missing one fails. The reason is taken right after the failed
// fetch, before another fetch could replace it, and `error` is left alone on success.
template<class T>
bool fetch(ModelContext &context, std::optional<QList<T *>> &into, QString *error)
{
    into = context.fetchAll<T>();
    if (!into)
        *error = context.lastFetchError();
    return into.has_value();
}

// The two counts of a record kind in a result and in a preview.
template<class R>
qint64 &resultCount(DataTransferResult &r)
{
    // The last branch takes whatever type is not named above it, so a new record kind needs a
    // branch of its own or it would be counted as backlog.
    if constexpr (std::is_same_v<R, TaskRecord>)
        return r.taskCount;
    else if constexpr (std::is_same_v<R, TimeEntryRecord>)
        return r.entryCount;
    else if constexpr (std::is_same_v<R, DayPlanRecord>)
        return r.planCount;
    else if constexpr (std::is_same_v<R, DayReviewRecord>)
        return r.reviewCount;
    else if constexpr (std::is_same_v<R, RoutineRecord>)
        return r.routineCount;
    else if constexpr (std::is_same_v<R, ProjectRecord>)
        return r.projectCount;
    else if constexpr (std::is_same_v<R, TagRecord>)
        return r.tagCount;
    else
        return r.backlogCount;
}

// The new count comes first, the updated count second. Both pointers lead into `p` and are valid
// no longer than it is.
std::pair<qint64 *, qint64 *> previewCounts(DataTransferPreview &p, RecordType type)
{
    switch (type) {
    case RecordType::TaskItem: return {&p.newTaskCount, &p.updatedTaskCount};
    case RecordType::TimeEntry: return {&p.newEntryCount, &p.updatedEntryCount};
    case RecordType::DayPlan: return {&p.newPlanCount, &p.updatedPlanCount};
    case RecordType::DayReview: return {&p.newReviewCount, &p.updatedReviewCount};
    case RecordType::RoutineItem: return {&p.newRoutineCount, &p.updatedRoutineCount};
    case RecordType::ProjectItem: return {&p.newProjectCount, &p.updatedProjectCount};
    case RecordType::TagItem: return {&p.newTagCount, &p.updatedTagCount};
    // Leaves the switch for the return below, which gives the function a result on every path.
    case RecordType::BacklogItem: break;
    }
    return {&p.newBacklogCount, &p.updatedBacklogCount};
}

// Counts the distinct ids of each kind of a streamed archive that the store holds and does not;
// holds the ids of one kind at a time.
class StreamPreviewSink : public ArchiveRecordSink
{
public:
    explicit StreamPreviewSink(SqliteStore &store)
        : m_store(store)
    {
    }
    // Set when the stored ids cannot be read; previewImport() reports it once the reader says the
    // sink stopped it.
    QString failure;
    DataTransferPreview preview;
    // Counts repeated ids again, unlike the preview: it can exceed the sum of new and updated.
    qint64 records = 0;

    bool beginKind(RecordType) override
    {
        // Starts the kind afresh without asking the store, so a kind with no records costs no read
        // of its ids.
        m_stored.clear();
        m_inFile.clear();
        m_kindRead = false;
        return true;
    }
    bool take(TaskRecord &&r) override { return add(RecordType::TaskItem, r.id); }
    bool take(TimeEntryRecord &&r) override { return add(RecordType::TimeEntry, r.id); }
    bool take(DayPlanRecord &&r) override { return add(RecordType::DayPlan, r.id); }
    bool take(DayReviewRecord &&r) override { return add(RecordType::DayReview, r.id); }
    bool take(RoutineRecord &&r) override { return add(RecordType::RoutineItem, r.id); }
    bool take(ProjectRecord &&r) override { return add(RecordType::ProjectItem, r.id); }
    bool take(TagRecord &&r) override { return add(RecordType::TagItem, r.id); }
    bool take(BacklogRecord &&r) override { return add(RecordType::BacklogItem, r.id); }
    bool endKind(RecordType type) override
    {
        if (!m_kindRead && !m_inFile.empty())
            return false;
        // The counts are set rather than added to. With the ids A, B, B in the file and A in the
        // store, one is updated and one is new, while `records` has grown by three.
        auto [added, updated] = previewCounts(preview, type);
        *updated = 0;
        for (const QUuid &id : m_inFile)
            *updated += m_stored.count(id) ? 1 : 0;
        *added = qint64(m_inFile.size()) - *updated;
        // Drops the ids once they are counted, so that two kinds are not held together.
        m_stored = {};
        m_inFile = {};
        return true;
    }

private:
    bool add(RecordType type, const QUuid &id)
    {
        // The stored ids of a kind are read when its first record comes.
        if (!m_kindRead) {
            m_kindRead = true;
            // The row key is not needed here, and rows that share an id fall together in the set.
            // Returning false ends the reading with `failure` as the reason.
            if (!m_store.eachId(
                    type, [this](const QUuid &stored, qint64) { m_stored.insert(stored); }, &failure))
                return false;
        }
        ++records;
        m_inFile.insert(id);
        return true;
    }

    SqliteStore &m_store;
    std::unordered_set<QUuid, UuidHash> m_stored;
    std::unordered_set<QUuid, UuidHash> m_inFile;
    bool m_kindRead = false;
};

// Writes each record of a streamed archive into the store as it comes.
class StoreImportSink : public ArchiveRecordSink
{
public:
    StoreImportSink(SqliteStore &store, TransferControl &control)
        : m_store(store)
        , m_control(control)
    {
    }
    QString failure;
    // Tells a requested stop from a failure, since put() returns false for both.
    bool cancelled = false;
    DataTransferResult result;
    // Indexed by the record type's value. A key is listed once for each record that changed its
    // row, so importIntoStore() sorts the lists and removes repeats.
    std::array<std::vector<qint64>, kRecordTypeCount> updated;

    bool beginKind(RecordType) override
    {
        // The batch counter is deliberately not among what is reset: batches run on across kinds,
        // so many small kinds cannot postpone the look at the control.
        m_index.clear();
        m_kindRead = false;
        return true;
    }
    bool take(TaskRecord &&r) override { return put(r); }
    bool take(TimeEntryRecord &&r) override { return put(r); }
    bool take(DayPlanRecord &&r) override { return put(r); }
    bool take(DayReviewRecord &&r) override { return put(r); }
    bool take(RoutineRecord &&r) override { return put(r); }
    bool take(ProjectRecord &&r) override { return put(r); }
    bool take(TagRecord &&r) override { return put(r); }
    bool take(BacklogRecord &&r) override { return put(r); }
    bool endKind(RecordType) override
    {
        m_index = {};
        return true;
    }

private:
    // Records between two looks at the control: a batch takes a few milliseconds.
    static constexpr int kBatch = 256;

    // Writes one record: the index, read from the store at the kind's first record, decides
    // between updating a row and inserting one. False ends the reading, with either `failure` or
    // `cancelled` set to say why; undoing what was already written is left to importIntoStore().
    template<class R>
    bool put(const R &record)
    {
        using Model = typename R::ModelType;
        constexpr RecordType type = Model::staticType;
        if (!m_kindRead) {
            // The first row of each id, as the first object in arrival order is the one overwritten.
            m_kindRead = true;
            // emplace() keeps the first row key it is given for an id: when rows 4 and 9 share one
            // and come in that order, 9 is passed over.
            if (!m_store.eachId(
                    type, [this](const QUuid &id, qint64 rowKey) { m_index.emplace(id, rowKey); }, &failure))
                return false;
        }
        const auto found = m_index.find(record.id);
        if (found != m_index.end()) {
            // Just the one row is brought into memory, and it is released again at the end of this
            // branch, so memory does not grow with the size of the rows already handled.
            std::unique_ptr<Record> row = m_store.readRow(type, found->second, &failure);
            if (!row)
                return false;
            // The cast holds because the row was asked for by Model's own static type.
            Model &stored = static_cast<Model &>(*row);
            // A row the archive leaves as it was is neither written nor read again into memory: an
            // archive of the store itself (a backup put back) changes little, and the window takes
            // in only what did change.
            Model before{LoadingRecord{}};
            // The copy must be taken before applyTo(). Taken after it, both sides would hold the
            // same values and no change would ever be written.
            before.visitAttributePairsForLoading(stored, [](int, auto &slot, const auto &value) { slot = value; });
            record.applyTo(stored);
            if (!stored.sameStoredValues(before)) {
                if (!m_store.updateRow(*row, &failure))
                    return false;
                // Listed after the write has succeeded. A row this import inserted is listed too
                // if a later record with the same id changes it.
                updated[size_t(type)].push_back(found->second);
            }
        } else {
            std::unique_ptr<Model> created = create(record);
            record.applyTo(*created);
            if (!m_store.insertRow(*created, &failure))
                return false;
            // Entered once the row is stored, so that a later record with this id updates the new
            // row instead of inserting another.
            m_index.emplace(record.id, SqliteStore::rowKeyOf(*created));
        }
        // A record that left its row unchanged counts too: putting back 500 identical records
        // reports 500 while `updated` stays empty.
        ++resultCount<R>(result);
        m_control.advance();
        // The control is asked at records 256, 512 and so on. With 300 records it is asked once
        // here, and a stop requested during the last 44 is caught by the check before the commit.
        if (++m_inBatch >= kBatch) {
            m_inBatch = 0;
            if (m_control.cancelRequested()) {
                cancelled = true;
                // The batch is already written at this point; it goes away when importIntoStore()
                // rolls the transaction back.
                return false;
            }
        }
        return true;
    }

    SqliteStore &m_store;
    TransferControl &m_control;
    // From id to row key for the current kind, covering both the rows found in the store and those
    // inserted since.
    std::unordered_map<QUuid, qint64, UuidHash> m_index;
    bool m_kindRead = false;
    int m_inBatch = 0;
};

// The detail goes to the log, while the user gets the context's general text about an unreadable
// history.
QString unreadableStore(const QString &detail)
{
    qWarning("Lumenrake: the store could not be read for the import: %s", qUtf8Printable(detail));
    return ModelContext::historyUnreadableText();
}

} // namespace

DataTransferIdentitySnapshot::DataTransferIdentitySnapshot(
    std::span<TaskItem *const> tasks, std::span<TimeEntry *const> entries, std::span<DayPlan *const> plans,
    std::span<DayReview *const> reviews, std::span<RoutineItem *const> routines, std::span<ProjectItem *const> projects,
    std::span<TagItem *const> tags, std::span<BacklogItem *const> backlog)
    : taskIDs(idsOf(tasks))
    , entryIDs(idsOf(entries))
    , planIDs(idsOf(plans))
    , reviewIDs(idsOf(reviews))
    , routineIDs(idsOf(routines))
    , projectIDs(idsOf(projects))
    , tagIDs(idsOf(tags))
    , backlogIDs(idsOf(backlog))
{
}

// The ids are copied, so the snapshot does not follow later changes in the context and has to be
// taken anew after them.
DataTransferIdentitySnapshot DataTransferIdentitySnapshot::of(const ModelContext &context)
{
    return DataTransferIdentitySnapshot(context.records<TaskItem>(), context.records<TimeEntry>(),
                                        context.records<DayPlan>(), context.records<DayReview>(),
                                        context.records<RoutineItem>(), context.records<ProjectItem>(),
                                        context.records<TagItem>(), context.records<BacklogItem>());
}

// Together with updatedRecordCount() this gives the distinct ids, summed kind by kind; repeated
// records make the archive's own record count larger.
qint64 DataTransferPreview::newRecordCount() const
{
    return newTaskCount + newEntryCount + newPlanCount + newReviewCount + newRoutineCount + newProjectCount
        + newTagCount + newBacklogCount;
}

qint64 DataTransferPreview::updatedRecordCount() const
{
    return updatedTaskCount + updatedEntryCount + updatedPlanCount + updatedReviewCount + updatedRoutineCount
        + updatedProjectCount + updatedTagCount + updatedBacklogCount;
}

QString DataTransferResult::summary() const
{
    // Each arg() fills the lowest marker left, so the calls must follow the order of the text,
    // with the backlog second, and not the order of the fields.
    return QStringLiteral("タスク %1件、バックログ %2件、ログ %3件、プラン %4件、レビュー %5件、ルーチン %6件、"
                          "プロジェクト %7件、タグ %8件")
        .arg(taskCount)
        .arg(backlogCount)
        .arg(entryCount)
        .arg(planCount)
        .arg(reviewCount)
        .arg(routineCount)
        .arg(projectCount)
        .arg(tagCount);
}

namespace DataTransfer {

DataTransferPreview previewImport(const Archive &archive, const DataTransferIdentitySnapshot &snapshot)
{
    DataTransferPreview p;
    count(archive.tasks, snapshot.taskIDs, p.newTaskCount, p.updatedTaskCount);
    count(archive.entries, snapshot.entryIDs, p.newEntryCount, p.updatedEntryCount);
    count(archive.plans, snapshot.planIDs, p.newPlanCount, p.updatedPlanCount);
    count(archive.reviews, snapshot.reviewIDs, p.newReviewCount, p.updatedReviewCount);
    count(archive.routines, snapshot.routineIDs, p.newRoutineCount, p.updatedRoutineCount);
    count(archive.projects, snapshot.projectIDs, p.newProjectCount, p.updatedProjectCount);
    count(archive.tags, snapshot.tagIDs, p.newTagCount, p.updatedTagCount);
    count(archive.backlog, snapshot.backlogIDs, p.newBacklogCount, p.updatedBacklogCount);
    return p;
}

std::variant<DataTransferPreview, ImportFailure> previewImport(QByteArrayView json,
                                                               const DataTransferIdentitySnapshot &snapshot)
{
    const ReadResult read = readArchive(json);
    // Whatever else the result holds is a reason for refusal, which errorDescription() puts into
    // words.
    if (const auto *archive = std::get_if<Archive>(&read))
        return previewImport(*archive, snapshot);
    return ImportFailure{errorDescription(read)};
}

std::variant<DataTransferResult, ImportFailure> importArchive(const Archive &archive, ModelContext &context)
{
    // A merge by id over part of the store would add a second record beside one it did not see.
    if (!context.ensureHistoryLoaded())
        return ImportFailure{ModelContext::historyUnreadableText()};

    QString error;
    // What the user changed before is saved on its own, so that a failure of the import below can
    // never take it along, and the import's save holds nothing but the import.
    if (!context.save(&error))
        return ImportFailure{error};

    // All eight lists are fetched before the journal begins, so a kind that cannot be read ends
    // the import with nothing applied. The chain below stops at the first failure, which keeps
    // that failure's reason in `error`.
    std::optional<QList<TaskItem *>> tasks;
    std::optional<QList<TimeEntry *>> entries;
    std::optional<QList<DayPlan *>> plans;
    std::optional<QList<DayReview *>> reviews;
    std::optional<QList<RoutineItem *>> routines;
    std::optional<QList<ProjectItem *>> projects;
    std::optional<QList<TagItem *>> tags;
    std::optional<QList<BacklogItem *>> backlog;
    if (!fetch(context, tasks, &error) || !fetch(context, entries, &error) || !fetch(context, plans, &error)
        || !fetch(context, reviews, &error) || !fetch(context, routines, &error) || !fetch(context, projects, &error)
        || !fetch(context, tags, &error) || !fetch(context, backlog, &error))
        return ImportFailure{error};

    // Begins after the save of the pending changes and the fetches, so that a rollback undoes the
    // merge and nothing the user did before it.
    context.beginJournal();
    DataTransferResult result;
    result.taskCount = merge(archive.tasks, *tasks, context);
    result.entryCount = merge(archive.entries, *entries, context);
    result.planCount = merge(archive.plans, *plans, context);
    result.reviewCount = merge(archive.reviews, *reviews, context);
    result.routineCount = merge(archive.routines, *routines, context);
    result.projectCount = merge(archive.projects, *projects, context);
    result.tagCount = merge(archive.tags, *tags, context);
    result.backlogCount = merge(archive.backlog, *backlog, context);
    if (!context.save(&error)) {
        // The failed save left the merged objects in memory; rolling back the journal takes them
        // out again.
        context.rollBackJournal();
        return ImportFailure{error};
    }
    // Closes the journal only after the save has succeeded, since up to then it is the way back.
    context.commitJournal();
    return result;
}

std::variant<DataTransferResult, ImportFailure> importArchive(QByteArrayView json, ModelContext &context)
{
    const ReadResult read = readArchive(json);
    if (const auto *archive = std::get_if<Archive>(&read))
        return importArchive(*archive, context);
    return ImportFailure{errorDescription(read)};
}

std::variant<StreamPreview, ImportFailure> previewImport(QIODevice &file, SqliteStore &store)
{
    QString detail;
    // One read transaction spans the whole reading, so the ids of all kinds are compared with the
    // same state of the store.
    if (!store.beginRead(&detail))
        return ImportFailure{unreadableStore(detail)};
    StreamPreviewSink sink(store);
    ArchiveError error;
    bool stopped = false;
    const std::optional<ArchiveReader::StreamHeader> header = ArchiveReader::read(file, sink, &error, &stopped);
    // Ended before the outcome is looked at, so each of the returns below leaves no read
    // transaction open.
    store.endRead();
    // Tested before the header, because a stop by the sink is a trouble of the store and not of
    // the archive, and `error` would not explain it.
    if (stopped)
        return ImportFailure{unreadableStore(sink.failure)};
    if (!header)
        return ImportFailure{error.description()};
    // Known after the text has been read through, so the counts for another version have been made
    // by now and are dropped.
    if (header->version != kArchiveVersion)
        return ImportFailure{DataTransferError::unsupportedVersion(header->version).errorDescription()};
    return StreamPreview{sink.preview, sink.records};
}

StoreImport importIntoStore(QIODevice &file, SqliteStore &store, TransferControl &control)
{
    StoreImport outcome;
    QString detail;
    // Returns without a rollback, as no transaction has begun.
    if (!store.beginWrite(&detail)) {
        outcome.result = ImportFailure{detail};
        return outcome;
    }
    StoreImportSink sink(store, control);
    ArchiveError error;
    bool stopped = false;
    const std::optional<ArchiveReader::StreamHeader> header = ArchiveReader::read(file, sink, &error, &stopped);
    // The common way out before the commit: it undoes the writes, then moves `outcome` away, so
    // its result must be returned at once and `outcome` not used again.
    const auto fail = [&](const QString &why) {
        store.rollBack();
        outcome.result = ImportFailure{why};
        return std::move(outcome);
    };
    // Comes before the general case because a cancelled sink has no failure text. The description
    // stays empty, so a caller has to look at `cancelled` before showing it.
    if (stopped && sink.cancelled) {
        outcome.cancelled = true;
        return fail(QString());
    }
    if (stopped)
        return fail(sink.failure);
    if (!header)
        return fail(error.description());
    // The version comes with the whole text, after the records it refuses.
    if (header->version != kArchiveVersion)
        return fail(DataTransferError::unsupportedVersion(header->version).errorDescription());
    // A stop asked for after the last batch still counts; from here on the import is kept.
    if (control.cancelRequested()) {
        outcome.cancelled = true;
        return fail(QString());
    }
    // Must follow the last look at the cancel request: a stop asked for from here on is no longer
    // heeded.
    control.enterCommit();
    if (!store.commit(&detail)) {
        outcome.result = ImportFailure{detail};
        return outcome;
    }
    // Sorting first is required, as std::unique() removes only neighbouring repeats: the keys 7,
    // 3, 7 become 3, 7.
    for (std::vector<qint64> &keys : sink.updated) {
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    }
    // Filled in after the commit alone, so a failed or cancelled import gives the caller no rows
    // to read again.
    outcome.updated = std::move(sink.updated);
    outcome.result = sink.result;
    return outcome;
}

} // namespace DataTransfer
