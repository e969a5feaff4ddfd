/*
 * Defines stored records for tasks, time entries, day plans, day reviews, projects and tags. Each
 * attribute list is handed to LUMENRAKE_RECORD, which turns it into members, getters, setters,
 * numbers and names, so a list is the one place where an attribute is declared. A generated setter
 * passes through Record::write(), which informs the record's context, if it has one. The
 * hand-written members interpret raw attributes, such as status text or optional seconds, and
 * write back through those same setters. Each class can be built in two ways: with values for a
 * new record, or with LoadingRecord for a row whose attributes are filled in afterwards.
 */
#pragma once

#include "Record.h"
#include "StoredEnums.h"

#include <QList>

// Tag passed to the constructors the store uses to materialise a stored row: nothing is set,
// every attribute is then read from the row.
struct LoadingRecord
{
};

// The macro's lines are aligned by hand as a table.
// clang-format off
#define LUMENRAKE_TASK_ITEM_ATTRIBUTES(X)                                                          \
    X(QUuid, id, setId)                                                                            \
    X(QString, title, setTitle)                                                                    \
    X(OptionalText, noteStorage, setNoteStorage)                                                   \
    X(OptionalText, firstActionStorage, setFirstActionStorage)                                     \
    X(QString, varianceComment, setVarianceComment)                                                \
    X(qint64, estimatedMinutes, setEstimatedMinutes)                                               \
    X(qint64, actualMinutes, setActualMinutes)                                                     \
    X(OptionalInteger, actualSecondsStorage, setActualSecondsStorage)                              \
    X(QString, statusRaw, setStatusRaw)                                                            \
    X(QString, sourceRaw, setSourceRaw)                                                            \
    X(bool, hasStarted, setHasStarted)                                                             \
    X(OptionalUuid, interruptedTaskId, setInterruptedTaskId)                                       \
    X(OptionalDate, interruptionRecoveryResolvedAt, setInterruptionRecoveryResolvedAt)             \
    X(OptionalUuid, planningBacklogSourceId, setPlanningBacklogSourceId)                           \
    X(OptionalUuid, carriedOverFromTaskId, setCarriedOverFromTaskId)                               \
    X(OptionalUuid, carryOverRootTaskId, setCarryOverRootTaskId)                                   \
    X(OptionalDate, deletedAt, setDeletedAt)                                                       \
    X(QDateTime, plannedDate, setPlannedDate)                                                      \
    X(OptionalDate, startedAt, setStartedAt)                                                       \
    X(OptionalDate, completedAt, setCompletedAt)                                                   \
    X(OptionalUuid, sectionId, setSectionId)                                                       \
    X(OptionalUuid, projectId, setProjectId)                                                       \
    X(OptionalText, tagIDsRaw, setTagIDsRaw)                                                       \
    X(OptionalUuid, routineId, setRoutineId)                                                       \
    X(OptionalDate, scheduledStartAt, setScheduledStartAt)                                         \
    X(OptionalDate, scheduledEndAt, setScheduledEndAt)                                             \
    X(OptionalText, calendarEventIdentifier, setCalendarEventIdentifier)                           \
    X(OptionalText, calendarIdentifier, setCalendarIdentifier)                                     \
    X(OptionalText, calendarName, setCalendarName)                                                 \
    X(OptionalDate, calendarHiddenAt, setCalendarHiddenAt)                                         \
    X(OptionalText, calendarLocation, setCalendarLocation)                                         \
    X(OptionalText, calendarURL, setCalendarURL)                                                   \
    X(OptionalText, calendarNotes, setCalendarNotes)                                               \
    X(OptionalText, calendarAttendeesRaw, setCalendarAttendeesRaw)                                 \
    X(double, sortOrder, setSortOrder)                                                             \
    X(QDateTime, createdAt, setCreatedAt)                                                          \
    X(QDateTime, updatedAt, setUpdatedAt)
// clang-format on

// One task planned for one day. The plain setters store only their own attribute; the typed
// members below stamp updatedAt where the task's change time says so.
class TaskItem final : public Record
{
    // The list's order sets both the attribute numbers and the store's column order: id is 0 and
    // updatedAt is 36. Inserting an attribute in the middle renumbers those after it. The 37
    // attributes use 37 of the 64 bits that Record has for marking changed columns.
    LUMENRAKE_RECORD(TaskItem, LUMENRAKE_TASK_ITEM_ATTRIBUTES)

public:
    // Creates a task that is planned, not started and has no actual time, whatever its source. It
    // belongs to no context until it is inserted into one.
    TaskItem(QString title, qint64 estimatedMinutes, QDateTime plannedDate, TaskSource source, double sortOrder);
    // Until the row is read, ids are null, numbers 0 and optionals absent. The empty statusRaw
    // would already read as planned through status(), so a half-loaded task is not recognisable by
    // its status.
    explicit TaskItem(LoadingRecord) {}

