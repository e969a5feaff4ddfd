#pragma once

#include "kit/ThemeTokens.h"
#include "model/StoredEnums.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

class ProjectItem;
class RoutineItem;
class TagItem;
class TaskItem;

// ---- The inspector panel

// Which editor the panel shows.
enum class TaskInspectorContent { empty, calendarEvent, taskForm };

struct TaskInspectorPanelPresentation
{
    // "Calendar予定" over a calendar task, "タスク詳細" over the form and the empty state.
    QString title;
    TaskInspectorContent content = TaskInspectorContent::empty;
    // The form is inactive as a whole once today may no longer be changed.
    bool formEnabled = true;

    bool operator==(const TaskInspectorPanelPresentation &) const = default;
};

TaskInspectorPanelPresentation presentTaskInspectorPanel(const TaskItem *task, bool isReadOnly);

// ---- The task form

struct InspectorProjectOption
{
    std::optional<QUuid> id; // absent: "なし"
    QString name;
    bool operator==(const InspectorProjectOption &) const = default;
};

struct InspectorTagChip
{
    QUuid id;
    QString name;
    bool selected = false; // tinted violet
    bool operator==(const InspectorTagChip &) const = default;
};

struct InspectorRecurrenceOption
{
    std::optional<RecurrenceType> type; // absent: "繰り返さない"
    const char16_t *title;
};

// The repeat picker's options: no recurrence, then every recurrence in declaration order.
extern const std::array<InspectorRecurrenceOption, 7> kInspectorRecurrenceOptions;

// The index of a recurrence (or of none) among kInspectorRecurrenceOptions.
int inspectorRecurrenceIndex(std::optional<RecurrenceType> type);

struct TaskInspectorFormPresentation
{
    QString title;
    QList<InspectorProjectOption> projectOptions; // "なし", then the given projects in order
    int projectIndex = 0;                         // -1 when the task's project is not offered
    qint64 estimatedMinutes = 0;
    QString actualText;
    QString remainingTitle; // "残り" or "超過"
    QString remainingText;
    ThemeColor remainingColor = ThemeColor::primaryText;
    QString statusTitle;
    ThemeColor statusColor = ThemeColor::plannedStatus;
    QString startDateText;
    bool startEnabled = false;
    bool completeEnabled = false;
    bool carryOverEnabled = false;
    QString firstAction;
    QString note;
    QList<InspectorTagChip> tags; // empty: the hint "タグ管理から追加できます" instead
    QString varianceText;
    ThemeColor varianceColor = ThemeColor::green;
    QString varianceComment;
    int recurrenceIndex = 0;
    QString createdText;
    QString updatedText;
    std::optional<QString> runningClock; // only while the task runs

    bool operator==(const TaskInspectorFormPresentation &) const = default;
};

TaskInspectorFormPresentation presentTaskInspectorForm(const TaskItem &task, const RoutineItem *routine,
                                                       const std::vector<ProjectItem *> &projects,
                                                       const std::vector<TagItem *> &tags, const QDateTime &now,
                                                       bool executionEnabled);

// The recorded time (the running stretch left out): "0分", seconds below a minute ("45秒"), else
// the recorded whole minutes.
QString inspectorActualText(const TaskItem &task);
// The overrun when there is one, else the remaining time, each in whole minutes rounded up;
// "0分" when neither is left.
QString inspectorRemainingText(const TaskItem &task, const QDateTime &now);
QString inspectorStatusTitle(TaskStatus status);
// "今日 9:05" while the task runs, "-" otherwise.
QString inspectorStartDateText(const TaskItem &task);
// "2026年12月14日 9:05".
QString inspectorFullDate(const QDateTime &date);
