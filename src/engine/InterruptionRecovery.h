#pragma once

#include "model/Models.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

// The one offer to go back from an ended interruption to the task it interrupted.
struct InterruptionRecoveryProposal
{
    QUuid interruptionTaskID;
    QUuid interruptedTaskID;
    bool operator==(const InterruptionRecoveryProposal &) const = default;
};

// What the Today pane's banner shows of the offer.
struct InterruptionRecoveryPresentation
{
    InterruptionRecoveryProposal proposal;
    QString taskTitle;
    bool operator==(const InterruptionRecoveryPresentation &) const = default;
};

namespace InterruptionRecovery {

// The most recently updated ended, unanswered interruption whose interrupted task can still be
// resumed; nothing while execution is off or an interruption is still running.
std::optional<InterruptionRecoveryProposal> proposal(const std::vector<TaskItem *> &tasks, bool executionEnabled);

// The banner's question for a task title.
QString questionText(const QString &taskTitle);

} // namespace InterruptionRecovery