    TaskStatus status() const;
    // Changes the status text and updatedAt only. startedAt, completedAt and hasStarted are
    // separate attributes that the caller sets where they apply.
    void setStatus(TaskStatus status);
    // Unknown stored text reads as planned, while isCalendarTask() and isInterruption() compare
    // the text itself.
    TaskSource source() const;
    void setSource(TaskSource source);

    QString note() const;
    // Prefer this to setNoteStorage(), which neither turns an empty note into an absent one nor
    // stamps updatedAt.
    void setNote(const QString &note);
    QString firstAction() const;
    void setFirstAction(const QString &firstAction);

    // Parsed anew from tagIDsRaw on each call, so changing the returned list does not change the
    // task; pass it to setTagIDs() for that.
    QList<QUuid> tagIDs() const;
    void setTagIDs(const QList<QUuid> &ids);
    // Adds the tag if it is missing and removes it if present, then stores the whole list again
    // and stamps updatedAt.
    void toggleTag(const QUuid &id);

    // Never negative. Once seconds are stored, setActualMinutes() alone no longer affects this
    // result.
    qint64 actualSeconds() const;
    // Writes seconds and minutes together so that the two agree; a negative argument counts as 0.
    void setActualSeconds(qint64 seconds);
    // Actual minus estimated minutes: 50 against 30 gives 20, and 20 against 30 gives -10. It
    // works on whole minutes, so leftover seconds do not count.
    qint64 varianceMinutes() const;

    // What the day's rules ask of a task most often, each an exact test of the stored text (an
    // unknown status or source is none of these; `status()` reads it as planned).
    bool isRunning() const { return statusRaw() == u"running"; }
    // True for the completed status alone; a task closed for today has a status of its own and is
    // not completed by this test.
    bool isCompleted() const { return statusRaw() == u"completed"; }
    // Mirrors a calendar event.
    bool isCalendarTask() const { return sourceRaw() == u"calendar"; }
    // Tests the source text, not interruptedTaskId, so it says how the task came about even when
    // no interrupted task is recorded.
    bool isInterruption() const { return sourceRaw() == u"interruption"; }
    // Carried over, removed from today or closed today (see isAdjustedFromToday).
    bool isAdjustedFromToday() const { return ::isAdjustedFromToday(status()); }

    // The presence of a deletion time is what counts, not its value: a time in the future marks
    // the task as deleted too.
    bool isDeleted() const { return deletedAt().has_value(); }
    // Marks the task without taking it out of its context: isInContext() stays true, and lists of
    // tasks may still hold it. The given time also becomes updatedAt, so both carry the same
    // instant.
    void softDelete(const QDateTime &at);
    // Undoes softDelete() and stamps updatedAt with the given time; on a task that is not deleted
    // it does nothing, not even the stamp.
    void restore(const QDateTime &at);
    // Gives tasks carried over from the same root a shared id, provided their root id was
    // recorded. A task with no carry-over ids is its own root.
    QUuid lineageRootTaskId() const;
};

// clang-format off
#define LUMENRAKE_TIME_ENTRY_ATTRIBUTES(X)                                                         \
    X(QUuid, id, setId)                                                                            \
    X(QUuid, taskId, setTaskId)                                                                    \
    X(QDateTime, startedAt, setStartedAt)                                                          \
    X(OptionalDate, endedAt, setEndedAt)                                                           \
    X(qint64, durationMinutes, setDurationMinutes)                                                 \
    X(OptionalInteger, durationSecondsStorage, setDurationSecondsStorage)                          \
    X(QString, typeRaw, setTypeRaw)
// clang-format on

// One measured interval of work on a task; open while endedAt is absent.
class TimeEntry final : public Record
{
    // Entries have no updatedAt, so their setters leave no change time behind. Writing startedAt
    // can move an entry to another day, and writing endedAt opens or closes it.
    LUMENRAKE_RECORD(TimeEntry, LUMENRAKE_TIME_ENTRY_ATTRIBUTES)

public:
    // Creates an open entry: endedAt is absent, minutes are 0 and the seconds are absent. It
    // refers to its task by id only and holds no pointer to it.
    TimeEntry(const QUuid &taskId, const QDateTime &startedAt, TimeEntryType type);
    // endedAt is absent until the row is read, so the entry looks open before then.
    explicit TimeEntry(LoadingRecord) {}

    // Present seconds win, even 0; absent seconds read as minutes times 60; never negative.
    qint64 durationSeconds() const;
};

