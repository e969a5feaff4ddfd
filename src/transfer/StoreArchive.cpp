/*
 * Streams the store's rows into a device as an archive. One read transaction spans the counting of
 * rows for progress and the writing, during which the writer asks for rows by type through a
 * callback that passes them on one at a time. Cancellation and read errors leave that callback
 * through locals captured by reference, and the closing switch turns them into the outcome.
 */
#include "StoreArchive.h"

#include "ArchiveWriter.h"
#include "MarkdownTransfer.h"
#include "TransferJob.h"

#include "model/Clock.h"
#include "model/SqliteStore.h"

namespace {

// Used for the progress total alone; the writer decides which types are written, so the two must
// match for the count to end at the total.
constexpr RecordType kStoreArchiveTypes[] = {RecordType::TaskItem,  RecordType::TimeEntry,   RecordType::DayPlan,
                                             RecordType::DayReview, RecordType::RoutineItem, RecordType::ProjectItem,
                                             RecordType::TagItem,   RecordType::BacklogItem};

QString storeUnreadable(const QString &detail)
{
    // The user hears what any read of the history says; the log keeps the store's own words.
    qWarning("Lumenrake: the store could not be read for the archive: %s", qUtf8Printable(detail));
    return ArchiveError{ArchiveError::Kind::historyUnreadable, QString()}.description();
}

} // namespace

namespace StoreArchive {

Outcome write(const QString &storePath, QIODevice &device, TransferControl *control)
{
    Outcome outcome;
    QString detail;
    std::unique_ptr<SqliteStore> store = SqliteStore::connectForReading(storePath, &detail);
    if (!store || !store->beginRead(&detail)) {
        outcome.failure = storeUnreadable(detail);
        return outcome;
    }
    if (control) {
        qint64 total = 0;
        // A failed count adds 0 and does not stop the export, since the total serves progress
        // only.
        for (const RecordType type : kStoreArchiveTypes)
            total += store->rowCount(type, nullptr).value_or(0);
        control->setTotal(total);
    }
    const QDateTime exportedAt = Clock::now();
    const ArchiveWriter::StreamOutcome written = ArchiveWriter::writeTo(
        device, DataTransfer::kArchiveVersion, exportedAt,
        [&store, &detail, &outcome, control](RecordType type, const std::function<bool(const Record &)> &visit) {
            return store->eachRow(
                type,
                [&visit, &outcome, control](const Record &row) {
                    if (control && control->cancelRequested()) {
                        outcome.cancelled = true;
                        return false;
                    }
                    if (control)
                        control->advance();
                    return visit(row);
                },
                &detail);
        });
    // The rows are read while writeTo runs, so the transaction can end only after it returns.
    store->endRead();
    switch (written.result) {
    case ArchiveWriter::StreamOutcome::Result::written: outcome.written = true; break;
    case ArchiveWriter::StreamOutcome::Result::invalidValue: outcome.failure = written.error.description(); break;
    case ArchiveWriter::StreamOutcome::Result::readFailed:
        // A cancel makes the row callback return false, which can surface here as a failed read;
        // the flag keeps it from being reported as an unreadable store.
        if (!outcome.cancelled)
            outcome.failure = storeUnreadable(detail);
        break;
    case ArchiveWriter::StreamOutcome::Result::writeFailed: break;
    }
    return outcome;
}

} // namespace StoreArchive
