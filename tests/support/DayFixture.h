#pragma once

#include "engine/Services.h"
#include "model/Clock.h"
#include "model/Models.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"
#include "support/TokyoDay.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Records what the day asks of the notification service.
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

// What a test of the day needs around whichever root it drives (the composition root in
// EngineFixture, the engine alone in EngineDayFixture): a temporary folder for the store, a fixed
// calendar and clock, recorded notifications, queued work that runs only when the test says so,
// and helpers over the root's day. A fixture derived from it makes the root and gives it through
// dayRoot(); the root needs `day()`, `modelContext()` and `lifecycle()` as AppRoot names them.
template<class Root>
class DayFixture : public ::testing::Test
{
public:
    static constexpr const char *kZone = kTokyo;

    QTemporaryDir dir;
    ScopedUserCalendar calendar{kZone, 2};
    FixedClock clock{tokyoAt(9)};
    RecordingNotifications notifications;
    std::vector<std::function<void()>> queued;

    QString storePath() const { return dir.filePath(QStringLiteral("store.sqlite")); }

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
        dayRoot().lifecycle().handleTick(clock.current());
    }

    QDateTime at(int day, int hour, int minute = 0, int second = 0) const { return tokyoOn(day, hour, minute, second); }

    TaskItem *addTask(const QString &title, qint64 estimate, double sortOrder, std::optional<QDateTime> day = {},
                      TaskSource source = TaskSource::planned)
    {
        return dayRoot().modelContext().insert(
            std::make_unique<TaskItem>(title, estimate, day.value_or(dayRoot().day().now()), source, sortOrder));
    }

    // Today's plan, started.
    void startDay()
    {
        dayRoot().lifecycle().ensureTodayPlan();
        dayRoot().day().persistedPlan(dayRoot().day().now())->setDayStartedAt(clock.current());
    }

    TaskItem *taskNamed(const QString &title)
    {
        for (TaskItem *t : dayRoot().day().tasks.records()) {
            if (t->title() == title)
                return t;
        }
        return nullptr;
    }

    std::vector<TimeEntry *> entriesOf(const TaskItem *task)
    {
        std::vector<TimeEntry *> out;
        for (TimeEntry *e : dayRoot().day().entries.records()) {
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
        dayRoot().modelContext().setFaults({{}, [error] { return error; }});
    }

protected:
    virtual Root &dayRoot() = 0;
};
