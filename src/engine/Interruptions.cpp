// Recording an interruption, and the offer to return to the task it interrupted.

#include "engine/AppRoot.h"
#include "model/Clock.h"
#include "model/TextHelpers.h"

#include <cmath>

std::optional<InterruptionRecoveryPresentation> AppRoot::interruptionRecovery()
{
    const auto proposal = InterruptionRecovery::proposal(todayTasks(), canExecuteToday());
    if (!proposal)
        return std::nullopt;
    const TaskItem *interrupted = firstTaskWithId(todayTasks(), proposal->interruptedTaskID);
    if (!interrupted)
        return std::nullopt;
    return InterruptionRecoveryPresentation{*proposal, interrupted->title()};
}

void AppRoot::addInterruptionAndStart()
{
    const QDateTime clock = readClock();
    if (!canExecuteToday())
        return;
    const QString title = trimmedText(m_newTaskTitle);
    if (title.isEmpty())
        return;
    const QString minutesText = trimmedText(m_newTaskEstimateText);
    qint64 estimate = 25;
    if (!minutesText.isEmpty()) {
        const auto minutes = validMinutes(minutesText);
        if (!minutes)
            return;
        estimate = *minutes;
    }
    std::optional<QUuid> interrupted;
    if (const TaskItem *running = runningTask())
        interrupted = running->id();
    std::optional<double> smallest;
    for (const TaskItem *task : activeTasks()) {
        if (!std::isnan(task->sortOrder()) && (!smallest || task->sortOrder() < *smallest))
            smallest = task->sortOrder();
    }
    auto task = std::make_unique<TaskItem>(title, estimate, m_now, TaskSource::interruption,
                                           smallest ? *smallest - 1 : -1);
    task->setInterruptedTaskId(interrupted);
    TaskItem *inserted = m_context->insert(std::move(task));
    setSelectedTaskID(inserted->id());
    setNewTaskTitle(QString());
    setNewTaskEstimateText(QStringLiteral("25"));
    startAt(inserted, clock);
}

void AppRoot::resolveInterruptionRecovery(const InterruptionRecoveryProposal &proposal, bool resume)
{
    const QDateTime clock = readClock();
    if (!canExecuteToday())
        return;
    TaskItem *interruption = firstInTaskQuery(proposal.interruptionTaskID);
    if (!interruption)
        return;
    interruption->setInterruptionRecoveryResolvedAt(clock);
    interruption->setUpdatedAt(clock);
    saveChanges(QStringLiteral("割り込み後の復帰選択"));
    if (!resume)
        return;
    if (TaskItem *interrupted = firstInTaskQuery(proposal.interruptedTaskID))
        startAt(interrupted, clock);
}
