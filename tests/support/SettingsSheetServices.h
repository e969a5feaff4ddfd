#pragma once

#include "app/shell/AppRoot.h"
#include "integration/CalendarControls.h"
#include "integration/CalendarIntegration.h"
#include "integration/NotificationManager.h"
#include "support/EngineFixture.h"
#include "support/FakeCalendarStore.h"
#include "support/FakeNotificationCenter.h"

#include <memory>
#include <vector>

// Records the root's floating-panel and status-item updates.
struct RecordingStatusSurfaces : StatusSurfaces
{
    std::vector<QDateTime> panelUpdates;
    void updateMenuBarStatus(const QDateTime &) override {}
    void updateCompactPanelStatus(const QDateTime &at) override { panelUpdates.push_back(at); }
};

// What the settings sheet works over, around an engine fixture's root: a calendar store the test
// answers (three calendars of one account, full access unless changed), the calendar controls as
// the root's calendar hook, a notification manager over a center the test answers, and recorded
// panel updates. install() opens the fixture's root again over the fake calendar store.
struct SettingsSheetServices
{
    std::shared_ptr<FakeCalendarState> calendar = std::make_shared<FakeCalendarState>();
    FakeNotificationCenter center;
    std::unique_ptr<NotificationManager> notifications;
    RecordingStatusSurfaces surfaces;

    static inline const CalendarStoreCalendar kWork{QStringLiteral("work"), QStringLiteral("仕事"),
                                                    QStringLiteral("iCloud")};
    static inline const CalendarStoreCalendar kHome{QStringLiteral("home"), QStringLiteral("家"),
                                                    QStringLiteral("iCloud")};
    static inline const CalendarStoreCalendar kClub{QStringLiteral("club"), QStringLiteral("部活"), QString()};

    // Opens the fixture's store again (over its recent part with StoreLoading::recent) under a root
    // with these services.
    void install(EngineFixture &fixture, StoreLoading loading = StoreLoading::everything)
    {
        calendar->status = CalendarAuthorizationStatus::fullAccess;
        calendar->calendars = {kWork, kHome, kClub};
        notifications.reset();
        fixture.queued.clear();
        fixture.root.reset();
        StoreOpenError error;
        auto context = ModelContext::open(fixture.storePath(), &error, loading);
        ASSERT_TRUE(context) << error.message().toStdString();
        context->setAutosaveDelay(60 * 60 * 1000);
        fixture.makeRoot(std::move(context),
                         std::make_unique<AppSettings>(fixture.dir.filePath(QStringLiteral("settings.conf"))),
                         std::make_unique<CalendarManager>(std::make_unique<FakeCalendarStore>(calendar)));
        AppRoot &root = *fixture.root;
        root.setScheduler([&fixture](int, std::function<void()> work) { fixture.queued.push_back(std::move(work)); });
        notifications = std::make_unique<NotificationManager>(center, root.settings());
        root.setNotificationScheduler(notifications.get());
        root.setCalendarHooks(&root.calendarIntegration().controls());
        root.setStatusSurfaces(&surfaces);
    }

    // Unplugs what the root points to; call before the services go.
    void uninstall(EngineFixture &fixture)
    {
        if (fixture.root) {
            fixture.root->setNotificationScheduler(nullptr);
            fixture.root->setStatusSurfaces(nullptr);
        }
    }
};
