#pragma once

#include "app/shell/ui/MainWindow.h"
#include "kit/MotionSystem.h"
#include "support/EngineFixture.h"
#include "support/ScopedProcessState.h"
#include "support/Waits.h"

#include <QCoreApplication>
#include <QTest>

#include <memory>
#include <utility>

// Every sheet of the window by name, with the window state's switch that shows and hides it.
inline const std::pair<const char *, void (WindowState::*)(bool)> kEverySheetOfTheWindow[] = {
    {"review", &WindowState::setShowingReview},
    {"settings", &WindowState::setShowingSettings},
    {"onboarding", &WindowState::setShowingOnboarding},
    {"feedback", &WindowState::setShowingSentryFeedback},
    {"plan", &WindowState::setShowingPlan},
};

// The main window over the engine fixture's root, with the reduce-motion setting on so that every
// change shows at once; showWindow() opens it (without the window's own tick), settle() lets the
// coalesced change notifications reach the widgets.
class WindowFixture : public EngineFixture
{
public:
    // Declared before the window, so that it goes after it.
    ScopedReduceMotion reducedMotion{true};
    std::unique_ptr<MainWindow> window;

    void TearDown() override { window.reset(); }
    void showWindow()
    {
        window = std::make_unique<MainWindow>(*root, *windowState);
        window->show();
        // The fixture's clock stands still and tests deliver ticks with tick(); the window's own
        // one-second timer would only repeat the same instant at a moment the machine's load
        // decides, landing between an action and whatever a test counts.
        window->tickTimer().stop();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), kHangGuardMs));
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
};
