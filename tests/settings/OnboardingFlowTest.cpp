/*
 * Checks how leaving, replaying and first seeing onboarding set the window state's flags. The flow
 * hands its follow-up work to the root's scheduler, which is replaced here by one that stores the
 * delay and the work. A test can therefore look at the state before the step, move the clock, and
 * then call runQueued().
 */
#include "settings/OnboardingFlow.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

namespace {

// The root's side of onboarding, with queued work recorded with its delay and run explicitly.
class OnboardingFlowTest : public EngineFixture
{
public:
    std::vector<int> delays;

    void SetUp() override
    {
        EngineFixture::SetUp();
        // This has to come after the base SetUp, which provides the root.
        root->setScheduler([this](int delayMs, std::function<void()> work) {
            delays.push_back(delayMs);
            queued.push_back(std::move(work));
        });
    }

    // The plan is dereferenced unchecked, so ensureTodayPlan() has to run before this.
    void planToday() { root->day().persistedPlan(root->day().now())->setPlannedAt(clock.current()); }
};

// A review closed today rules planning out. Otherwise planning opens if the user asked to start or
// if today is not yet planned.
TEST_F(OnboardingFlowTest, LeavingOnboardingLeadsIntoPlanningOnTheNextTurn)
{
    const struct
    {
        const char *name;
        bool planned;
        bool closedReview;
        bool startPlanning;
        bool expectPlanning;
    } cases[] = {
        {"skip, today not planned", false, false, false, true},
        {"skip, today planned", true, false, false, false},
        {"start, today not planned", false, false, true, true},
        {"start, today planned", true, false, true, true},
        {"start, today's review closed", false, true, true, false},
        {"skip, today's review closed", false, true, false, false},
    };
    for (const auto &c : cases) {
        reopen();
        delays.clear();
        // The scheduler is installed again after reopen(), so that this row's work is also queued
        // and its delay recorded.
        root->setScheduler([this](int delayMs, std::function<void()> work) {
            delays.push_back(delayMs);
            queued.push_back(std::move(work));
        });
        root->settings().setHasCompletedOnboarding(false);
        root->lifecycle().ensureTodayPlan();
        if (c.planned)
            planToday();
        if (c.closedReview) {
            auto review = std::make_unique<DayReview>(root->day().now(), QString(), 0, 0, 0, QString());
            review->setClosedAt(clock.current());
            root->modelContext().insert(std::move(review));
        }
        windowState->setShowingOnboarding(true);

        root->onboarding().completeOnboarding(c.startPlanning);
        EXPECT_TRUE(root->settings().hasCompletedOnboarding()) << c.name;
        EXPECT_FALSE(windowState->showingOnboarding()) << c.name;
        EXPECT_FALSE(windowState->showingPlan()) << c.name << ": decided only on the next turn";
        EXPECT_EQ(delays, std::vector<int>{0}) << c.name;
        runQueued();
        EXPECT_EQ(windowState->showingPlan(), c.expectPlanning) << c.name;
    }
}

// Today is planned when onboarding is skipped, so a decision made at once would not open planning.
// Made after midnight, it looks at the new day and does.
TEST_F(OnboardingFlowTest, SkipDecidesWithTheTimeTheStepRuns)
{
    root->lifecycle().ensureTodayPlan();
    planToday();
    windowState->setShowingOnboarding(true);
    root->onboarding().completeOnboarding(false);
    // Midnight passes before the queued step runs: the new day has no planned plan.
    clock.set(at(15, 0, 0, 5));
    // The tick takes the root into the new day before the queued step asks for its plan.
    root->lifecycle().handleTick(clock.current());
    runQueued();
    EXPECT_TRUE(windowState->showingPlan());
}

TEST_F(OnboardingFlowTest, ReplayClosesSettingsAndShowsOnboardingHalfASecondLater)
{
    root->settings().setHasCompletedOnboarding(true);
    windowState->setShowingSettings(true);
    root->onboarding().presentOnboardingFromSettings();
    EXPECT_FALSE(windowState->showingSettings());
    EXPECT_FALSE(windowState->showingOnboarding());
    // Settings close at once, while onboarding waits for the queued step, so the two are not shown
    // together.
    EXPECT_EQ(delays, std::vector<int>{OnboardingFlow::kReplayDelayMs});
    EXPECT_EQ(OnboardingFlow::kReplayDelayMs, 500);
    runQueued();
    EXPECT_TRUE(windowState->showingOnboarding());
    EXPECT_TRUE(root->settings().hasCompletedOnboarding()); // a replay leaves the setting alone
}

TEST_F(OnboardingFlowTest, FirstLaunchShowsOnboardingUntilItWasLeftOnce)
{
    // An empty store (start-up's own plan for today, deleted tasks) shows onboarding, not planning.
    root->lifecycle().ensureTodayPlan();
    // The task is only marked as deleted, so its record remains and must not count as earlier use.
    addTask(QStringLiteral("消した"), 10, 0)->softDelete(clock.current());
    root->day().services.planning->launchPresentationCheck();
    EXPECT_TRUE(windowState->showingOnboarding());
    EXPECT_FALSE(windowState->showingPlan());

    root->onboarding().completeOnboarding(false);
    runQueued();
    EXPECT_TRUE(windowState->showingPlan());
    // The flag is cleared by hand, as closing the planning sheet would do, before the next launch
    // check.
    windowState->setShowingPlan(false);

    // Later launches never show it by themselves, even with the store still empty.
    root->day().services.planning->launchPresentationCheck();
    EXPECT_FALSE(windowState->showingOnboarding());
}

} // namespace
