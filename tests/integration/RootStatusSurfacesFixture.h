#pragma once

#include "RecordingPanelSurface.h"
#include "integration/MenuBarStatusController.h"
#include "integration/RootStatusSurfaces.h"
#include "support/EngineFixture.h"

#include <memory>

// A root with its status surfaces plugged in: the menu-bar controller and the floating panel's
// controller over a recording window, with the application's activation as a flag.
class RootStatusSurfacesFixture : public EngineFixture
{
public:
    MenuBarStatusController menuBar;
    RecordingPanel panel;
    std::unique_ptr<RootStatusSurfaces> surfaces;

    void SetUp() override
    {
        EngineFixture::SetUp();
        surfaces = std::make_unique<RootStatusSurfaces>(root->day(), root->execution(), root->executionOrder(),
                                                        root->compactPanelSetting(), menuBar, panel.controller);
        root->setStatusSurfaces(surfaces.get());
    }
    void TearDown() override { root->setStatusSurfaces(nullptr); }
};
