/*
 * Turns one field list per record kind into what generic archive code needs to know about that
 * kind: a struct with its members, tables of JSON keys and optional flags, a sorted field order, a
 * mask of required fields and a visitor by field number. A field's number is its place in the
 * list, and the tables, the mask and the visitor share it. RecordKind then ties the record type to
 * its root key, its vector in Archive and its span in ArchiveModels. Values come out of a model
 * object through fromModel() and go back into one through applyTo().
 */
#pragma once

#include "model/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <array>
#include <span>
#include <string_view>
#include <vector>

// Forward declarations are enough here, since the records and ArchiveModels name the models only
// through references and pointers. Code that calls their accessors or setters has to include the
// model headers itself.
class BacklogItem;
class DayPlan;
class DayReview;
class ProjectItem;
class RoutineItem;
class TagItem;
class TaskItem;
class TimeEntry;

// The records of the JSON archive: one plain value per model object, field for field as the store
// keeps it. Each record kind lists its fields once, as X(type, JSON key, value taken from the
// model object, how the import writes the record's value `v` back into the model object), in the
// model's attribute order; that list gives the record its members, the key table the reader and
// the writer share, and the conversions from a model object and back into one.
//
// A field whose type is std::optional is optional in the archive: left out when absent, and absent
// when missing or null on reading. Every other field is required. The value forms follow from the
// C++ types: qint64 is a JSON integer, double a JSON number, bool a literal, QString a string,
// QUuid a string of 36 characters, QDateTime a string "2025-03-04T08:05:09Z".
//
// Three texts are written as their accessor reads them (an empty text when nothing is stored), and
// the two seconds fields carry the stored value without the accessor's fallback.

#define LUMENRAKE_TASK_RECORD_FIELDS(X)                                                                           \
    X(QUuid, id, id(), setId(v))                                                                                  \
    X(QString, title, title(), setTitle(v))                                                                       \
    X(OptionalText, note, noteStorage().value_or(QString()), setNote(v.value_or(QString())))                      \
    X(OptionalText, firstAction, firstActionStorage().value_or(QString()), setFirstAction(v.value_or(QString()))) \
    X(QString, varianceComment, varianceComment(), setVarianceComment(v))                                         \
    X(qint64, estimatedMinutes, estimatedMinutes(), setEstimatedMinutes(v))                                       \
    X(qint64, actualMinutes, actualMinutes(), setActualMinutes(v))                                                \
    X(OptionalInteger, actualSeconds, actualSecondsStorage(), setActualSecondsStorage(v))                         \
    X(QString, statusRaw, statusRaw(), setStatusRaw(v))                                                           \
    X(QString, sourceRaw, sourceRaw(), setSourceRaw(v))                                                           \
    X(bool, hasStarted, hasStarted(), setHasStarted(v))                                                           \
    X(OptionalUuid, interruptedTaskId, interruptedTaskId(), setInterruptedTaskId(v))                              \
    X(OptionalDate, interruptionRecoveryResolvedAt, interruptionRecoveryResolvedAt(),                             \
      setInterruptionRecoveryResolvedAt(v))                                                                       \
    X(OptionalUuid, planningBacklogSourceId, planningBacklogSourceId(), setPlanningBacklogSourceId(v))            \
    X(OptionalUuid, carriedOverFromTaskId, carriedOverFromTaskId(), setCarriedOverFromTaskId(v))                  \
    X(OptionalUuid, carryOverRootTaskId, carryOverRootTaskId(), setCarryOverRootTaskId(v))                        \
    X(OptionalDate, deletedAt, deletedAt(), setDeletedAt(v))                                                      \
    X(QDateTime, plannedDate, plannedDate(), setPlannedDate(v))                                                   \
    X(OptionalDate, startedAt, startedAt(), setStartedAt(v))                                                      \
    X(OptionalDate, completedAt, completedAt(), setCompletedAt(v))                                                \
    X(OptionalUuid, sectionId, sectionId(), setSectionId(v))                                                      \
    X(OptionalUuid, projectId, projectId(), setProjectId(v))                                                      \
    X(OptionalText, tagIDsRaw, tagIDsRaw(), setTagIDsRaw(v))                                                      \
    X(OptionalUuid, routineId, routineId(), setRoutineId(v))                                                      \
    X(OptionalDate, scheduledStartAt, scheduledStartAt(), setScheduledStartAt(v))                                 \
    X(OptionalDate, scheduledEndAt, scheduledEndAt(), setScheduledEndAt(v))                                       \
    X(OptionalText, calendarEventIdentifier, calendarEventIdentifier(), setCalendarEventIdentifier(v))            \
    X(OptionalText, calendarIdentifier, calendarIdentifier(), setCalendarIdentifier(v))                           \
    X(OptionalText, calendarName, calendarName(), setCalendarName(v))                                             \
    X(OptionalDate, calendarHiddenAt, calendarHiddenAt(), setCalendarHiddenAt(v))                                 \
    X(OptionalText, calendarLocation, calendarLocation(), setCalendarLocation(v))                                 \
    X(OptionalText, calendarURL, calendarURL(), setCalendarURL(v))                                                \
    X(OptionalText, calendarNotes, calendarNotes(), setCalendarNotes(v))                                          \
    X(OptionalText, calendarAttendeesRaw, calendarAttendeesRaw(), setCalendarAttendeesRaw(v))                     \
    X(double, sortOrder, sortOrder(), setSortOrder(v))                                                            \
    X(QDateTime, createdAt, createdAt(), setCreatedAt(v))                                                         \
    X(QDateTime, updatedAt, updatedAt(), setUpdatedAt(v))

