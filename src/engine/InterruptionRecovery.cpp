#include "InterruptionRecovery.h"

#include "engine/Orderings.h"
#include "model/ModelContext.h"

#include <unordered_map>

std::optional<InterruptionRecoveryProposal> InterruptionRecovery::proposal(const std::vector<TaskItem *> &tasks,
                                                                           bool executionEnabled)
{
    if (!executionEnabled)
        return std::nullopt;
    for (const TaskItem *task : tasks) {
        if (!task->isDeleted() && task->isInterruption() && task->isRunning())
            return std::nullopt;
    }
    // The first task of the list wins when two share an id.
    std::unordered_map<QUuid, const TaskItem *, UuidHash> byId;
    for (const TaskItem *task : tasks)
        byId.emplace(task->id(), task);

    std::vector<TaskItem *> candidates;
    for (TaskItem *task : tasks) {
        if (!task->isDeleted() && task->isInterruption() && !task->isRunning() && task->interruptedTaskId()
            && !task->interruptionRecoveryResolvedAt())
            candidates.push_back(task);
    }
    Orderings::stableSort(candidates, Orderings::recoveryCandidateOrder);
    for (const TaskItem *candidate : candidates) {
        auto it = byId.find(*candidate->interruptedTaskId());
        if (it == byId.end() || it->second->isDeleted())
            continue;
        if (it->second->isCompleted() || it->second->isAdjustedFromToday())
            continue;
        return InterruptionRecoveryProposal{candidate->id(), *candidate->interruptedTaskId()};
    }
    return std::nullopt;
}

QString InterruptionRecovery::questionText(const QString &taskTitle)
{
    return u'「' + taskTitle + QStringLiteral("」に戻りますか？");
}
