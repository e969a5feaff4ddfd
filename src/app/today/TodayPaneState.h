#pragma once

#include "app/today/Timeline.h"
#include "app/today/TodayOperations.h"
#include "engine/DayWork.h"
#include "engine/InterruptionRecovery.h"
#include "kit/WindowState.h"
#include "planning/AchievementSummary.h"
#include "planning/TodayReplanning.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

// Everything the Today pane shows, read from the day's operations and the window state in one go: the values
// the main window hands the pane (title, projected end, calendar link state, entry texts,
// selection, section flags, the three task lists, counts, gates, the interruption offer) and what
// the pane derives from them.

// The calendar connection as the calendar integration reports it.
struct CalendarAccessStatus
{
    enum class Permission { unknown, allowed, denied };
    Permission permission = Permission::unknown;
    bool requestingAccess = false;
    // A read of the calendar has run for a while; the day shown is the one read before it.
    bool stillReading = false;
};

// The calendar link's title: reconnect while the integration is off, open the settings while
// access is denied, otherwise show the calendar.
QString calendarAccessTitle(bool integrationEnabled, CalendarAccessStatus::Permission permission);

struct TodayPaneState
{
    QDateTime now;
    QString todayTitle;
    QDateTime projectedEndTime;
    bool calendarConnected = false;
    QString calendarAccessTitle;
    bool calendarAccessInProgress = false;
    bool calendarStillReading = false; // connected, and a read has run for a while

    QString newTaskTitle;
    QString newTaskEstimateText;
    bool canAddTask = false;

    std::optional<QUuid> selectedTaskID;
    bool completedExpanded = true;
    bool adjustedExpanded = false;
    std::optional<TaskDropTarget> activeDropTarget;

    std::vector<TaskItem *> activeTasks;
    std::vector<TaskItem *> completedTasks;
    std::vector<TaskItem *> adjustedTasks;
    // When each of the completed tasks was worked on today, for their rows' spans; read from the
    // entries in memory once per state, and only while some task is completed.
    WorkSpans workedToday;
    QList<CalendarBlock> calendarBlocks; // the main window hands the pane none: events arrive as calendar tasks

    qint64 remainingEstimate = 0;
    qint64 totalActual = 0;
    qint64 notStartedCount = 0;
    qint64 startedCount = 0;
    qint64 completedCount = 0;
    AchievementSummary achievementSummary;
    // The replanning banner's inputs: what to move when the day runs late, and the reasons to replan.
    TodayReplanning replanning;

    std::optional<InterruptionRecoveryPresentation> interruptionRecovery;
    bool dayClosed = false;
    bool dayStarted = false;
    bool executionEnabled = false;
    bool modificationEnabled = false;
};

TodayPaneState makeTodayPaneState(const TodayOperations &operations, const WindowState &window,
                                  const CalendarAccessStatus &calendar, bool calendarIntegrationEnabled);

// The footer: "タスク 3件・カレンダーブロック 0件" (adjusted tasks are not counted) and
// "見積残り 1時間 / 実績 25分".
QString footerTaskCountText(qsizetype activeCount, qsizetype completedCount, qsizetype calendarBlockCount);
QString footerMinutesText(qint64 remainingEstimate, qint64 totalActual);