// The record takes durationSeconds from the storage accessor and gives it back through the storage
// setter, so an absent value stays absent in both directions instead of turning into a number. An
// entry without endedAt is valid, but one without taskId is refused, because its plain QUuid type
// makes the key required.
#define LUMENRAKE_TIME_ENTRY_RECORD_FIELDS(X)                                                   \
    X(QUuid, id, id(), setId(v))                                                                \
    X(QUuid, taskId, taskId(), setTaskId(v))                                                    \
    X(QDateTime, startedAt, startedAt(), setStartedAt(v))                                       \
    X(OptionalDate, endedAt, endedAt(), setEndedAt(v))                                          \
    X(qint64, durationMinutes, durationMinutes(), setDurationMinutes(v))                        \
    X(OptionalInteger, durationSeconds, durationSecondsStorage(), setDurationSecondsStorage(v)) \
    X(QString, typeRaw, typeRaw(), setTypeRaw(v))

// conditionRaw passes through as an optional, so absent stays absent. That differs from the note
// fields of tasks and routines, where the lists replace an absent text with an empty one.
// reviewNote is a plain QString: its key has to be there even when the text is empty.
#define LUMENRAKE_DAY_PLAN_RECORD_FIELDS(X)                           \
    X(QUuid, id, id(), setId(v))                                      \
    X(QDateTime, date, date(), setDate(v))                            \
    X(QDateTime, startTime, startTime(), setStartTime(v))             \
    X(QDateTime, targetEndTime, targetEndTime(), setTargetEndTime(v)) \
    X(OptionalDate, plannedAt, plannedAt(), setPlannedAt(v))          \
    X(OptionalDate, dayStartedAt, dayStartedAt(), setDayStartedAt(v)) \
    X(OptionalText, conditionRaw, conditionRaw(), setConditionRaw(v)) \
    X(QString, reviewNote, reviewNote(), setReviewNote(v))            \
    X(QDateTime, createdAt, createdAt(), setCreatedAt(v))             \
    X(QDateTime, updatedAt, updatedAt(), setUpdatedAt(v))

