#pragma once

#include "support/DayFixture.h"
#include "support/EngineDay.h"

#include <functional>
#include <memory>

// The engine and the model alone (EngineDay: the day and its operation objects, no subsystem and
// no window) over a fresh store in a temporary folder, with a fixed clock, a fixed calendar,
// recorded notifications and queued work that runs only when the test says so (see DayFixture).
// What the operations show in the window is recorded in `presentation`. The tests of src/engine/
// use it, so that they build and fail with the engine and not with the layers above it.
class EngineDayFixture : public DayFixture<EngineDay>
{
public:
    // Declared before the root, which presents through it, so that it goes after the root.
    RecordedPresentation presentation;
    std::unique_ptr<EngineDay> root;

    void SetUp() override { open(); }

    void open(StoreLoading loading = StoreLoading::everything)
    {
        StoreOpenError error;
        auto context = ModelContext::open(storePath(), &error, loading);
        ASSERT_TRUE(context) << error.message().toStdString();
        context->setAutosaveDelay(60 * 60 * 1000);
        root = std::make_unique<EngineDay>(
            std::move(context), std::make_unique<AppSettings>(dir.filePath(QStringLiteral("settings.conf"))),
            presentation, [this](int, std::function<void()> work) { queued.push_back(std::move(work)); });
        root->setNotificationScheduler(&notifications);
    }

    // Closes the root without saving what is pending and opens the store again.
    void reopen(StoreLoading loading = StoreLoading::everything)
    {
        queued.clear(); // work queued by a root dies with it
        root.reset();
        presentation = RecordedPresentation();
        open(loading);
    }

protected:
    EngineDay &dayRoot() override { return *root; }
};
