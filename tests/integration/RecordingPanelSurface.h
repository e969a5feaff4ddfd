#pragma once

#include "integration/CompactExecutionPanelController.h"

#include <memory>
#include <optional>

// Records what the controller asks of the panel window: the last content and whether it is in front.
struct RecordingPanelSurface : CompactPanelSurface
{
    std::optional<CompactExecutionPanelState> state;
    CompactExecutionPanelActions actions;
    int contentUpdates = 0;
    bool front = false;

    void setContent(const CompactExecutionPanelState &s, const CompactExecutionPanelActions &a) override
    {
        state = s;
        actions = a;
        ++contentUpdates;
    }
    void orderFront() override { front = true; }
    void orderOut() override { front = false; }
};

// A controller over a recording surface, with the application's activation as a plain flag.
struct RecordingPanel
{
    bool applicationActive = false;
    RecordingPanelSurface *surface = nullptr; // owned by the controller once created
    int surfacesMade = 0;
    CompactExecutionPanelController controller{[this] {
                                                   auto made = std::make_unique<RecordingPanelSurface>();
                                                   surface = made.get();
                                                   ++surfacesMade;
                                                   return made;
                                               },
                                               [this] { return applicationActive; }};

    bool shown() const { return surface && surface->front; }
    void activate()
    {
        applicationActive = true;
        controller.applicationDidBecomeActive();
    }
    void leave()
    {
        applicationActive = false;
        controller.applicationDidResignActive();
    }
};