// The count and the totals are copied as the model reports them and written back through their own
// setters; nothing here recomputes them from tasks. Only closedAt may be absent, so the required
// mask has every one of its ten bits set except bit 7, which gives 1023 - 128 = 895.
#define LUMENRAKE_DAY_REVIEW_RECORD_FIELDS(X)                                              \
    X(QUuid, id, id(), setId(v))                                                           \
    X(QDateTime, date, date(), setDate(v))                                                 \
    X(QString, reviewText, reviewText(), setReviewText(v))                                 \
    X(qint64, postponedCount, postponedCount(), setPostponedCount(v))                      \
    X(qint64, totalEstimatedMinutes, totalEstimatedMinutes(), setTotalEstimatedMinutes(v)) \
    X(qint64, totalActualMinutes, totalActualMinutes(), setTotalActualMinutes(v))          \
    X(QString, varianceSummary, varianceSummary(), setVarianceSummary(v))                  \
    X(OptionalDate, closedAt, closedAt(), setClosedAt(v))                                  \
    X(QDateTime, createdAt, createdAt(), setCreatedAt(v))                                  \
    X(QDateTime, updatedAt, updatedAt(), setUpdatedAt(v))

// weekday is required while weekdayMask, anchorDate and dayOfMonth are optional, whatever
// recurrenceTypeRaw says: the list doesn't tie them together, and applyTo() writes all of them.
// defaultNote is filled from the storage with an empty text as fallback, so a record made by
// fromModel() always holds a value there, while a record read from a file may hold none and then
// sets an empty note.
#define LUMENRAKE_ROUTINE_RECORD_FIELDS(X)                                                                        \
    X(QUuid, id, id(), setId(v))                                                                                  \
    X(QString, title, title(), setTitle(v))                                                                       \
    X(OptionalText, defaultNote, defaultNoteStorage().value_or(QString()), setDefaultNote(v.value_or(QString()))) \
    X(qint64, estimatedMinutes, estimatedMinutes(), setEstimatedMinutes(v))                                       \
    X(QString, recurrenceTypeRaw, recurrenceTypeRaw(), setRecurrenceTypeRaw(v))                                   \
    X(qint64, weekday, weekday(), setWeekday(v))                                                                  \
    X(OptionalInteger, weekdayMask, weekdayMask(), setWeekdayMask(v))                                             \
    X(OptionalDate, anchorDate, anchorDate(), setAnchorDate(v))                                                   \
    X(OptionalInteger, dayOfMonth, dayOfMonth(), setDayOfMonth(v))                                                \
    X(OptionalUuid, defaultSectionId, defaultSectionId(), setDefaultSectionId(v))                                 \
    X(OptionalUuid, projectId, projectId(), setProjectId(v))                                                      \
    X(OptionalText, tagIDsRaw, tagIDsRaw(), setTagIDsRaw(v))                                                      \
    X(bool, isActive, isActive(), setIsActive(v))                                                                 \
    X(QDateTime, createdAt, createdAt(), setCreatedAt(v))                                                         \
    X(QDateTime, updatedAt, updatedAt(), setUpdatedAt(v))

// No field is optional, so a project missing any of these five keys fails the read; the required
// mask is 31. A field added later needs an optional type if archives written without it are still
// to be read. As in the other lists with an updatedAt, that setter comes last, so no later setter
// can change the time the archive gave.
#define LUMENRAKE_PROJECT_RECORD_FIELDS(X)                \
    X(QUuid, id, id(), setId(v))                          \
    X(QString, name, name(), setName(v))                  \
    X(bool, isArchived, isArchived(), setIsArchived(v))   \
    X(QDateTime, createdAt, createdAt(), setCreatedAt(v)) \
    X(QDateTime, updatedAt, updatedAt(), setUpdatedAt(v))

// Four required fields, numbered id 0, name 1, createdAt 2 and updatedAt 3. Tasks, routines and
// backlog items hold their tag references as one text in tagIDsRaw, which is copied unparsed, so
// nothing in these records connects it to the ids here.
#define LUMENRAKE_TAG_RECORD_FIELDS(X)                    \
    X(QUuid, id, id(), setId(v))                          \
    X(QString, name, name(), setName(v))                  \
    X(QDateTime, createdAt, createdAt(), setCreatedAt(v)) \
    X(QDateTime, updatedAt, updatedAt(), setUpdatedAt(v))

