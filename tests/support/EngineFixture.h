#pragma once

#include "app/shell/AppRoot.h"
#include "kit/WindowState.h"
#include "support/DayFixture.h"

#include <functional>
#include <memory>

// The composition root, with every subsystem, over a fresh store in a temporary folder, with a
// fixed clock, a fixed calendar, recorded notifications and queued work that runs only when the
// test says so (see DayFixture). The fixture owns the window state the root presents through, as
// the application object does, and makes a fresh one with each root. A test of the engine alone
// uses EngineDayFixture.
class EngineFixture : public DayFixture<AppRoot>
{
public:
    // Declared before the root, which presents through it, so that it goes after the root.
    std::unique_ptr<WindowState> windowState;
    std::unique_ptr<AppRoot> root;

    void SetUp() override { open(); }

    // With StoreLoading::recent, as the application opens the store, the history stays in the
    // store until something needs it.
    void open(StoreLoading loading = StoreLoading::everything)
    {
        StoreOpenError error;
        auto context = ModelContext::open(storePath(), &error, loading);
        ASSERT_TRUE(context) << error.message().toStdString();
        context->setAutosaveDelay(60 * 60 * 1000);
        makeRoot(std::move(context), std::make_unique<AppSettings>(dir.filePath(QStringLiteral("settings.conf"))));
        root->setScheduler([this](int, std::function<void()> work) { queued.push_back(std::move(work)); });
        root->setNotificationScheduler(&notifications);
    }

    // Closes the root (without saving what is pending) and its window state, then makes a root over
    // the context, with the calendar manager when one is given, and a fresh window state. The
    // window state's deferred work goes through the root's queue, like the application's.
    void makeRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings,
                  std::unique_ptr<CalendarManager> calendarManager = nullptr)
    {
        root.reset();
        windowState = std::make_unique<WindowState>(
            [this](std::function<void()> work, int delayMs) { root->day().queue(std::move(work), delayMs); });
        root = calendarManager ? std::make_unique<AppRoot>(std::move(context), std::move(settings),
                                                           std::move(calendarManager), *windowState)
                               : std::make_unique<AppRoot>(std::move(context), std::move(settings), *windowState);
    }

    // Closes the root without saving what is pending and opens the store again.
    void reopen(StoreLoading loading = StoreLoading::everything)
    {
        queued.clear(); // work queued by a root dies with it
        root.reset();
        open(loading);
    }

protected:
    AppRoot &dayRoot() override { return *root; }
};
