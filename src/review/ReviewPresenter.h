#pragma once

#include "engine/DailyLifecycle.h"
#include "kit/ThemeTokens.h"
#include "model/Models.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

// What the end-of-day review sheet shows, as plain values: the day's figures and their tiles, the
// closing summary, the decisions it seeds, the rows of the remaining-task section and the lines of
// the detailed logs. Display-free; the sheet draws these and nothing else.
//
// Every list keeps the order of today's tasks as the day hands them; nothing here sorts. Sums and
// differences saturate, so absurd stored minutes never wrap around.
namespace ReviewPresenter {

// The day's numbers over today's tasks. Calendar tasks count only in the meeting time.
struct Figures
{
    qint64 startedCount = 0;   // non-calendar tasks that have started, whatever their status
    qint64 completedCount = 0; // non-calendar tasks whose raw status is "completed"
    qint64 postponedCount = 0; // non-calendar tasks not started and planned (an unknown status too)
    qint64 recordedMinutes = 0;
    qint64 estimatedMinutes = 0;
    qint64 meetingMinutes = 0; // estimates of the calendar tasks
    bool hasCalendarTasks = false;
    bool operator==(const Figures &) const = default;
};

// One titled tile; `highlight` draws the value in red.
struct Metric
{
    QString title;
    QString value;
    bool highlight = false;
    bool operator==(const Metric &) const = default;
};

// The panel under the tiles that says what saving will do.
struct ClosingSummary
{
    QString symbol;
    ThemeColor symbolColor = ThemeColor::blue;
    QString title;
    QString message;
    bool operator==(const ClosingSummary &) const = default;
};

// One row of the remaining-task section.
struct RemainingRow
{
    QUuid taskID;
    QString title;
    ReviewDisposition disposition = ReviewDisposition::tomorrow;
    qint64 nextEstimateMinutes = 0;
    bool updateRoutine = false;
    // The dispositions the row's menu offers, in their order.
    std::vector<ReviewDisposition> choices;
    // The estimate line shows while the task goes to tomorrow; the routine box only for a routine
    // task.
    bool showsEstimate = false;
    bool showsRoutineToggle = false;
    bool operator==(const RemainingRow &) const = default;
};

// One card of the task log.
struct TaskLogCard
{
    QUuid taskID;
    QString statusText;
    ThemeColor statusColor = ThemeColor::plannedStatus;
    QString title;
    QString metricsLine;
    std::optional<QString> comment;
    bool operator==(const TaskLogCard &) const = default;
};

// One row of the entry log.
struct EntryLogRow
{
    QUuid entryID;
    QString title;
    QString startText;
    QString endText; // "実行中" while the entry is open
    bool isOpen = false;
    QString durationText;
    bool operator==(const EntryLogRow &) const = default;
};

bool isCalendarTask(const TaskItem &task);
// Today's tasks without the calendar tasks, in order.
std::vector<TaskItem *> nonCalendarTasks(const std::vector<TaskItem *> &todayTasks);

Figures figures(const std::vector<TaskItem *> &todayTasks);
std::vector<Metric> metrics(const Figures &figures);
QString closingMessage(const Figures &figures);
ClosingSummary closingSummary(const Figures &figures);

// A count as the screens write it: 3件.
QString countText(qint64 count);

// The dispositions a task may take. A task already closed for today is never copied by the
// carry-over, so it cannot go to tomorrow: offering it would promise a move that never happens.
std::vector<ReviewDisposition> choicesFor(const TaskItem &task);
// One decision per unfinished task of today, in the order of the list: calendar, completed,
// removed and carried-over tasks get none; a task closed for today is seeded closed.
std::vector<ReviewTaskAction> seedActions(const std::vector<TaskItem *> &todayTasks);
// The rows: the non-calendar tasks that have a decision, in the order of today's tasks.
std::vector<RemainingRow> remainingRows(const std::vector<TaskItem *> &todayTasks,
                                        const std::vector<ReviewTaskAction> &actions);

// The estimate field's text in the locale's integer format, and the value of a typed text (absent
// when it is not an integer in that format).
QString estimateText(qint64 minutes, const QLocale &locale = QLocale());
std::optional<qint64> parseEstimate(const QString &text, const QLocale &locale = QLocale());

// A task's recorded time: seconds below a minute, else its stored minutes.
QString taskActualText(const TaskItem &task);
// An entry's length in seconds below a minute, else in whole minutes (never hours); an open entry
// runs up to `now`.
QString entryDurationText(const TimeEntry &entry, const QDateTime &now);
// The title shown for an entry: its task among today's tasks (calendar tasks included), or
// "削除済みタスク".
QString entryTaskTitle(const std::vector<TaskItem *> &todayTasks, const QUuid &taskID);

std::vector<TaskLogCard> taskLog(const std::vector<TaskItem *> &todayTasks);
std::vector<EntryLogRow> entryLog(const std::vector<TaskItem *> &todayTasks, const std::vector<TimeEntry *> &entries,
                                  const QDateTime &now);

} // namespace ReviewPresenter
