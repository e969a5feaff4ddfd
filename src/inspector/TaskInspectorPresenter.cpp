/*
 * Turns a task and the lists around it into the ready-made values of the inspector panel and its
 * task form. presentTaskInspectorPanel() picks the kind of content, and presentTaskInspectorForm()
 * fills the form using the small text functions. Time-dependent values are worked out from the
 * `now` passed in, not from a clock read here, so the values of one redraw agree with each other.
 * The functions only read their arguments and keep no state.
 */
#include "TaskInspectorPresenter.h"

#include "engine/Projection.h"
#include "model/DateHelpers.h"
#include "model/Models.h"
#include "model/RoutineSchedule.h"
#include "model/UserCalendar.h"

#include <QLocale>

namespace {

// Whole minutes from seconds, a started minute counting as a whole one.
qint64 minutesRoundedUp(qint64 seconds)
{
    // Rounds up: 61 seconds give 1 + 1 = 2 minutes, while 120 give exactly 2.
    return seconds / 60 + (seconds % 60 > 0 ? 1 : 0);
}

QString japaneseDate(const QDateTime &date, const QString &pattern)
{
    // The date is converted to the user's time zone first. Characters in the pattern that are not
    // format letters, such as 年 or 今日, come out as they stand.
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(UserCalendar::current().toLocal(date), pattern);
}

} // namespace

TaskInspectorPanelPresentation presentTaskInspectorPanel(const TaskItem *task, bool isReadOnly)
{
    // Must come first, since the next test reads the task.
    if (!task)
        return {QStringLiteral("タスク詳細"), TaskInspectorContent::empty, !isReadOnly};
    if (task->isCalendarTask())
        return {QStringLiteral("Calendar予定"), TaskInspectorContent::calendarEvent, !isReadOnly};
    return {QStringLiteral("タスク詳細"), TaskInspectorContent::taskForm, !isReadOnly};
}

// A picker index is a position in this table, so a reordering changes what each index means. The
// size is also part of the declaration in the header, and both must change together.
const std::array<InspectorRecurrenceOption, 7> kInspectorRecurrenceOptions{{
    {std::nullopt, u"繰り返さない"},
    {RecurrenceType::daily, u"毎日"},
    {RecurrenceType::weekdays, u"平日"},
    {RecurrenceType::weekly, u"毎週同曜日"},
    {RecurrenceType::selectedWeekdays, u"毎週特定曜日"},
    {RecurrenceType::biweekly, u"隔週"},
    {RecurrenceType::monthly, u"毎月"},
}};

int inspectorRecurrenceIndex(std::optional<RecurrenceType> type)
{
    for (size_t i = 0; i < kInspectorRecurrenceOptions.size(); ++i) {
        // Both sides are optional, so an absent type matches the first entry, "繰り返さない".
        if (kInspectorRecurrenceOptions[i].type == type)
            return int(i);
    }
    // A type missing from the table is also shown as no recurrence.
    return 0;
}

QString inspectorActualText(const TaskItem &task)
{
    const qint64 seconds = task.actualSeconds();
    // Three ranges: 0 gives "0分", 45 gives "45秒", and from 60 on the task's recorded minutes are
    // used.
    if (seconds == 0)
        return QStringLiteral("0分");
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral("秒");
    return minutesText(task.actualMinutes());
}

QString inspectorRemainingText(const TaskItem &task, const QDateTime &now)
{
    // The overrun is tested first and wins. An overrun of 61 seconds reads as 2 minutes, and the
    // form's title tells it apart from remaining time.
    if (const qint64 overrun = Projection::overrunSeconds(task, now); overrun > 0)
        return minutesText(minutesRoundedUp(overrun));
    if (const qint64 remaining = Projection::remainingSeconds(task, now); remaining > 0)
        return minutesText(minutesRoundedUp(remaining));
    return QStringLiteral("0分");
}

QString inspectorStatusTitle(TaskStatus status)
{
    return taskStatusTitle(status);
}

QString inspectorStartDateText(const TaskItem &task)
{
    if (!task.startedAt())
        return QStringLiteral("-");
    return japaneseDate(*task.startedAt(), QStringLiteral("今日 H:mm"));
}

QString inspectorFullDate(const QDateTime &date)
{
    return japaneseDate(date, QStringLiteral("yyyy年M月d日 H:mm"));
}

TaskInspectorFormPresentation presentTaskInspectorForm(const TaskItem &task, const RoutineItem *routine,
                                                       const std::vector<ProjectItem *> &projects,
                                                       const std::vector<TagItem *> &tags, const QDateTime &now,
                                                       bool executionEnabled)
{
    TaskInspectorFormPresentation p;
    p.title = task.title();

    p.projectOptions.append({std::nullopt, QStringLiteral("なし")});
    for (const ProjectItem *project : projects)
        p.projectOptions.append({project->id(), project->name()});
    // Stays -1 if the task's project is not among the options, so that no wrong project appears
    // selected. A task without a project matches the "なし" entry at index 0.
    p.projectIndex = -1;
    for (qsizetype i = 0; i < p.projectOptions.size(); ++i) {
        if (p.projectOptions[i].id == task.projectId()) {
            p.projectIndex = int(i);
            break;
        }
    }

    p.estimatedMinutes = task.estimatedMinutes();
    p.actualText = inspectorActualText(task);
    // Decides title and colour by the same test, at the same `now`, that inspectorRemainingText()
    // uses for the number, so the three agree.
    const bool overrun = Projection::overrunSeconds(task, now) > 0;
    p.remainingTitle = overrun ? QStringLiteral("超過") : QStringLiteral("残り");
    p.remainingText = inspectorRemainingText(task, now);
    p.remainingColor = overrun ? ThemeColor::red : ThemeColor::primaryText;

    const TaskStatus status = task.status();
    p.statusTitle = inspectorStatusTitle(status);
    p.statusColor = statusColorToken(status);
    p.startDateText = inspectorStartDateText(task);

    // A completed task, or one already taken out of today, can be neither started, completed nor
    // carried over.
    const bool settled = status == TaskStatus::completed || isAdjustedFromToday(status);
    p.startEnabled = executionEnabled && status != TaskStatus::running && !settled;
    p.completeEnabled = executionEnabled && task.hasStarted() && !settled;
    // Does not depend on executionEnabled: a task can be moved to tomorrow even where running
    // tasks is not possible.
    p.carryOverEnabled = !settled;

    p.firstAction = task.firstAction();
    p.note = task.note();

    const QList<QUuid> selected = task.tagIDs();
    // Chips follow the order of the given tags; an id on the task that matches none of them gets
    // no chip.
    for (const TagItem *tag : tags)
        p.tags.append({tag->id(), tag->name(), selected.contains(tag->id())});

    const qint64 variance = task.varianceMinutes();
    p.varianceText = minutesText(variance);
    // A variance of zero counts as on target and is green.
    p.varianceColor = variance > 0 ? ThemeColor::red : ThemeColor::green;
    p.varianceComment = task.varianceComment();

    // No routine means no recurrence, which gives index 0.
    p.recurrenceIndex = inspectorRecurrenceIndex(routine ? std::optional(routine->recurrenceType()) : std::nullopt);
    p.createdText = inspectorFullDate(task.createdAt());
    p.updatedText = inspectorFullDate(task.updatedAt());
    // Left absent for a task that is not running, so its presentation does not change with every
    // second.
    if (status == TaskStatus::running)
        p.runningClock = clockText(double(Projection::cumulativeSeconds(task, now)));
    return p;
}
