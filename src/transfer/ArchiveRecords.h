#pragma once

#include "model/Record.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <array>
#include <span>
#include <string_view>
#include <vector>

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
// model object), in the model's attribute order; that list gives the record its members, the key
// table the reader and the writer share, and the conversion from a model object.
//
// A field whose type is std::optional is optional in the archive: left out when absent, and absent
// when missing or null on reading. Every other field is required. The value forms follow from the
// C++ types: qint64 is a JSON integer, double a JSON number, bool a literal, QString a string,
// QUuid a string of 36 characters, QDateTime a string "2025-03-04T08:05:09Z".
//
// Three texts are written as their accessor reads them (an empty text when nothing is stored), and
// the two seconds fields carry the stored value without the accessor's fallback.

#define LUMENRAKE_TASK_RECORD_FIELDS(X)                                               \
    X(QUuid, id, id())                                                                \
    X(QString, title, title())                                                        \
    X(OptionalText, note, noteStorage().value_or(QString()))                          \
    X(OptionalText, firstAction, firstActionStorage().value_or(QString()))            \
    X(QString, varianceComment, varianceComment())                                    \
    X(qint64, estimatedMinutes, estimatedMinutes())                                   \
    X(qint64, actualMinutes, actualMinutes())                                         \
    X(OptionalInteger, actualSeconds, actualSecondsStorage())                         \
    X(QString, statusRaw, statusRaw())                                                \
    X(QString, sourceRaw, sourceRaw())                                                \
    X(bool, hasStarted, hasStarted())                                                 \
    X(OptionalUuid, interruptedTaskId, interruptedTaskId())                           \
    X(OptionalDate, interruptionRecoveryResolvedAt, interruptionRecoveryResolvedAt()) \
    X(OptionalUuid, planningBacklogSourceId, planningBacklogSourceId())               \
    X(OptionalUuid, carriedOverFromTaskId, carriedOverFromTaskId())                   \
    X(OptionalUuid, carryOverRootTaskId, carryOverRootTaskId())                       \
    X(OptionalDate, deletedAt, deletedAt())                                           \
    X(QDateTime, plannedDate, plannedDate())                                          \
    X(OptionalDate, startedAt, startedAt())                                           \
    X(OptionalDate, completedAt, completedAt())                                       \
    X(OptionalUuid, sectionId, sectionId())                                           \
    X(OptionalUuid, projectId, projectId())                                           \
    X(OptionalText, tagIDsRaw, tagIDsRaw())                                           \
    X(OptionalUuid, routineId, routineId())                                           \
    X(OptionalDate, scheduledStartAt, scheduledStartAt())                             \
    X(OptionalDate, scheduledEndAt, scheduledEndAt())                                 \
    X(OptionalText, calendarEventIdentifier, calendarEventIdentifier())               \
    X(OptionalText, calendarIdentifier, calendarIdentifier())                         \
    X(OptionalText, calendarName, calendarName())                                     \
    X(OptionalDate, calendarHiddenAt, calendarHiddenAt())                             \
    X(OptionalText, calendarLocation, calendarLocation())                             \
    X(OptionalText, calendarURL, calendarURL())                                       \
    X(OptionalText, calendarNotes, calendarNotes())                                   \
    X(OptionalText, calendarAttendeesRaw, calendarAttendeesRaw())                     \
    X(double, sortOrder, sortOrder())                                                 \
    X(QDateTime, createdAt, createdAt())                                              \
    X(QDateTime, updatedAt, updatedAt())

#define LUMENRAKE_TIME_ENTRY_RECORD_FIELDS(X)                     \
    X(QUuid, id, id())                                            \
    X(QUuid, taskId, taskId())                                    \
    X(QDateTime, startedAt, startedAt())                          \
    X(OptionalDate, endedAt, endedAt())                           \
    X(qint64, durationMinutes, durationMinutes())                 \
    X(OptionalInteger, durationSeconds, durationSecondsStorage()) \
    X(QString, typeRaw, typeRaw())

#define LUMENRAKE_DAY_PLAN_RECORD_FIELDS(X)       \
    X(QUuid, id, id())                            \
    X(QDateTime, date, date())                    \
    X(QDateTime, startTime, startTime())          \
    X(QDateTime, targetEndTime, targetEndTime())  \
    X(OptionalDate, plannedAt, plannedAt())       \
    X(OptionalDate, dayStartedAt, dayStartedAt()) \
    X(OptionalText, conditionRaw, conditionRaw()) \
    X(QString, reviewNote, reviewNote())          \
    X(QDateTime, createdAt, createdAt())          \
    X(QDateTime, updatedAt, updatedAt())

#define LUMENRAKE_DAY_REVIEW_RECORD_FIELDS(X)                 \
    X(QUuid, id, id())                                        \
    X(QDateTime, date, date())                                \
    X(QString, reviewText, reviewText())                      \
    X(qint64, postponedCount, postponedCount())               \
    X(qint64, totalEstimatedMinutes, totalEstimatedMinutes()) \
    X(qint64, totalActualMinutes, totalActualMinutes())       \
    X(QString, varianceSummary, varianceSummary())            \
    X(OptionalDate, closedAt, closedAt())                     \
    X(QDateTime, createdAt, createdAt())                      \
    X(QDateTime, updatedAt, updatedAt())

