/*
 * Picks the running and the next task out of one active list and turns them into the focus bar's
 * two halves. presentFocusBar passes each search result, which may be null, to focusItem; both
 * halves are filled the same way whether or not tasks can be run, and only the bar's enabled flag
 * carries that gate. The quick-add bar is derived from flags alone.
 */
#include "TodayFocus.h"

#include "model/Models.h"

TaskItem *focusRunningTask(const std::vector<TaskItem *> &activeTasks)
{
    for (TaskItem *task : activeTasks) {
        if (task->status() == TaskStatus::running)
            return task;
    }
    return nullptr;
}

TaskItem *focusNextTask(const std::vector<TaskItem *> &activeTasks)
{
    // Only the running status is skipped, so the list must already be limited to open tasks.
    for (TaskItem *task : activeTasks) {
        if (task->status() != TaskStatus::running)
            return task;
    }
    return nullptr;
}

namespace {

FocusItemPresentation focusItem(const QString &label, const TaskItem *task, ThemeColor color,
                                const QString &buttonTitle, TaskAction action)
{
    FocusItemPresentation item;
    item.label = label;
    item.titleColor = color;
    item.buttonTitle = buttonTitle;
    item.action = action;
    // Without a task, taskID and firstAction stay empty.
    if (task) {
        item.title = task->title();
        item.taskID = task->id();
        item.firstAction = task->firstAction();
    } else {
        item.title = QStringLiteral("なし");
    }
    return item;
}

} // namespace

FocusBarPresentation presentFocusBar(const std::vector<TaskItem *> &activeTasks, bool executionEnabled)
{
    FocusBarPresentation bar;
    bar.running = focusItem(QStringLiteral("実行中"), focusRunningTask(activeTasks), ThemeColor::blue,
                            QStringLiteral("停止"), TaskAction::stop);
    bar.next = focusItem(QStringLiteral("次にやること"), focusNextTask(activeTasks), ThemeColor::primaryText,
                         QStringLiteral("1分だけ開始"), TaskAction::start);
    bar.enabled = executionEnabled;
    return bar;
}

QuickAddPresentation presentQuickAdd(bool canAddTask, bool executionEnabled, bool modificationEnabled)
{
    // Starting an interruption needs both a valid entry and a day in which tasks can be run.
    return {modificationEnabled, canAddTask, canAddTask && executionEnabled};
}
