// Recording an interruption, and the offer to return to the task it interrupted.

#include "engine/Interruptions.h"
#include "engine/TaskExecution.h"

#include "model/Clock.h"
#include "model/TextHelpers.h"

#include <cmath>

Interruptions::Interruptions(DayState &day, TaskExecution &execution)
    : m_day(day)
    , m_execution(execution)
{
}

std::optional<InterruptionRecoveryPresentation> Interruptions::interruptionRecovery()
{
    const auto proposal = InterruptionRecovery::proposal(m_day.todayTasks(), m_day.canExecuteToday());
    if (!proposal)
        return std::nullopt;
    const TaskItem *interrupted = m_day.firstTaskWithId(m_day.todayTasks(), proposal->interruptedTaskID);
    if (!interrupted)
        return std::nullopt;
    return InterruptionRecoveryPresentation{*proposal, interrupted->title()};
}

TaskItem *Interruptions::addInterruptionAndStart(const QString &titleText, const QString &estimateText)
{
    const QDateTime clock = m_day.readClock();
    if (!m_day.canExecuteToday())
        return nullptr;
    const QString title = trimmedText(titleText);
    if (title.isEmpty())
        return nullptr;
    const QString minutesText = trimmedText(estimateText);
    qint64 estimate = 25;
    if (!minutesText.isEmpty()) {
        const auto minutes = validMinutes(minutesText);
        if (!minutes)
            return nullptr;
        estimate = *minutes;
    }
    std::optional<QUuid> interrupted;
    if (const TaskItem *running = m_day.runningTask())
        interrupted = running->id();
    std::optional<double> smallest;
    for (const TaskItem *task : m_day.activeTasks()) {
        if (!std::isnan(task->sortOrder()) && (!smallest || task->sortOrder() < *smallest))
            smallest = task->sortOrder();
    }
    auto task = std::make_unique<TaskItem>(title, estimate, m_day.now(), TaskSource::interruption,
                                           smallest ? *smallest - 1 : -1);
    task->setInterruptedTaskId(interrupted);
    TaskItem *inserted = m_day.context.insert(std::move(task));
    m_day.setSelectedTaskID(inserted->id());
    m_execution.startAt(inserted, clock);
    return inserted;
}

void Interruptions::resolveInterruptionRecovery(const InterruptionRecoveryProposal &proposal, bool resume)
{
    const QDateTime clock = m_day.readClock();
    if (!m_day.canExecuteToday())
        return;
    TaskItem *interruption = m_day.firstInTaskQuery(proposal.interruptionTaskID);
    if (!interruption)
        return;
    interruption->setInterruptionRecoveryResolvedAt(clock);
    interruption->setUpdatedAt(clock);
    m_day.saveChanges(QStringLiteral("割り込み後の復帰選択"));
    if (!resume)
        return;
    if (TaskItem *interrupted = m_day.firstInTaskQuery(proposal.interruptedTaskID))
        m_execution.startAt(interrupted, clock);
}

void Interruptions::addInterruptionAndStart()
{
    if (addInterruptionAndStart(m_day.presentation.newTaskTitle(), m_day.presentation.newTaskEstimateText()))
        m_day.presentation.resetNewTaskTexts();
}
