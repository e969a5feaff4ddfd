/*
 * Checks how the main window turns flags of the root and clicks in its sidebar into the routines
 * page, the introduction sheet and the feedback form. A test changes a flag or clicks, calls
 * settle() so the window can follow, and then looks at the sheet that is open. Work queued on the
 * root waits for runQueued(), which lets a test look at the moment between one sheet closing and
 * the next one opening.
 */
#include "app/shell/ui/MainWindow.h"
#include "kit/MotionSystem.h"
#include "settings/OnboardingFlow.h"
#include "settings/ui/OnboardingView.h"
#include "settings/ui/RoutineManagerView.h"
#include "settings/ui/SentryFeedbackView.h"
#include "support/WindowFixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The main window presenting the screens of this folder from the root's flags, with a fixed clock
// and the root's queued work run explicitly.
class SettingsPresentationTest : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        showWindow();
    }
    // Null both when no sheet is open and when the open one is of another kind, so it has to be
    // asked again after each settle().
    OnboardingSheet *onboarding() const { return qobject_cast<OnboardingSheet *>(window->openSheet()); }
};

TEST_F(SettingsPresentationTest, RoutinesDestinationIsTheManagerWithoutCloseButton)
{
    windowState->setSelectedSidebarItem(TodaySidebarItem::routines);
    settle();
    auto *destinations = window->findChild<QStackedWidget *>(QStringLiteral("destinations"));
    // The page shown is itself the manager, not a sheet over the window, which is why it has no
    // close button.
    auto *manager = qobject_cast<RoutineManagerView *>(destinations->currentWidget());
    ASSERT_TRUE(manager);
    EXPECT_FALSE(manager->findChild<QPushButton *>(QStringLiteral("routines.close")));
}

TEST_F(SettingsPresentationTest, FirstLaunchSkipClosesTheSheetThenOpensPlanning)
{
    root->lifecycle().ensureTodayPlan();
    root->day().services.planning->launchPresentationCheck();
    settle();
    ASSERT_TRUE(onboarding());
    EXPECT_EQ(onboarding()->view()->selectedCardID(), 0);

    window->openSheet()->close(); // a window close request is ignored
    settle();
    ASSERT_TRUE(onboarding());
    EXPECT_TRUE(onboarding()->isVisible());

    // Unlike the close request above, Escape counts as skipping: it marks the introduction as
    // completed and takes the sheet away.
    QTest::keyClick(onboarding(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(root->settings().hasCompletedOnboarding());
    EXPECT_FALSE(windowState->showingOnboarding());
    EXPECT_FALSE(window->openSheet());
    // Planning is not asked for until the queued work runs, so the introduction has left the
    // window by the time planning opens.
    EXPECT_FALSE(windowState->showingPlan());
    runQueued();
    EXPECT_TRUE(windowState->showingPlan());
}

TEST_F(SettingsPresentationTest, StartOnAPlannedDayStillOpensPlanning)
{
    root->lifecycle().ensureTodayPlan();
    // The day already counts as planned, so the planning that opens at the end comes from
    // finishing the introduction and not from an unplanned day.
    root->day().persistedPlan(root->day().now())->setPlannedAt(clock.current());
    root->onboarding().presentOnboardingFromSettings();
    runQueued();
    settle();
    ASSERT_TRUE(onboarding());
    onboarding()->view()->select(4);
    // With card 4 selected, Return ends the introduction instead of moving on to another card.
    QTest::keyClick(onboarding(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(windowState->showingOnboarding());
    runQueued();
    settle();
    EXPECT_TRUE(windowState->showingPlan());
}

TEST_F(SettingsPresentationTest, FeedbackButtonOpensANewEmptyFormEachTime)
{
    auto *button = window->findChild<QToolButton *>(QStringLiteral("sidebar.feedback"));
    ASSERT_TRUE(button);
    button->click();
    settle();
    auto *form = qobject_cast<SentryFeedbackView *>(window->openSheet());
    ASSERT_TRUE(form);
    form->commentEditor()->setPlainText(QStringLiteral("感想"));
    form->findChild<QPushButton *>(QStringLiteral("feedback.close"))->click();
    settle();
    EXPECT_FALSE(windowState->showingSentryFeedback());

    button->click();
    settle();
    // The old pointer belongs to the closed form, so the new one is fetched before it is used. The
    // text typed into the first form must not turn up here.
    form = qobject_cast<SentryFeedbackView *>(window->openSheet());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->commentEditor()->toPlainText().isEmpty());
    EXPECT_FALSE(form->outcomeRow()->isVisible());
}

} // namespace