// Here note is a required text, unlike the note of a task, which is optional in the archive.
// firstAction follows the task's rule: exported as an empty text when nothing is stored, and set
// to an empty text when the file leaves it out.
#define LUMENRAKE_BACKLOG_RECORD_FIELDS(X)                                                                        \
    X(QUuid, id, id(), setId(v))                                                                                  \
    X(QString, title, title(), setTitle(v))                                                                       \
    X(QString, note, note(), setNote(v))                                                                          \
    X(OptionalText, firstAction, firstActionStorage().value_or(QString()), setFirstAction(v.value_or(QString()))) \
    X(qint64, estimatedMinutes, estimatedMinutes(), setEstimatedMinutes(v))                                       \
    X(OptionalUuid, projectId, projectId(), setProjectId(v))                                                      \
    X(OptionalText, tagIDsRaw, tagIDsRaw(), setTagIDsRaw(v))                                                      \
    X(QDateTime, createdAt, createdAt(), setCreatedAt(v))                                                         \
    X(QDateTime, updatedAt, updatedAt(), setUpdatedAt(v))

namespace archive_detail {

// The answer for a type that is not itself a std::optional. A const optional or a reference to one
// would also end up here and make its field required, so the lists have to name plain value types.
template<class T>
inline constexpr bool isOptional = false;
// Matches through an alias as well, because an alias of std::optional is the same type. This is
// what lets the short Optional names in the lists decide whether a key may be missing.
template<class T>
inline constexpr bool isOptional<std::optional<T>> = true;

// The fields in ascending order of their keys, by code point: the order the writer emits them in
// and the order the reader's key lookup searches.
template<size_t N>
constexpr std::array<int, N> keyOrder(const std::array<std::string_view, N> &keys)
{
    // Holds field numbers, not keys, so the keys array keeps the list's order and stays aligned
    // with the enum, the optional flags and the mask bits.
    std::array<int, N> order{};
    for (size_t i = 0; i < N; ++i)
        order[i] = int(i);
    // Insertion sort, run at compile time over a few dozen keys at most. For the tag keys id,
    // name, createdAt, updatedAt it starts from 0 1 2 3; createdAt moves ahead of name and then of
    // id, giving 2 0 1 3. The test on j comes first so that order[j - 1] is never read below the
    // start.
    for (size_t i = 1; i < N; ++i) {
        for (size_t j = i; j > 0 && keys[size_t(order[j])] < keys[size_t(order[j - 1])]; --j)
            std::swap(order[j], order[j - 1]);
    }
    // A position in this array is a rank, and its value is the field number. A search by key
    // therefore compares with keys[order[rank]] and uses order[rank] as the field to visit;
    // comparing with keys[rank] would search an unsorted table.
    return order;
}

// A bit per required field.
template<size_t N>
constexpr quint64 requiredMask(const std::array<bool, N> &optional)
{
    // Bit i stands for field number i, so a reader can collect the fields it has seen in a quint64
    // and compare that with this mask. For a time entry, fields 3 (endedAt) and 5
    // (durationSeconds) are optional, which leaves 1 + 2 + 4 + 16 + 64 = 87.
    quint64 mask = 0;
    for (size_t i = 0; i < N; ++i) {
        // The cast matters: a plain int 1 could not be shifted far enough for the task list, whose
        // 37 fields use bits up to 36. A record kind has room for 64 fields; a required field
        // numbered 64 or higher would make the constant expression invalid and stop the build.
        if (!optional[i])
            mask |= quint64(1) << i;
    }
    // An all-optional list would give 0, meaning that no key has to be present.
    return mask;
}

} // namespace archive_detail

