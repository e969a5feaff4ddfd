/*
 * Moves the user into and out of the onboarding sheet by setting the window's presentation flags
 * and queuing the follow-up on the day.
 */
#include "OnboardingFlow.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "model/Models.h"

OnboardingFlow::OnboardingFlow(DayState &day)
    : m_day(day)
{
}

void OnboardingFlow::presentOnboardingFromSettings()
{
    m_day.presentation.setShowingSettings(false);
    // Captures the presentation rather than this object, so only the presentation has to live
    // through the delay.
    m_day.queue([&presentation = m_day.presentation] { presentation.setShowingOnboarding(true); }, kReplayDelayMs);
}

void OnboardingFlow::completeOnboarding(bool shouldStartPlanning)
{
    m_day.settings.setHasCompletedOnboarding(true);
    m_day.presentation.setShowingOnboarding(false);
    // Captures `this`, so the flow must still exist when the queued step runs. The planning
    // service is looked up at that point and may be absent.
    m_day.queue([this, shouldStartPlanning] {
        PlanningHooks *planning = m_day.services.planning;
        if (!planning)
            return;
        if (shouldStartPlanning) {
            planning->presentPlanning();
            return;
        }
        const DayPlan *plan = m_day.persistedPlan(m_day.now());
        if (!plan || !plan->plannedAt())
            planning->presentPlanning();
    });
}
