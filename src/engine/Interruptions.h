#pragma once

#include "engine/DayState.h"
#include "engine/InterruptionRecovery.h"

class TaskExecution;

// Recording an interruption, and the offer to return to the task it interrupted.
class Interruptions
{
public:
    Interruptions(DayState &day, TaskExecution &execution);

    std::optional<InterruptionRecoveryPresentation> interruptionRecovery();
    // Adds an interruption task from the entry texts (the title trimmed, the minutes text empty for
    // 25 or a whole number above 0), selects and starts it, and returns it; null when nothing was
    // added. The caller resets the entry texts after an add.
    TaskItem *addInterruptionAndStart(const QString &titleText, const QString &estimateText);
    // The same from the shared entry texts of the window, which an add resets.
    void addInterruptionAndStart();
    void resolveInterruptionRecovery(const InterruptionRecoveryProposal &proposal, bool resume);

private:
    DayState &m_day;
    TaskExecution &m_execution;
};
