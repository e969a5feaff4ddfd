/*
 * Builds new records with fresh ids and times, and implements the typed readings and writes that
 * sit on top of their raw attributes. Constructors fill the members directly, since a new record
 * has no context to tell yet. Later changes go through the generated setters, so a record in a
 * context reports each write, including the updatedAt stamp that follows it.
 */
#include "Models.h"

#include "Clock.h"
#include "Saturating.h"
#include "TextHelpers.h"

// ---- TaskItem

TaskItem::TaskItem(QString title, qint64 estimatedMinutes, QDateTime plannedDate, TaskSource source, double sortOrder)
{
    m_id = QUuid::createUuid();
    m_title = std::move(title);
    m_varianceComment = QString();
    m_estimatedMinutes = estimatedMinutes;
    m_actualMinutes = 0;
    m_statusRaw = rawValue(TaskStatus::planned);
    m_sourceRaw = rawValue(source);
    m_hasStarted = false;
    m_plannedDate = std::move(plannedDate);
    m_sortOrder = sortOrder;
    m_createdAt = Clock::now();
    m_updatedAt = Clock::now();
}

TaskStatus TaskItem::status() const
{
    // Stored text that matches no known status reads as planned; the text itself is left as it
    // was.
    return fromRawValue<TaskStatus>(statusRaw()).value_or(TaskStatus::planned);
}

void TaskItem::setStatus(TaskStatus status)
{
    setStatusRaw(rawValue(status));
    setUpdatedAt(Clock::now());
}

TaskSource TaskItem::source() const
{
    return fromRawValue<TaskSource>(sourceRaw()).value_or(TaskSource::planned);
}

void TaskItem::setSource(TaskSource source)
{
    setSourceRaw(rawValue(source));
    setUpdatedAt(Clock::now());
}

QString TaskItem::note() const
{
    return noteStorage().value_or(QString());
}

void TaskItem::setNote(const QString &note)
{
    // An empty note is stored as absent, so note() gives an empty string either way. Blanks count
    // as text here, unlike in setFirstAction().
    setNoteStorage(note.isEmpty() ? OptionalText() : OptionalText(note));
    setUpdatedAt(Clock::now());
}

QString TaskItem::firstAction() const
{
    return firstActionStorage().value_or(QString());
}

void TaskItem::setFirstAction(const QString &firstAction)
{
    // Trimming comes before the emptiness test, so text that trims to nothing is stored as absent.
    const QString trimmed = trimmedText(firstAction);
    setFirstActionStorage(trimmed.isEmpty() ? OptionalText() : OptionalText(trimmed));
    setUpdatedAt(Clock::now());
}

QList<QUuid> TaskItem::tagIDs() const
{
    return parseTagList(tagIDsRaw().value_or(QString()));
}

void TaskItem::setTagIDs(const QList<QUuid> &ids)
{
    setTagIDsRaw(formatTagList(ids));
    setUpdatedAt(Clock::now());
}

void TaskItem::toggleTag(const QUuid &id)
{
    QList<QUuid> ids = tagIDs();
    // removeOne() takes out one occurrence and reports whether it found any. Toggling A on [A, B]
    // leaves [B]; toggling it again gives [B, A], so a tag that comes back goes to the end.
    if (!ids.removeOne(id))
        ids.append(id);
    setTagIDs(ids);
}

qint64 TaskItem::actualSeconds() const
{
    // Stored seconds win over minutes: 150 stored seconds read as 150, while absent seconds with 5
    // minutes read as 300.
    const qint64 seconds = actualSecondsStorage().value_or(saturatingMul(actualMinutes(), 60));
    return seconds > 0 ? seconds : 0;
}

void TaskItem::setActualSeconds(qint64 seconds)
{
    const qint64 v = seconds > 0 ? seconds : 0;
    setActualSecondsStorage(v);
    // Minutes are kept beside the seconds, rounded down: 150 seconds store 2 minutes and 59 store
    // 0.
    setActualMinutes(v / 60);
    setUpdatedAt(Clock::now());
}

qint64 TaskItem::varianceMinutes() const
{
    return saturatingSub(actualMinutes(), estimatedMinutes());
}

void TaskItem::softDelete(const QDateTime &at)
{
    // A second deletion changes nothing, so the first deletion time stays.
    if (deletedAt())
        return;
    setDeletedAt(at);
    setUpdatedAt(at);
}

void TaskItem::restore(const QDateTime &at)
{
    if (!deletedAt())
        return;
    setDeletedAt(std::nullopt);
    setUpdatedAt(at);
}

QUuid TaskItem::lineageRootTaskId() const
{
    // The recorded root wins, then the direct predecessor, then the task itself. The chain is not
    // walked: a task that knows only its predecessor returns that id, even if the predecessor was
    // carried over too.
    if (carryOverRootTaskId())
        return *carryOverRootTaskId();
    if (carriedOverFromTaskId())
        return *carriedOverFromTaskId();
    return id();
}

// ---- TimeEntry

TimeEntry::TimeEntry(const QUuid &taskId, const QDateTime &startedAt, TimeEntryType type)
{
    m_id = QUuid::createUuid();
    m_taskId = taskId;
    m_startedAt = startedAt;
    m_durationMinutes = 0;
    m_typeRaw = rawValue(type);
}

qint64 TimeEntry::durationSeconds() const
{
    // Three minutes without stored seconds give 180; a negative value gives 0.
    const qint64 seconds = durationSecondsStorage().value_or(saturatingMul(durationMinutes(), 60));
    return seconds > 0 ? seconds : 0;
}

// ---- DayPlan

DayPlan::DayPlan(const QDateTime &date, const QDateTime &startTime, const QDateTime &targetEndTime)
{
    // The condition stays absent, so a new plan reads as normal.
    m_id = QUuid::createUuid();
    m_date = date;
    m_startTime = startTime;
    m_targetEndTime = targetEndTime;
    m_reviewNote = QString();
    m_createdAt = Clock::now();
    m_updatedAt = Clock::now();
}

DayCondition DayPlan::condition() const
{
    const QString raw = conditionRaw().value_or(QString());
    if (raw == u"light")
        return DayCondition::light;
    if (raw == u"ambitious")
        return DayCondition::ambitious;
    return DayCondition::normal;
}

void DayPlan::setCondition(DayCondition condition)
{
    setConditionRaw(rawValue(condition));
    setUpdatedAt(Clock::now());
}

// ---- DayReview

DayReview::DayReview(const QDateTime &date, QString reviewText, qint64 postponedCount, qint64 totalEstimatedMinutes,
                     qint64 totalActualMinutes, QString varianceSummary)
{
    // closedAt stays absent, so a new review does not yet mark its day as closed.
    m_id = QUuid::createUuid();
    m_date = date;
    m_reviewText = std::move(reviewText);
    m_postponedCount = postponedCount;
    m_totalEstimatedMinutes = totalEstimatedMinutes;
    m_totalActualMinutes = totalActualMinutes;
    m_varianceSummary = std::move(varianceSummary);
    m_createdAt = Clock::now();
    m_updatedAt = Clock::now();
}

// ---- ProjectItem and TagItem

ProjectItem::ProjectItem(QString name)
{
    m_id = QUuid::createUuid();
    m_name = std::move(name);
    m_isArchived = false;
    m_createdAt = Clock::now();
    m_updatedAt = Clock::now();
}

TagItem::TagItem(QString name)
{
    m_id = QUuid::createUuid();
    m_name = std::move(name);
    m_createdAt = Clock::now();
    m_updatedAt = Clock::now();
}
