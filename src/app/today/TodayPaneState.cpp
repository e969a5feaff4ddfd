#include "TodayPaneState.h"

#include "engine/Projection.h"
#include "model/DateHelpers.h"
#include "planning/TaskEntry.h"

QString calendarAccessTitle(bool integrationEnabled, CalendarAccessStatus::Permission permission)
{
    if (!integrationEnabled)
        return QStringLiteral("Calendarを再接続");
    if (permission == CalendarAccessStatus::Permission::denied)
        return QStringLiteral("カレンダー設定を開く");
    return QStringLiteral("Calendarを表示");
}

TodayPaneState makeTodayPaneState(AppRoot &root, const WindowState &window, const CalendarAccessStatus &calendar,
                                  bool calendarIntegrationEnabled)
{
    TodayPaneState s;
    s.now = root.now();
    s.todayTitle = root.formattedToday();
    s.calendarConnected = calendarIntegrationEnabled
        && calendar.permission == CalendarAccessStatus::Permission::allowed;
    s.calendarAccessTitle = calendarAccessTitle(calendarIntegrationEnabled, calendar.permission);
    s.calendarAccessInProgress = calendar.requestingAccess;

    s.newTaskTitle = window.newTaskTitle();
    s.newTaskEstimateText = window.newTaskEstimateText();
    s.canAddTask = root.canAddTask();

    s.selectedTaskID = root.selectedTaskID();
    s.completedExpanded = window.completedExpanded();
    s.adjustedExpanded = window.adjustedExpanded();
    s.activeDropTarget = window.activeDropTarget();

    s.activeTasks = root.activeTasks();
    s.completedTasks = root.completedTasks();
    s.adjustedTasks = root.adjustedTasks();
    // Calendar events reach the projection only as the calendar tasks among the active ones.
    s.projectedEndTime = Projection::endTime(s.now, s.activeTasks, {});

    s.remainingEstimate = root.remainingEstimate();
    s.totalActual = root.totalActual();
    s.notStartedCount = qint64(root.notStartedTasks().size());
    s.startedCount = qint64(root.startedTasks().size());
    s.completedCount = qint64(s.completedTasks.size());
    s.achievementSummary = AchievementSummary::make(root.todayTasks());
    s.replanning = TodayReplanning::make(root);

    s.executionEnabled = root.canExecuteToday();
    s.modificationEnabled = root.canModifyToday();
    if (s.executionEnabled)
        s.interruptionRecovery = root.interruptionRecovery();
    s.dayClosed = root.hasClosedReview(s.now);
    const DayPlan *plan = root.todayPlan();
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