// Numbers the fields from 0 in list order. Count follows the last one and so equals the number of
// fields, which sizes the tables. The enum sits inside the nested Field struct because its names
// are the same as the record's members and would collide with them in one scope.
#define LUMENRAKE_ARCHIVE_FIELD_ENUM(Type, key, source, write) key,
// The C++ member name is the JSON key, letter for letter. Renaming a member therefore changes the
// file format: the old key in existing archives would be ignored as unknown, and a required field
// would then count as missing. The views point at string literals, so they stay valid for the
// whole run.
#define LUMENRAKE_ARCHIVE_FIELD_KEY(Type, key, source, write) std::string_view(#key),
// The type is passed as one macro argument, so a type with a bare comma between its template
// arguments would be split in two. Such a type needs an alias before it can go in a list.
#define LUMENRAKE_ARCHIVE_FIELD_OPTIONAL(Type, key, source, write) archive_detail::isOptional<Type>,
// The braces give each member a defined start: 0 for numbers, false for bool, an empty optional, a
// null QUuid and an invalid QDateTime. An optional field whose key never turns up simply keeps its
// empty value.
#define LUMENRAKE_ARCHIVE_FIELD_MEMBER(Type, key, source, write) Type key{};
// The return ends the switch, so exactly one member is visited. Every case is compiled for the
// given visitor, which therefore has to accept each field type of the record, for instance as a
// generic lambda. A const record passes its members as const; Count or an unknown number visits
// nothing.
#define LUMENRAKE_ARCHIVE_FIELD_CASE(Type, key, source, write) \
    case Field::key: visit(record.key); return;

// Declares one record kind from its field list.
#define LUMENRAKE_ARCHIVE_RECORD(Name, Model, LIST)                                                          \
    struct Name                                                                                              \
    {                                                                                                        \
        using ModelType = Model;                                                                             \
        struct Field                                                                                         \
        {                                                                                                    \
            enum : int { LIST(LUMENRAKE_ARCHIVE_FIELD_ENUM) Count };                                         \
        };                                                                                                   \
        static constexpr std::array<std::string_view, Field::Count> keys{LIST(LUMENRAKE_ARCHIVE_FIELD_KEY)}; \
        static constexpr std::array<bool, Field::Count> optional{LIST(LUMENRAKE_ARCHIVE_FIELD_OPTIONAL)};    \
        static constexpr std::array<int, Field::Count> sortedFields = archive_detail::keyOrder(keys);        \
        static constexpr quint64 requiredFields = archive_detail::requiredMask(optional);                    \
                                                                                                             \
        LIST(LUMENRAKE_ARCHIVE_FIELD_MEMBER)                                                                 \
                                                                                                             \
        /* Calls visit(member) with the member of field number `field`. */                                   \
        template<class R, class V>                                                                           \
        static void visitField(R &record, int field, V &&visit)                                              \
        {                                                                                                    \
            switch (field) {                                                                                 \
                LIST(LUMENRAKE_ARCHIVE_FIELD_CASE)                                                           \
            default: return;                                                                                 \
            }                                                                                                \
        }                                                                                                    \
                                                                                                             \
        static Name fromModel(const Model &model);                                                           \
        /* Writes every field into `model`, in the list's order (the import's overwrite). */                 \
        void applyTo(Model &model) const;                                                                    \
        bool operator==(const Name &) const = default;                                                       \
    };

