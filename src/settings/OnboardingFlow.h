#pragma once

class DayState;

// When the onboarding sheet shows and what follows when the user leaves it: the replay from the
// settings sheet and the end of onboarding (whether the store already holds the user's own data,
// which decides that onboarding shows at launch, is the planning session's launch check's), which leads into today's planning. The root owns it; the sheets' flags stay
// in the window's state, reached through the day's presentation.
class OnboardingFlow
{
public:
    // How long after the settings sheet closed a replayed onboarding sheet appears.
    static constexpr int kReplayDelayMs = 500;

    explicit OnboardingFlow(DayState &day);

    // Closes the settings sheet and shows the onboarding sheet half a second later, on its first
    // card. Leaves `hasCompletedOnboarding` alone.
    void presentOnboardingFromSettings();

    // Both ways of leaving the sheet: stores that onboarding was completed, closes the sheet and,
    // on the next turn, opens today's planning when asked to, or else when today's stored plan
    // (for `now` at that moment) is missing or not planned yet. Opening the planning sheet does
    // nothing once today's review is closed.
    void completeOnboarding(bool shouldStartPlanning);

private:
    DayState &m_day;
};
