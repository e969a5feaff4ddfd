#pragma once

#include "ArchiveRecords.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QUuid>

#include <array>
#include <span>
#include <variant>
#include <vector>

class ModelContext;
class QIODevice;
class SqliteStore;
class TransferControl;

// The ids already stored, one set per record kind. Two stored objects of one kind that share an id
// count once.
struct DataTransferIdentitySnapshot
{
    QSet<QUuid> taskIDs;
    QSet<QUuid> entryIDs;
    QSet<QUuid> planIDs;
    QSet<QUuid> reviewIDs;
    QSet<QUuid> routineIDs;
    QSet<QUuid> projectIDs;
    QSet<QUuid> tagIDs;
    QSet<QUuid> backlogIDs;

    DataTransferIdentitySnapshot(std::span<TaskItem *const> tasks, std::span<TimeEntry *const> entries,
                                 std::span<DayPlan *const> plans, std::span<DayReview *const> reviews,
                                 std::span<RoutineItem *const> routines, std::span<ProjectItem *const> projects,
                                 std::span<TagItem *const> tags, std::span<BacklogItem *const> backlog);
    // Every object of the context, soft-deleted tasks included.
    static DataTransferIdentitySnapshot of(const ModelContext &context);
};

// How many distinct ids of each kind an archive holds that the snapshot does not (new) and does
// (updated). Ids compare only within one kind; a kind the archive lacks counts 0.
struct DataTransferPreview
{
    qint64 newTaskCount = 0;
    qint64 updatedTaskCount = 0;
    qint64 newEntryCount = 0;
    qint64 updatedEntryCount = 0;
    qint64 newPlanCount = 0;
    qint64 updatedPlanCount = 0;
    qint64 newReviewCount = 0;
    qint64 updatedReviewCount = 0;
    qint64 newRoutineCount = 0;
    qint64 updatedRoutineCount = 0;
    qint64 newProjectCount = 0;
    qint64 updatedProjectCount = 0;
    qint64 newTagCount = 0;
    qint64 updatedTagCount = 0;
    qint64 newBacklogCount = 0;
    qint64 updatedBacklogCount = 0;

    qint64 newRecordCount() const;
    qint64 updatedRecordCount() const;
    bool operator==(const DataTransferPreview &) const = default;
};

// What an import wrote: the number of records of each kind in the archive, a record whose id
// repeats an earlier one of its kind counted again.
struct DataTransferResult
{
    qint64 taskCount = 0;
    qint64 entryCount = 0;
    qint64 planCount = 0;
    qint64 reviewCount = 0;
    qint64 routineCount = 0;
    qint64 projectCount = 0;
    qint64 tagCount = 0;
    qint64 backlogCount = 0;

    // "タスク 3件、バックログ 1件、ログ 5件、…、タグ 0件": the backlog second.
    QString summary() const;
    bool operator==(const DataTransferResult &) const = default;
};

// Why a preview or an import stopped, as the user is told.
struct ImportFailure
{
    QString description;
    bool operator==(const ImportFailure &) const = default;
};

namespace DataTransfer {

// Compares the archive's ids with the snapshot; touches neither the store nor any file.
DataTransferPreview previewImport(const Archive &archive, const DataTransferIdentitySnapshot &snapshot);
// Reads the text first: a broken archive or another version fails with its description.
std::variant<DataTransferPreview, ImportFailure> previewImport(QByteArrayView json,
                                                               const DataTransferIdentitySnapshot &snapshot);

// Merges the archive into the context by id, kind by kind in archive order, and saves, all or
// nothing:
//
// - A history that cannot be read fails the import before anything is saved or applied.
// - Changes already pending are saved first; when that fails nothing is applied and they stay
//   pending.
// - Every record overwrites the stored object of its kind with its id, or becomes a new object;
//   nothing is deleted. When the store holds one id twice, the first object in arrival order is
//   the one overwritten. A later record with an id already met overwrites the same object again.
// - Everything is applied under the context's journal and written by one save; when that save
//   fails, the journal is rolled back, so memory and the store both hold what they held before.
std::variant<DataTransferResult, ImportFailure> importArchive(const Archive &archive, ModelContext &context);
std::variant<DataTransferResult, ImportFailure> importArchive(QByteArrayView json, ModelContext &context);

// Overwrite every stored attribute of the object from the record, in the object's attribute order
// with `updatedAt` last, through the plain setters, except that the task's note and first action,
// the routine's default note and the backlog item's first action go through their typed setters
// (the first actions trimmed). Optional members the record lacks clear the attribute; raw texts,
// links and seconds are taken as they are.
// The preview of an archive read from a device in a stream, against the rows of a store read over
// its own connection (in a read transaction), with the number of records the archive holds. Only
// the ids of one kind are in memory at a time.
struct StreamPreview
{
    DataTransferPreview preview;
    qint64 records = 0;
};
std::variant<StreamPreview, ImportFailure> previewImport(QIODevice &file, SqliteStore &store);

// The import of an archive read from a device in a stream, straight into a store over a connection
// that may write, as importArchive merges it into a context: every record overwrites the row of its
// kind with its id (the first by row key) or becomes a new row, nothing is deleted; a row whose
// values the record would not change is left alone. It all happens
// in one write transaction, record by record; between batches the control counts the records done
// and is asked whether to stop. A failure, another version or a stop before the commit rolls the
// transaction back, so the store holds exactly what it held before.
struct StoreImport
{
    std::variant<DataTransferResult, ImportFailure> result = ImportFailure{};
    bool cancelled = false;
    // The row keys whose values the import changed, per record type, sorted: what a context must
    // read again. A row the archive leaves as it was is not written and not listed.
    std::array<std::vector<qint64>, kRecordTypeCount> updated;
};
StoreImport importIntoStore(QIODevice &file, SqliteStore &store, TransferControl &control);

} // namespace DataTransfer