#define LUMENRAKE_ROUTINE_RECORD_FIELDS(X)                                 \
    X(QUuid, id, id())                                                     \
    X(QString, title, title())                                             \
    X(OptionalText, defaultNote, defaultNoteStorage().value_or(QString())) \
    X(qint64, estimatedMinutes, estimatedMinutes())                        \
    X(QString, recurrenceTypeRaw, recurrenceTypeRaw())                     \
    X(qint64, weekday, weekday())                                          \
    X(OptionalInteger, weekdayMask, weekdayMask())                         \
    X(OptionalDate, anchorDate, anchorDate())                              \
    X(OptionalInteger, dayOfMonth, dayOfMonth())                           \
    X(OptionalUuid, defaultSectionId, defaultSectionId())                  \
    X(OptionalUuid, projectId, projectId())                                \
    X(OptionalText, tagIDsRaw, tagIDsRaw())                                \
    X(bool, isActive, isActive())                                          \
    X(QDateTime, createdAt, createdAt())                                   \
    X(QDateTime, updatedAt, updatedAt())

#define LUMENRAKE_PROJECT_RECORD_FIELDS(X) \
    X(QUuid, id, id())                     \
    X(QString, name, name())               \
    X(bool, isArchived, isArchived())      \
    X(QDateTime, createdAt, createdAt())   \
    X(QDateTime, updatedAt, updatedAt())

#define LUMENRAKE_TAG_RECORD_FIELDS(X)   \
    X(QUuid, id, id())                   \
    X(QString, name, name())             \
    X(QDateTime, createdAt, createdAt()) \
    X(QDateTime, updatedAt, updatedAt())

#define LUMENRAKE_BACKLOG_RECORD_FIELDS(X)                                 \
    X(QUuid, id, id())                                                     \
    X(QString, title, title())                                             \
    X(QString, note, note())                                               \
    X(OptionalText, firstAction, firstActionStorage().value_or(QString())) \
    X(qint64, estimatedMinutes, estimatedMinutes())                        \
    X(OptionalUuid, projectId, projectId())                                \
    X(OptionalText, tagIDsRaw, tagIDsRaw())                                \
    X(QDateTime, createdAt, createdAt())                                   \
    X(QDateTime, updatedAt, updatedAt())

namespace archive_detail {

template<class T>
inline constexpr bool isOptional = false;
template<class T>
inline constexpr bool isOptional<std::optional<T>> = true;

// The fields in ascending order of their keys, by code point: the order the writer emits them in
// and the order the reader's key lookup searches.
template<size_t N>
constexpr std::array<int, N> keyOrder(const std::array<std::string_view, N> &keys)
{
    std::array<int, N> order{};
    for (size_t i = 0; i < N; ++i)
        order[i] = int(i);
    for (size_t i = 1; i < N; ++i) {
        for (size_t j = i; j > 0 && keys[size_t(order[j])] < keys[size_t(order[j - 1])]; --j)
            std::swap(order[j], order[j - 1]);
    }
    return order;
}

// A bit per required field.
template<size_t N>
constexpr quint64 requiredMask(const std::array<bool, N> &optional)
{
    quint64 mask = 0;
    for (size_t i = 0; i < N; ++i) {
        if (!optional[i])
            mask |= quint64(1) << i;
    }
    return mask;
}

} // namespace archive_detail

#define LUMENRAKE_ARCHIVE_FIELD_ENUM(Type, key, source) key,
#define LUMENRAKE_ARCHIVE_FIELD_KEY(Type, key, source) std::string_view(#key),
#define LUMENRAKE_ARCHIVE_FIELD_OPTIONAL(Type, key, source) archive_detail::isOptional<Type>,
#define LUMENRAKE_ARCHIVE_FIELD_MEMBER(Type, key, source) Type key{};
#define LUMENRAKE_ARCHIVE_FIELD_CASE(Type, key, source) \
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
        bool operator==(const Name &) const = default;                                                       \
    };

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
    qint64 version = 0;
    QDateTime exportedAt;
    std::vector<TaskRecord> tasks;
    std::vector<TimeEntryRecord> entries;
    std::vector<DayPlanRecord> plans;
    std::vector<DayReviewRecord> reviews;
    std::vector<RoutineRecord> routines;
    std::vector<ProjectRecord> projects;
    std::vector<TagRecord> tags;
    std::vector<BacklogRecord> backlog;

    bool operator==(const Archive &) const = default;
};

// The model objects of an export, each kind in the order given.
struct ArchiveModels
{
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

#define LUMENRAKE_ARCHIVE_RECORD_KIND(Record, arrayKey)          \
    template<>                                                   \
    struct RecordKind<Record>                                    \
    {                                                            \
        static constexpr std::string_view key = #arrayKey;       \
        static constexpr auto member = &Archive::arrayKey;       \
        static constexpr auto models = &ArchiveModels::arrayKey; \
    };

LUMENRAKE_ARCHIVE_RECORD_KIND(TaskRecord, tasks)
LUMENRAKE_ARCHIVE_RECORD_KIND(TimeEntryRecord, entries)
LUMENRAKE_ARCHIVE_RECORD_KIND(DayPlanRecord, plans)
LUMENRAKE_ARCHIVE_RECORD_KIND(DayReviewRecord, reviews)
LUMENRAKE_ARCHIVE_RECORD_KIND(RoutineRecord, routines)
LUMENRAKE_ARCHIVE_RECORD_KIND(ProjectRecord, projects)
LUMENRAKE_ARCHIVE_RECORD_KIND(TagRecord, tags)
LUMENRAKE_ARCHIVE_RECORD_KIND(BacklogRecord, backlog)
