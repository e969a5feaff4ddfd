#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

class BacklogItem;
class RoutineItem;
class TaskItem;

// What a planning session can change of the records it changes, kept so that a cancel can put it
// back: of each task its title, estimate, raw status text, sort order and change time; of each
// routine its estimate and change time; of each backlog item everything the item holds. Deletion
// times, time entries, day plans and the other task fields are not kept, so a cancel leaves them
// as the session left them. The session adds each record as it was when the sheet opened, just
// before the record first changes (see PlanningSession).
//
// A plain value: building it reads the records and changes nothing. When two records of one kind
// share an id (the store does not forbid it), the first one given is the one kept.
struct PlanningSessionSnapshot
{
    struct TaskState
    {
        QString title;
        qint64 estimatedMinutes = 0;
        QString statusRaw; // as stored, also a text that names no status
        double sortOrder = 0;
        QDateTime updatedAt;
        bool operator==(const TaskState &) const = default;
    };

    struct RoutineState
    {
        qint64 estimatedMinutes = 0;
        QDateTime updatedAt;
        bool operator==(const RoutineState &) const = default;
    };

    struct BacklogState
    {
        QString title;
        QString note;
        QString firstAction; // "" when the item has none
        qint64 estimatedMinutes = 0;
        std::optional<QUuid> projectId;
        std::optional<QString> tagIDsRaw; // as stored: absent stays absent
        QDateTime createdAt;
        QDateTime updatedAt;
        bool operator==(const BacklogState &) const = default;

        // Writes the saved values onto the item, the change time last so that it ends with exactly
        // the saved one (the first action's setter stamps the current time on the way). No save.
        void restore(BacklogItem &item) const;
    };

    PlanningSessionSnapshot() = default;
    PlanningSessionSnapshot(const std::vector<TaskItem *> &tasks, const std::vector<RoutineItem *> &routines,
                            const std::vector<BacklogItem *> &backlogItems);

    // Adds one record's state as it is now; false (and nothing kept) when one of its id is kept
    // already.
    bool keep(const TaskItem &task);
    bool keep(const RoutineItem &routine);
    bool keep(const BacklogItem &item);

    QHash<QUuid, TaskState> tasks;
    QHash<QUuid, RoutineState> routines;
    QHash<QUuid, BacklogState> backlog;
};
