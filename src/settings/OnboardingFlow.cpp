#include "OnboardingFlow.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "model/Models.h"
#include "model/RoutineSchedule.h"

#include <algorithm>

OnboardingFlow::OnboardingFlow(DayState &day)
    : m_day(day)
{
}

bool OnboardingFlow::hasMeaningfulExistingData(const ModelContext &context)
{
    auto anyLiveTask = [](const std::vector<TaskItem *> &tasks) {
        return std::any_of(tasks.begin(), tasks.end(), [](const TaskItem *task) { return !task->deletedAt(); });
    };
    // What is in memory first: most stores answer there, and only a store whose recent part holds
    // nothing of the kind makes the history be read.
    if (anyLiveTask(context.loadedRecords<TaskItem>()) || !context.loadedRecords<TimeEntry>().empty())
        return true;
    if (!context.records<RoutineItem>().empty())
        return true;
    const auto &plans = context.records<DayPlan>();
    if (std::any_of(plans.begin(), plans.end(), [](const DayPlan *plan) {
            return plan->plannedAt() || plan->dayStartedAt() || !plan->reviewNote().isEmpty();
        }))
        return true;
    if (!context.records<DayReview>().empty() || !context.records<ProjectItem>().empty()
        || !context.records<TagItem>().empty() || !context.records<BacklogItem>().empty())
        return true;
    if (context.isHistoryComplete())
        return false;
    // Rows that cannot be read are rows all the same: the store is not a new one, and onboarding
    // would greet its user as one.
    if (!const_cast<ModelContext &>(context).ensureHistoryLoaded())
        return true;
    return anyLiveTask(context.records<TaskItem>()) || !context.records<TimeEntry>().empty();
}

void OnboardingFlow::presentOnboardingFromSettings()
{
    m_day.presentation.setShowingSettings(false);
    m_day.queue([&presentation = m_day.presentation] { presentation.setShowingOnboarding(true); }, kReplayDelayMs);
}

void OnboardingFlow::completeOnboarding(bool shouldStartPlanning)
{
    m_day.settings.setHasCompletedOnboarding(true);
    m_day.presentation.setShowingOnboarding(false);
    m_day.queue([this, shouldStartPlanning] {
        PlanningHooks *planning = m_day.services.planning;
        if (!planning)
            return;
        if (shouldStartPlanning) {
            planning->presentPlanning();
            return;
        }
        const DayPlan *plan = m_day.persistedPlan(m_day.now);
        if (!plan || !plan->plannedAt())
            planning->presentPlanning();
    });
}
