#pragma once

#include "app/kit/WindowState.h"
#include "app/shell/AppRoot.h"
#include "model/Clock.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"
#include "support/TokyoDay.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Records what the root asks of the notification service.
struct RecordingNotifications : NotificationScheduler
{
    struct Call
    {
        QString what;
        QUuid task;
        QDateTime at;
    };
    std::vector<Call> calls;
    void scheduleTaskEstimate(const QUuid &id, const QString &, const QDateTime &at) override
    {
        calls.push_back({QStringLiteral("schedule"), id, at});
    }
    void cancelTaskEstimate(const QUuid &id) override { calls.push_back({QStringLiteral("cancel"), id, {}}); }
    void scheduleDayEnd(const QDateTime &at) override { calls.push_back({QStringLiteral("dayEnd"), {}, at}); }
    void removePendingRequests(const QStringList &ids) override
    {
        for (const QString &id : ids)
            calls.push_back({QStringLiteral("remove ") + id, {}, {}});
    }
};

// A root over a fresh store in a temporary folder, with a fixed clock, a fixed calendar, recorded
// notifications and queued work that runs only when the test says so. The fixture owns the window
// state the root presents through, as the application object does, and makes a fresh one with
// each root.
class EngineFixture : public ::testing::Test
{
public:
    static constexpr const char *kZone = kTokyo;

    QTemporaryDir dir;
    ScopedUserCalendar calendar{kZone, 2};
    FixedClock clock{tokyoAt(9)};
    RecordingNotifications notifications;
    std::vector<std::function<void()>> queued;
    // Declared before the root, which presents through it, so that it goes after the root.
    std::unique_ptr<WindowState> windowState;
    std::unique_ptr<AppRoot> root;

    void SetUp() override { open(); }

    QString storePath() const { return dir.filePath(QStringLiteral("store.sqlite")); }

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

    void runQueued()
    {
        while (!queued.empty()) {
            auto work = std::move(queued.front());
            queued.erase(queued.begin());
            work();
        }
    }

    // Moves the clock and delivers one tick.
    void tick(qint64 seconds)
    {
        clock.advanceSeconds(seconds);
        root->lifecycle().handleTick(clock.current());
    }

    QDateTime at(int day, int hour, int minute = 0, int second = 0) const { return tokyoOn(day, hour, minute, second); }

    TaskItem *addTask(const QString &title, qint64 estimate, double sortOrder, std::optional<QDateTime> day = {},
                      TaskSource source = TaskSource::planned)
    {
        return root->modelContext().insert(
            std::make_unique<TaskItem>(title, estimate, day.value_or(root->day().now), source, sortOrder));
    }

    // Today's plan, started.
    void startDay()
    {
        root->lifecycle().ensureTodayPlan();
        root->day().persistedPlan(root->day().now)->setDayStartedAt(clock.current());
    }

    TaskItem *taskNamed(const QString &title)
    {
        for (TaskItem *t : root->day().tasks.records()) {
            if (t->title() == title)
                return t;
        }
        return nullptr;
    }

    std::vector<TimeEntry *> entriesOf(const TaskItem *task)
    {
        std::vector<TimeEntry *> out;
        for (TimeEntry *e : root->day().entries.records()) {
            if (e->taskId() == task->id())
                out.push_back(e);
        }
        return out;
    }

    QStringList titles(const std::vector<TaskItem *> &list)
    {
        QStringList out;
        for (const TaskItem *t : list)
            out << t->title();
        return out;
    }

    void failSaves(std::optional<QString> error)
    {
        root->modelContext().setFaults({{}, [error] { return error; }});
    }
};
