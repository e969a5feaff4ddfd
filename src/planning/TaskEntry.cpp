#include "TaskEntry.h"

#include "engine/AppRoot.h"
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

bool canAddTask(AppRoot &root)
{
    return canAddTask(root.canModifyToday(), root.newTaskTitle(), root.newTaskEstimateText());
}

TaskItem *addPlannedTask(AppRoot &root)
{
    if (!root.canModifyToday())
        return nullptr;
    const QString title = trimmedText(root.newTaskTitle());
    if (title.isEmpty())
        return nullptr;
    const auto minutes = enteredMinutes(root.newTaskEstimateText());
    if (!minutes)
        return nullptr;
    TaskItem *task = root.modelContext().insert(
        std::make_unique<TaskItem>(title, *minutes, root.now(), TaskSource::planned, root.nextSortOrder()));
    root.setSelectedTaskID(task->id());
    root.setNewTaskTitle(QString());
    root.setNewTaskEstimateText(QStringLiteral("25"));
    return task;
}
