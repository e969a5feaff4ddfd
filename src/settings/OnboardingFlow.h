#pragma once

class DayState;
class ModelContext;

// When the onboarding sheet shows and what follows when the user leaves it: the rule that tells
// whether the store already holds the user's own data, the replay from the settings sheet and the
// end of onboarding, which leads into today's planning. The root owns it; the sheets' flags stay
// in the window's state, reached through the day's presentation.
class OnboardingFlow
{
public:
    // How long after the settings sheet closed a replayed onboarding sheet appears.
    static constexpr int kReplayDelayMs = 500;

    explicit OnboardingFlow(DayState &day);

    // Whether the store holds anything of the user's own, tested in this order: a task that is not
    // deleted, a time entry, a routine, a day plan that was planned or started or carries a review
    // note (untrimmed: a note of one space counts), a review, a project, a tag, a backlog item. The
    // plan that start-up makes for today alone does not count. Reads the context's records, every
    // day of them: this is the one place onboarding reads the whole history. A history that cannot
    // be read counts as data.
    static bool hasMeaningfulExistingData(const ModelContext &context);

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