// clang-format off
#define LUMENRAKE_DAY_PLAN_ATTRIBUTES(X)                                                           \
    X(QUuid, id, setId)                                                                            \
    X(QDateTime, date, setDate)                                                                    \
    X(QDateTime, startTime, setStartTime)                                                          \
    X(QDateTime, targetEndTime, setTargetEndTime)                                                  \
    X(OptionalDate, plannedAt, setPlannedAt)                                                       \
    X(OptionalDate, dayStartedAt, setDayStartedAt)                                                 \
    X(OptionalText, conditionRaw, setConditionRaw)                                                 \
    X(QString, reviewNote, setReviewNote)                                                          \
    X(QDateTime, createdAt, setCreatedAt)                                                          \
    X(QDateTime, updatedAt, setUpdatedAt)
// clang-format on

// The frame of one day: start, target end, when it was planned and started, its condition.
class DayPlan final : public Record
{
    // Plain setters here leave updatedAt alone; a caller that changes startTime, for example,
    // stamps it separately.
    LUMENRAKE_RECORD(DayPlan, LUMENRAKE_DAY_PLAN_ATTRIBUTES)

public:
    // The arguments are stored as given, with no check that the start comes before the target end.
    // plannedAt and dayStartedAt stay absent until they are set.
    DayPlan(const QDateTime &date, const QDateTime &startTime, const QDateTime &targetEndTime);
    explicit DayPlan(LoadingRecord) {}

    // "light" and "ambitious" read as themselves; anything else, absent included, as normal.
    DayCondition condition() const;
    // Stores the raw text of the condition, normal included, and stamps updatedAt. After that the
    // attribute is present even for a normal day.
    void setCondition(DayCondition condition);
};

// clang-format off
#define LUMENRAKE_DAY_REVIEW_ATTRIBUTES(X)                                                         \
    X(QUuid, id, setId)                                                                            \
    X(QDateTime, date, setDate)                                                                    \
    X(QString, reviewText, setReviewText)                                                          \
    X(qint64, postponedCount, setPostponedCount)                                                   \
    X(qint64, totalEstimatedMinutes, setTotalEstimatedMinutes)                                     \
    X(qint64, totalActualMinutes, setTotalActualMinutes)                                           \
    X(QString, varianceSummary, setVarianceSummary)                                                \
    X(OptionalDate, closedAt, setClosedAt)                                                         \
    X(QDateTime, createdAt, setCreatedAt)                                                          \
    X(QDateTime, updatedAt, setUpdatedAt)
// clang-format on

// The closing record of one day; a review with closedAt marks its day as closed.
class DayReview final : public Record
{
    // This class has only plain setters, so nothing in it stamps updatedAt after construction;
    // whoever edits a review must do so.
    LUMENRAKE_RECORD(DayReview, LUMENRAKE_DAY_REVIEW_ATTRIBUTES)

public:
    // The counts and totals are stored values, not computed from tasks here, so a task changed
    // later does not alter them.
    DayReview(const QDateTime &date, QString reviewText, qint64 postponedCount, qint64 totalEstimatedMinutes,
              qint64 totalActualMinutes, QString varianceSummary);
    explicit DayReview(LoadingRecord) {}
};

// clang-format off
#define LUMENRAKE_PROJECT_ITEM_ATTRIBUTES(X)                                                       \
    X(QUuid, id, setId)                                                                            \
    X(QString, name, setName)                                                                      \
    X(bool, isArchived, setIsArchived)                                                             \
    X(QDateTime, createdAt, setCreatedAt)                                                          \
    X(QDateTime, updatedAt, setUpdatedAt)
// clang-format on

class ProjectItem final : public Record
{
    // The class name must also be an enumerator of RecordType, because the macro derives
    // staticType from it.
    LUMENRAKE_RECORD(ProjectItem, LUMENRAKE_PROJECT_ITEM_ATTRIBUTES)

public:
    // A new project starts unarchived. The constructor is explicit, so a plain string does not
    // silently turn into a project.
    explicit ProjectItem(QString name);
    explicit ProjectItem(LoadingRecord) {}
};

// clang-format off
#define LUMENRAKE_TAG_ITEM_ATTRIBUTES(X)                                                           \
    X(QUuid, id, setId)                                                                            \
    X(QString, name, setName)                                                                      \
    X(QDateTime, createdAt, setCreatedAt)                                                          \
    X(QDateTime, updatedAt, setUpdatedAt)
// clang-format on

class TagItem final : public Record
{
    // With four attributes and no typed members, renaming a tag through setName() leaves updatedAt
    // as it was.
    LUMENRAKE_RECORD(TagItem, LUMENRAKE_TAG_ITEM_ATTRIBUTES)

public:
    // Tasks refer to tags by id, so the fresh id made here is what setTagIDs() and toggleTag()
    // take, not the name.
    explicit TagItem(QString name);
    explicit TagItem(LoadingRecord) {}
};
