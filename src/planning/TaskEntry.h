#pragma once

#include <QStringView>

class DayState;
class TaskItem;
class TaskListEditing;

// Adding a planned task for today from the two shared entry texts (the Today screen's quick add
// and the planning sheet's task entry edit the same `newTaskTitle` and `newTaskEstimateText`).

// The rule behind the add controls: today may still be changed, the title trimmed of white space
// and line breaks is not empty, and the minutes text trimmed the same way is empty or a whole
// number of minutes above 0.
bool canAddTask(bool canModifyToday, QStringView title, QStringView estimateText);

class TaskEntry
{
public:
    TaskEntry(DayState &day, TaskListEditing &listEditing);

    // The same rule over today's state.
    bool canAddTask(QStringView title, QStringView estimateText);
    // Adds a planned task for the day of `now` with the trimmed title and the typed minutes (25
    // when the minutes text is empty) after the day's other tasks and selects it. Does nothing
    // unless canAddTask holds. Does not save: autosave or the next labelled save writes the task.
    // Returns the new task, or null when nothing was added; the caller resets the entry texts to ""
    // and "25" after an add.
    TaskItem *addPlannedTask(QStringView title, QStringView estimateText);

    // The same two over the shared entry texts of the window; an add resets them.
    bool canAddTask();
    TaskItem *addPlannedTask();

private:
    DayState &m_day;
    TaskListEditing &m_listEditing;
};
