/*
 * Turns today's tasks and time entries into the plain values the review sheet draws, keeping no
 * state between calls. figures() adds up the day in one pass, and metrics() and closingSummary()
 * only word its result. seedActions() makes the decisions, which remainingRows() later joins back
 * to the tasks by id, so both must be given the same day's list. The log functions work from the
 * tasks and entries directly and need no decisions.
 */
#include "ReviewPresenter.h"

#include "engine/Estimates.h"
#include "model/DateHelpers.h"
#include "model/Saturating.h"

#include <algorithm>

namespace ReviewPresenter {

bool isCalendarTask(const TaskItem &task)
{
    // Compares the stored text exactly, so a source spelled any other way counts as an ordinary
    // task everywhere below.
    return task.sourceRaw() == u"calendar";
}

std::vector<TaskItem *> nonCalendarTasks(const std::vector<TaskItem *> &todayTasks)
{
    std::vector<TaskItem *> out;
    for (TaskItem *task : todayTasks) {
        if (!isCalendarTask(*task))
            out.push_back(task);
    }
    return out;
}

Figures figures(const std::vector<TaskItem *> &todayTasks)
{
    Figures f;
    for (const TaskItem *task : todayTasks) {
        if (isCalendarTask(*task)) {
            // The flag is kept apart from the minutes so that a day whose meetings have an
            // estimate of 0 still gets its meeting tile.
            f.hasCalendarTasks = true;
            f.meetingMinutes = saturatingAdd(f.meetingMinutes, task->estimatedMinutes());
            continue;
        }
        // The counts overlap: a started task whose raw status is "completed" raises both
        // startedCount and completedCount. Only postponedCount excludes started tasks.
        if (task->hasStarted())
            ++f.startedCount;
        if (task->statusRaw() == u"completed")
            ++f.completedCount;
        // status() reads a raw text that names no case as planned.
        if (!task->hasStarted() && task->status() == TaskStatus::planned)
            ++f.postponedCount;
        f.recordedMinutes = saturatingAdd(f.recordedMinutes, task->actualMinutes());
        f.estimatedMinutes = saturatingAdd(f.estimatedMinutes, task->estimatedMinutes());
    }
    return f;
}

QString countText(qint64 count)
{
    return QString::number(count) + QStringLiteral("件");
}

std::vector<Metric> metrics(const Figures &f)
{
    // The difference is recorded minus estimated: 90 against 60 gives 30 and is highlighted, 60
    // against 90 gives -30 and is not, and equal values are not either. The highlight compares the
    // two sums themselves, so it does not depend on the saturated difference.
    std::vector<Metric> out{
        {QStringLiteral("着手タスク"), countText(f.startedCount), false},
        {QStringLiteral("完了タスク"), countText(f.completedCount), false},
        {QStringLiteral("先送りタスク"), countText(f.postponedCount), false},
        {QStringLiteral("記録時間"), minutesText(f.recordedMinutes), false},
        {QStringLiteral("差異合計"), minutesText(saturatingSub(f.recordedMinutes, f.estimatedMinutes)),
         f.recordedMinutes > f.estimatedMinutes},
    };
    // Comes last, so the five tiles before it keep their places whether or not the day has
    // meetings.
    if (f.hasCalendarTasks)
        out.push_back({QStringLiteral("今日の会議時間"), minutesText(f.meetingMinutes), false});
    return out;
}

QString closingMessage(const Figures &f)
{
    // The order of the tests decides a mixed day: with 2 tasks started and 3 postponed the message
    // reports the 2. The last text is left for a day with neither, such as one with calendar tasks
    // only.
    if (f.startedCount > 0)
        return QString::number(f.startedCount) + QStringLiteral("件に着手し、") + minutesText(f.recordedMinutes)
            + QStringLiteral("の記録があります。残ったものは標準で明日に送ります。");
    if (f.postponedCount > 0)
        return QStringLiteral("未着手の") + QString::number(f.postponedCount)
            + QStringLiteral("件は標準で明日に送ります。必要なものだけ今日の記録として閉じられます。");
    return QStringLiteral("今日の状態を保存します。メモは任意なので、このまま閉じられます。");
}

ClosingSummary closingSummary(const Figures &f)
{
    // The same test as the first branch of closingMessage(); the two must change together, or the
    // symbol and title would contradict the message.
    const bool started = f.startedCount > 0;
    return {started ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("tray.and.arrow.up"),
            started ? ThemeColor::green : ThemeColor::blue,
            started ? QStringLiteral("着手した記録を保存します") : QStringLiteral("今日のプランを明日へつなげます"),
            closingMessage(f)};
}

std::vector<ReviewDisposition> choicesFor(const TaskItem &task)
{
    if (task.status() == TaskStatus::closedToday)
        return {ReviewDisposition::closeToday};
    // The order of allCases() becomes the order of the choices in the row.
    const auto all = allCases<ReviewDisposition>();
    return {all.begin(), all.end()};
}

std::vector<ReviewTaskAction> seedActions(const std::vector<TaskItem *> &todayTasks)
{
    std::vector<ReviewTaskAction> out;
    for (const TaskItem *task : todayTasks) {
        if (isCalendarTask(*task))
            continue;
        const TaskStatus status = task->status();
        if (status == TaskStatus::completed || status == TaskStatus::removedFromToday
            || status == TaskStatus::carriedOver)
            continue;
        // A task closed for today passes the filter above and gets a decision, seeded with the one
        // disposition choicesFor() offers it.
        const bool alreadyClosed = status == TaskStatus::closedToday;
        // The stored estimate goes through boundedEstimate() before it becomes the proposal for
        // the next day, and the routine update starts switched off.
        const ReviewTaskAction action{task->id(),
                                      alreadyClosed ? ReviewDisposition::closeToday : ReviewDisposition::tomorrow,
                                      boundedEstimate(task->estimatedMinutes()), false};
        // A task listed twice keeps one decision, made from its first listing.
        if (std::none_of(out.begin(), out.end(), [&](const ReviewTaskAction &a) { return a.taskID == task->id(); }))
            out.push_back(action);
    }
    return out;
}

std::vector<RemainingRow> remainingRows(const std::vector<TaskItem *> &todayTasks,
                                        const std::vector<ReviewTaskAction> &actions)
{
    std::vector<RemainingRow> out;
    for (const TaskItem *task : todayTasks) {
        if (isCalendarTask(*task))
            continue;
        // The tasks drive the join: a decision whose task is not in the list gives no row, and a
        // task listed twice gives two rows that share one decision.
        const auto action = std::find_if(actions.begin(), actions.end(),
                                         [task](const ReviewTaskAction &a) { return a.taskID == task->id(); });
        if (action == actions.end())
            continue;
        // Only the two visibility flags depend on this. The estimate and the routine choice are
        // copied whatever the disposition, so they reappear unchanged when the user switches back
        // to tomorrow.
        const bool tomorrow = action->disposition == ReviewDisposition::tomorrow;
        out.push_back({task->id(), task->title(), action->disposition, action->nextEstimateMinutes,
                       action->updateRoutine, choicesFor(*task), tomorrow, tomorrow && task->routineId().has_value()});
    }
    return out;
}

// QLocale groups digits by default, so 1500 reads 1,500 in US English. parseEstimate() needs the
// same locale to read that text back.
QString estimateText(qint64 minutes, const QLocale &locale)
{
    return locale.toString(minutes);
}

std::optional<qint64> parseEstimate(const QString &text, const QLocale &locale)
{
    bool ok = false;
    // An empty text or a number beyond 64 bits fails like any other non-integer. Zero and negative
    // numbers parse, as no range is applied here.
    const qint64 value = locale.toLongLong(text, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

namespace {
// The caller passes the minutes ready-made because the two callers word them differently. 59
// seconds gives 59秒; from 60 on the minutes text is used.
QString secondsOrMinutes(qint64 seconds, const QString &minutes)
{
    return seconds < 60 ? QString::number(seconds) + QStringLiteral("秒") : minutes;
}
} // namespace

QString taskActualText(const TaskItem &task)
{
    const qint64 seconds = task.actualSeconds();
    return secondsOrMinutes(seconds, minutesText(task.actualMinutes()));
}

QString entryDurationText(const TimeEntry &entry, const QDateTime &now)
{
    qint64 seconds = 0;
    // A closed entry reports its own length and ignores now. An open one gives 0 when either time
    // is invalid or the start lies after now, so a clock set back never shows a negative length.
    if (entry.endedAt())
        seconds = entry.durationSeconds();
    else if (now.isValid() && entry.startedAt().isValid())
        seconds = std::max<qint64>(0, entry.startedAt().msecsTo(now) / 1000);
    // The division drops the remainder: 3725 seconds read 62分.
    return secondsOrMinutes(seconds, QString::number(seconds / 60) + QStringLiteral("分"));
}

QString entryTaskTitle(const std::vector<TaskItem *> &todayTasks, const QUuid &taskID)
{
    for (const TaskItem *task : todayTasks) {
        if (task->id() == taskID)
            return task->title();
    }
    return QStringLiteral("削除済みタスク");
}

std::vector<TaskLogCard> taskLog(const std::vector<TaskItem *> &todayTasks)
{
    std::vector<TaskLogCard> out;
    for (const TaskItem *task : todayTasks) {
        if (isCalendarTask(*task))
            continue;
        // Text and colour come from the same parsed status, so they agree even when the raw text
        // names no case.
        const TaskStatus status = task->status();
        TaskLogCard card{task->id(),
                         taskStatusTitle(status),
                         statusColorToken(status),
                         task->title(),
                         QStringLiteral("見積 ") + minutesText(task->estimatedMinutes()) + QStringLiteral("  実績 ")
                             + taskActualText(*task) + QStringLiteral("  差異 ") + minutesText(task->varianceMinutes()),
                         std::nullopt};
        // Only an empty comment is left out; one made of spaces is kept as it is.
        if (!task->varianceComment().isEmpty())
            card.comment = task->varianceComment();
        out.push_back(std::move(card));
    }
    return out;
}

std::vector<EntryLogRow> entryLog(const std::vector<TaskItem *> &todayTasks, const std::vector<TimeEntry *> &entries,
                                  const QDateTime &now)
{
    const DateFormatter &time = DateFormatter::timeOnly();
    std::vector<EntryLogRow> out;
    // Rows follow the order of the entries, not that of the tasks, which serve only to look up
    // titles.
    for (const TimeEntry *entry : entries) {
        // The end time may be dereferenced below only because this is false for an entry that has
        // one.
        const bool open = !entry->endedAt().has_value();
        out.push_back({entry->id(), entryTaskTitle(todayTasks, entry->taskId()), time.string(entry->startedAt()),
                       open ? QStringLiteral("実行中") : time.string(*entry->endedAt()), open,
                       entryDurationText(*entry, now)});
    }
    return out;
}

} // namespace ReviewPresenter
