/*
 * Collects the pane's values in one pass, so that the pane draws from a single snapshot. The order
 * of the steps matters: the calendar flags, the projected end, the worked spans and the
 * interruption offer are computed from fields set earlier in the same pass. The footer texts are
 * built separately from plain counts and minutes.
 */
#include "TodayPaneState.h"

#include "engine/DailyLifecycle.h"
#include "engine/DayState.h"
#include "engine/Interruptions.h"
#include "engine/Projection.h"
#include "model/DateHelpers.h"
#include "planning/TaskEntry.h"

// The integration switch is tested first, so a denied permission with the integration off still
// offers to reconnect. Unknown and allowed permission share the last title.
QString calendarAccessTitle(bool integrationEnabled, CalendarAccessStatus::Permission permission)
{
    if (!integrationEnabled)
        return QStringLiteral("Calendarを再接続");
    if (permission == CalendarAccessStatus::Permission::denied)
        return QStringLiteral("カレンダー設定を開く");
    return QStringLiteral("Calendarを表示");
}

TodayPaneState makeTodayPaneState(const TodayOperations &operations, const WindowState &window,
                                  const CalendarAccessStatus &calendar, bool calendarIntegrationEnabled)
{
    DayState &day = operations.day;
    TodayPaneState s;
    // Kept in the state and used again for the projected end and the closed-day check, so those
    // two refer to the same moment.
    s.now = day.now();
    s.todayTitle = day.formattedToday();
    s.calendarConnected = calendarIntegrationEnabled
        && calendar.permission == CalendarAccessStatus::Permission::allowed;
    s.calendarAccessTitle = calendarAccessTitle(calendarIntegrationEnabled, calendar.permission);
    s.calendarAccessInProgress = calendar.requestingAccess;
    // A slow read counts only while connected; otherwise the flag stays false even if the calendar
    // reports one.
    s.calendarStillReading = s.calendarConnected && calendar.stillReading;

    s.newTaskTitle = window.newTaskTitle();
    s.newTaskEstimateText = window.newTaskEstimateText();
    s.canAddTask = operations.taskEntry.canAddTask();

    s.selectedTaskID = day.selectedTaskID();
    s.completedExpanded = window.completedExpanded();
    s.adjustedExpanded = window.adjustedExpanded();
    s.activeDropTarget = window.activeDropTarget();

    // These lists hold plain pointers: the state does not own the tasks and must not be used after
    // they are gone.
    s.activeTasks = day.activeTasks();
    s.completedTasks = day.completedTasks();
    s.adjustedTasks = day.adjustedTasks();
    if (!s.completedTasks.empty())
        s.workedToday = day.todayWorkSpans();
    // Calendar events reach the projection only as the calendar tasks among the active ones.
    s.projectedEndTime = Projection::endTime(s.now, s.activeTasks, {});

    s.remainingEstimate = day.remainingEstimate();
    s.totalActual = day.totalActual();
    s.notStartedCount = qint64(day.notStartedTasks().size());
    s.startedCount = qint64(day.startedTasks().size());
    s.completedCount = qint64(s.completedTasks.size());
    s.achievementSummary = AchievementSummary::make(day.todayTasks());
    s.replanning = TodayReplanning::make(day, operations.lifecycle);

    s.executionEnabled = day.canExecuteToday();
    s.modificationEnabled = day.canModifyToday();
    // Needs the gate set just above. While tasks cannot be run, the operation is not asked and the
    // offer stays empty.
    if (s.executionEnabled)
        s.interruptionRecovery = operations.interruptions.interruptionRecovery();
    s.dayClosed = day.hasClosedReview(s.now);
    const DayPlan *plan = day.todayPlan();
    // A day without a plan counts as not started; the null test must come before the plan is read.
    s.dayStarted = plan && plan->dayStartedAt().has_value();
    return s;
}

QString footerTaskCountText(qsizetype activeCount, qsizetype completedCount, qsizetype calendarBlockCount)
{
    return QStringLiteral("タスク ") + QString::number(activeCount + completedCount)
        + QStringLiteral("件・カレンダーブロック ") + QString::number(calendarBlockCount) + QStringLiteral("件");
}

QString footerMinutesText(qint64 remainingEstimate, qint64 totalActual)
{
    return QStringLiteral("見積残り ") + minutesText(remainingEstimate) + QStringLiteral(" / 実績 ")
        + minutesText(totalActual);
}
