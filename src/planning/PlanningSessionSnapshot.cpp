/*
 * Copies out the fields a cancel has to put back and files them by record id, with one hash per
 * kind of record. The constructor and the single keep calls share one helper, so they treat a
 * repeated id the same way. Only a backlog state can write itself back; task and routine states
 * are plain data.
 */
#include "PlanningSessionSnapshot.h"

#include "model/BacklogItem.h"
#include "model/RoutineSchedule.h"

namespace {
// Of two records sharing an id, the first one given stays.
template<class State>
bool keepFirst(QHash<QUuid, State> &hash, const QUuid &id, State &&state)
{
    // QHash::emplace replaces the value of a key that is already there, so without this test a
    // later call would overwrite the earlier state.
    if (hash.contains(id))
        return false;
    hash.emplace(id, std::move(state));
    return true;
}
} // namespace

// The results of keep are ignored, so with repeated ids a hash ends up smaller than the size
// reserved for it.
PlanningSessionSnapshot::PlanningSessionSnapshot(const std::vector<TaskItem *> &taskItems,
                                                 const std::vector<RoutineItem *> &routineItems,
                                                 const std::vector<BacklogItem *> &backlogItems)
{
    tasks.reserve(qsizetype(taskItems.size()));
    for (const TaskItem *task : taskItems)
        keep(*task);
    routines.reserve(qsizetype(routineItems.size()));
    for (const RoutineItem *routine : routineItems)
        keep(*routine);
    backlog.reserve(qsizetype(backlogItems.size()));
    for (const BacklogItem *item : backlogItems)
        keep(*item);
}

bool PlanningSessionSnapshot::keep(const TaskItem &task)
{
    return keepFirst(
        tasks, task.id(),
        TaskState{task.title(), task.estimatedMinutes(), task.statusRaw(), task.sortOrder(), task.updatedAt()});
}

bool PlanningSessionSnapshot::keep(const RoutineItem &routine)
{
    return keepFirst(routines, routine.id(), RoutineState{routine.estimatedMinutes(), routine.updatedAt()});
}

bool PlanningSessionSnapshot::keep(const BacklogItem &item)
{
    return keepFirst(backlog, item.id(),
                     BacklogState{item.title(), item.note(), item.firstAction(), item.estimatedMinutes(),
                                  item.projectId(), item.tagIDsRaw(), item.createdAt(), item.updatedAt()});
}

// The state carries no id, so the caller must pass the item whose id it was kept under.
void PlanningSessionSnapshot::BacklogState::restore(BacklogItem &item) const
{
    item.setTitle(title);
    item.setNote(note);
    item.setFirstAction(firstAction);
    // Put back as stored, unbounded, with the change time below: no estimate rule applies.
    item.setEstimatedMinutes(estimatedMinutes);
    item.setProjectId(projectId);
    item.setTagIDsRaw(tagIDsRaw);
    item.setCreatedAt(createdAt);
    item.setUpdatedAt(updatedAt);
}
