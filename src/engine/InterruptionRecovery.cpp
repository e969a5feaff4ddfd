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
        if (!task->deletedAt() && task->sourceRaw() == u"interruption" && task->statusRaw() == u"running")
            return std::nullopt;
    }
    // The first task of the list wins when two share an id.
    std::unordered_map<QUuid, const TaskItem *, UuidHash> byId;
    for (const TaskItem *task : tasks)
        byId.emplace(task->id(), task);

    std::vector<TaskItem *> candidates;
    for (TaskItem *task : tasks) {
        if (!task->isDeleted() && task->source() == TaskSource::interruption && task->status() != TaskStatus::running
            && task->interruptedTaskId() && !task->interruptionRecoveryResolvedAt())
            candidates.push_back(task);
    }
    Orderings::stableSort(candidates, Orderings::recoveryCandidateOrder);
    for (const TaskItem *candidate : candidates) {
        auto it = byId.find(*candidate->interruptedTaskId());
        if (it == byId.end() || it->second->isDeleted())
            continue;
        const QString &status = it->second->statusRaw();
        if (status == u"completed" || status == u"carriedOver" || status == u"removedFromToday"
            || status == u"closedToday")
            continue;
        return InterruptionRecoveryProposal{candidate->id(), *candidate->interruptedTaskId()};
    }
    return std::nullopt;
}

QString InterruptionRecovery::questionText(const QString &taskTitle)
{
    return u'「' + taskTitle + QStringLiteral("」に戻りますか？");
}
