/*
 * Checks the entered title and minutes, then inserts a planned task and selects it. The overloads
 * without arguments feed the window's shared entry texts through the same checks, so both ways of
 * adding follow one rule.
 */
#include "TaskEntry.h"

#include "engine/DayState.h"
#include "engine/TaskListEditing.h"
#include "model/TextHelpers.h"

#include <optional>

namespace {

// The estimate the entry stands for: 25 for an empty minutes text, the typed minutes otherwise,
// nothing when the text is not a valid number of minutes.
std::optional<qint64> enteredMinutes(QStringView estimateText)
{
    const QString minutes = trimmedText(estimateText);
    if (minutes.isEmpty())
        return 25;
    return validMinutes(minutes);
}

} // namespace

bool canAddTask(bool canModifyToday, QStringView title, QStringView estimateText)
{
    return canModifyToday && !trimmedText(title).isEmpty() && enteredMinutes(estimateText).has_value();
}

TaskEntry::TaskEntry(DayState &day, TaskListEditing &listEditing)
    : m_day(day)
    , m_listEditing(listEditing)
{
}

bool TaskEntry::canAddTask(QStringView title, QStringView estimateText)
{
    // The leading :: is needed: inside the class the member of the same name hides the free
    // function.
    return ::canAddTask(m_day.canModifyToday(), title, estimateText);
}

TaskItem *TaskEntry::addPlannedTask(QStringView titleText, QStringView estimateText)
{
    // The steps of canAddTask are repeated because the trimmed title and the parsed minutes are
    // needed below; each refusal comes before anything is inserted.
    if (!m_day.canModifyToday())
        return nullptr;
    const QString title = trimmedText(titleText);
    if (title.isEmpty())
        return nullptr;
    const auto minutes = enteredMinutes(estimateText);
    if (!minutes)
        return nullptr;
    // The context takes over ownership, and the pointer kept here only refers to the task. The
    // sort order is worked out before the insert, so the new task does not count in it.
    TaskItem *task = m_day.context.insert(
        std::make_unique<TaskItem>(title, *minutes, m_day.now(), TaskSource::planned, m_listEditing.nextSortOrder()));
    m_day.setSelectedTaskID(task->id());
    return task;
}

bool TaskEntry::canAddTask()
{
    return canAddTask(m_day.presentation.newTaskTitle(), m_day.presentation.newTaskEstimateText());
}

TaskItem *TaskEntry::addPlannedTask()
{
    TaskItem *task = addPlannedTask(m_day.presentation.newTaskTitle(), m_day.presentation.newTaskEstimateText());
    // A refused entry keeps its texts, so they can be corrected.
    if (task)
        m_day.presentation.resetNewTaskTexts();
    return task;
}
