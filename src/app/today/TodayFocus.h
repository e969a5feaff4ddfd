#pragma once

#include "app/today/TaskRowPresenter.h"
#include "kit/ThemeTokens.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

class TaskItem;

// The focus bar (the running task and the task to do next, each with one button) and the quick-add
// bar (title, minutes, "追加" and "割り込み開始"), as plain values.

// The running task of today's active list: the first whose status is running.
TaskItem *focusRunningTask(const std::vector<TaskItem *> &activeTasks);
// The next task: the first active task that is not running (a paused task qualifies).
TaskItem *focusNextTask(const std::vector<TaskItem *> &activeTasks);

// One half of the focus bar.
struct FocusItemPresentation
{
    QString label; // "実行中" or "次にやること"
    QString title; // the task's title, or "なし"
    ThemeColor titleColor = ThemeColor::primaryText;
    std::optional<QUuid> taskID; // the button shows only with a task
    QString buttonTitle;
    TaskAction action = TaskAction::start;
    QString firstAction; // empty: no first-step line
    bool operator==(const FocusItemPresentation &) const = default;
};

struct FocusBarPresentation
{
    FocusItemPresentation running;
    FocusItemPresentation next;
    // The whole bar is disabled while tasks cannot be run today.
    bool enabled = false;
    bool operator==(const FocusBarPresentation &) const = default;
};

FocusBarPresentation presentFocusBar(const std::vector<TaskItem *> &activeTasks, bool executionEnabled);

struct QuickAddPresentation
{
    bool enabled = false;             // the whole bar; off once today can no longer be changed
    bool addEnabled = false;          // "追加"
    bool interruptionEnabled = false; // "割り込み開始"
    bool operator==(const QuickAddPresentation &) const = default;
};

QuickAddPresentation presentQuickAdd(bool canAddTask, bool executionEnabled, bool modificationEnabled);
