#pragma once

#include "planning/ui/PlanningWorkspaceView.h"
#include "support/WindowFixture.h"

// The main window over a store whose onboarding is done, so that the launch opens the planning
// sheet on a day without a plan; launch() runs the start-up and returns the sheet it opened.
class PlanningSheetFixture : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        root->settings().setHasCompletedOnboarding(true);
    }

    PlanningWorkspaceView *launch()
    {
        root->lifecycle().runStartupSequence();
        runQueued();
        if (!window)
            showWindow();
        settle();
        return sheet();
    }

    PlanningWorkspaceView *sheet() const
    {
        return window ? qobject_cast<PlanningWorkspaceView *>(window->openSheet()) : nullptr;
    }
};
