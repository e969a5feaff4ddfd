#pragma once

#include <QStringView>

class AppRoot;
class TaskItem;

// Adding a planned task for today from the two shared entry texts (the Today screen's quick add
// and the planning sheet's task entry edit the same `newTaskTitle` and `newTaskEstimateText` of
// the root).

// The rule behind the add controls: today may still be changed, the title trimmed of white space
// and line breaks is not empty, and the minutes text trimmed the same way is empty or a whole
// number of minutes above 0.
bool canAddTask(bool canModifyToday, QStringView title, QStringView estimateText);

// The same rule over the root's current state.
bool canAddTask(AppRoot &root);

// Adds a planned task for the day of `now` with the trimmed title and the typed minutes (25 when
// the minutes text is empty) after the day's other tasks, selects it and resets the entry texts to
// "" and "25". Does nothing unless canAddTask holds. Does not save: autosave or the next labelled
// save writes the task. Returns the new task, or null when nothing was added.
TaskItem *addPlannedTask(AppRoot &root);
