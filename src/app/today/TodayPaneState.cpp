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
    s.now = root.day().now;
    s.todayTitle = root.day().formattedToday();
    s.calendarConnected = calendarIntegrationEnabled
        && calendar.permission == CalendarAccessStatus::Permission::allowed;
    s.calendarAccessTitle = calendarAccessTitle(calendarIntegrationEnabled, calendar.permission);
    s.calendarAccessInProgress = calendar.requestingAccess;
    s.calendarStillReading = s.calendarConnected && calendar.stillReading;

    s.newTaskTitle = window.newTaskTitle();
    s.newTaskEstimateText = window.newTaskEstimateText();
    s.canAddTask = root.taskEntry().canAddTask();

    s.selectedTaskID = root.day().selectedTaskID();
    s.completedExpanded = window.completedExpanded();
    s.adjustedExpanded = window.adjustedExpanded();
    s.activeDropTarget = window.activeDropTarget();

    s.activeTasks = root.day().activeTasks();
    s.completedTasks = root.day().completedTasks();
    s.adjustedTasks = root.day().adjustedTasks();
    // Calendar events reach the projection only as the calendar tasks among the active ones.
    s.projectedEndTime = Projection::endTime(s.now, s.activeTasks, {});

    s.remainingEstimate = root.day().remainingEstimate();
    s.totalActual = root.day().totalActual();
    s.notStartedCount = qint64(root.day().notStartedTasks().size());
    s.startedCount = qint64(root.day().startedTasks().size());
    s.completedCount = qint64(s.completedTasks.size());
    s.achievementSummary = AchievementSummary::make(root.day().todayTasks());
    s.replanning = TodayReplanning::make(root.day(), root.lifecycle());

    s.executionEnabled = root.day().canExecuteToday();
    s.modificationEnabled = root.day().canModifyToday();
    if (s.executionEnabled)
        s.interruptionRecovery = root.interruptions().interruptionRecovery();
    s.dayClosed = root.day().hasClosedReview(s.now);
    const DayPlan *plan = root.day().todayPlan();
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