// Each expansion needs its counterpart in ArchiveRecords.cpp, where fromModel() and applyTo() get
// their bodies; without it, calls to them fail at link time. A new kind also needs its vector in
// Archive, its span in ArchiveModels, its RecordKind entry and a take() overload in
// ArchiveRecordSink.
LUMENRAKE_ARCHIVE_RECORD(TaskRecord, TaskItem, LUMENRAKE_TASK_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_RECORD(TimeEntryRecord, TimeEntry, LUMENRAKE_TIME_ENTRY_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_RECORD(DayPlanRecord, DayPlan, LUMENRAKE_DAY_PLAN_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_RECORD(DayReviewRecord, DayReview, LUMENRAKE_DAY_REVIEW_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_RECORD(RoutineRecord, RoutineItem, LUMENRAKE_ROUTINE_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_RECORD(ProjectRecord, ProjectItem, LUMENRAKE_PROJECT_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_RECORD(TagRecord, TagItem, LUMENRAKE_TAG_RECORD_FIELDS)
LUMENRAKE_ARCHIVE_RECORD(BacklogRecord, BacklogItem, LUMENRAKE_BACKLOG_RECORD_FIELDS)

// The whole archive. The projects, tags and backlog arrays may be missing from a file; they then
// read as empty, which is also how the export writes a kind without records.
struct Archive
{
    // Stays 0 until it is filled in. It is only carried here, and a read accepts any integer in
    // range, so whoever uses the archive has to check it afterwards.
    qint64 version = 0;
    QDateTime exportedAt;
    // The names of these eight vectors are also the array keys in the root object, because
    // RecordKind makes the key text from the member name. Renaming one changes the file format.
    std::vector<TaskRecord> tasks;
    std::vector<TimeEntryRecord> entries;
    std::vector<DayPlanRecord> plans;
    std::vector<DayReviewRecord> reviews;
    std::vector<RoutineRecord> routines;
    std::vector<ProjectRecord> projects;
    std::vector<TagRecord> tags;
    std::vector<BacklogRecord> backlog;

    // Compares the records of each kind in order, so two archives holding the same records in a
    // different sequence are not equal. QDateTime members compare by the instant they denote, not
    // by the time zone they are expressed in.
    bool operator==(const Archive &) const = default;
};

// The model objects of an export, each kind in the order given.
struct ArchiveModels
{
    // The spans own neither the pointer arrays nor the model objects, so both have to outlive the
    // export. The const applies to the pointers, not to the models behind them. A span left unset
    // is empty, which gives a kind without records.
    std::span<TaskItem *const> tasks;
    std::span<TimeEntry *const> entries;
    std::span<DayPlan *const> plans;
    std::span<DayReview *const> reviews;
    std::span<RoutineItem *const> routines;
    std::span<ProjectItem *const> projects;
    std::span<TagItem *const> tags;
    std::span<BacklogItem *const> backlog;
};

// Each record kind's key in the root object, its array in the archive and its model objects in an
// export; the key is also the member's name in both.
template<class R>
struct RecordKind;

// Both pointers to members come from the same name as the key, so the three cannot drift apart.
// For TagRecord, key is "tags", archive.*member is the vector of TagRecord and models.*models is
// the span of TagItem pointers. Generic code can then handle every kind with one template.
#define LUMENRAKE_ARCHIVE_RECORD_KIND(Record, arrayKey)          \
    template<>                                                   \
    struct RecordKind<Record>                                    \
    {                                                            \
        static constexpr std::string_view key = #arrayKey;       \
        static constexpr auto member = &Archive::arrayKey;       \
        static constexpr auto models = &ArchiveModels::arrayKey; \
    };

// The primary template is declared but never defined, so using a record type without an entry here
// is a compile error rather than a kind silently left out.
LUMENRAKE_ARCHIVE_RECORD_KIND(TaskRecord, tasks)
LUMENRAKE_ARCHIVE_RECORD_KIND(TimeEntryRecord, entries)
LUMENRAKE_ARCHIVE_RECORD_KIND(DayPlanRecord, plans)
LUMENRAKE_ARCHIVE_RECORD_KIND(DayReviewRecord, reviews)
LUMENRAKE_ARCHIVE_RECORD_KIND(RoutineRecord, routines)
LUMENRAKE_ARCHIVE_RECORD_KIND(ProjectRecord, projects)
LUMENRAKE_ARCHIVE_RECORD_KIND(TagRecord, tags)
LUMENRAKE_ARCHIVE_RECORD_KIND(BacklogRecord, backlog)
