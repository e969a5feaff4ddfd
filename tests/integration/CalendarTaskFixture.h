#pragma once

#include "support/FakeCalendarStore.h"
#include "support/QStringPrinter.h"

#include "integration/CalendarIntegration.h"
#include "support/EngineFixture.h"

// A root over a fresh store with a fixed clock and calendar whose calendar manager reads a fake
// store that has full access to one calendar. Showing events refreshes the manager, whose
// publication of blocks runs a pass of the mirroring.
class CalendarTaskFixture : public EngineFixture
{
public:
    std::shared_ptr<FakeCalendarState> calendarState = std::make_shared<FakeCalendarState>();
    const CalendarStoreCalendar work{QStringLiteral("work"), QStringLiteral("仕事"), QStringLiteral("iCloud")};

    void SetUp() override
    {
        calendarState->status = CalendarAuthorizationStatus::fullAccess;
        calendarState->calendars = {work};
        StoreOpenError error;
        auto context = ModelContext::open(storePath(), &error);
        ASSERT_TRUE(context) << error.message().toStdString();
        context->setAutosaveDelay(60 * 60 * 1000);
        makeRoot(std::move(context), std::make_unique<AppSettings>(dir.filePath(QStringLiteral("settings.conf"))),
                 std::make_unique<CalendarManager>(std::make_unique<FakeCalendarStore>(calendarState)));
        root->setScheduler([this](int, std::function<void()> work) { queued.push_back(std::move(work)); });
        root->setNotificationScheduler(&notifications);
    }

    CalendarTaskMirror &mirror() { return root->calendarIntegration().mirror(); }
    CalendarControls &controls() { return root->calendarIntegration().controls(); }

    // An event of today (the 14th) from hour:minute, lasting the given minutes.
    CalendarStoreEvent event(const char *id, int hour, int minute, int minutes) const
    {
        return fakeEvent(id, work, at(14, hour, minute), minutes);
    }

    // Lets the manager read these events; its publication runs the mirroring.
    void show(QList<CalendarStoreEvent> events)
    {
        calendarState->events = std::move(events);
        root->calendarManager().refresh(root->day().now(), std::nullopt);
    }

    // Every calendar task in the order of the list of all tasks.
    std::vector<TaskItem *> calendarTasks()
    {
        std::vector<TaskItem *> out;
        for (TaskItem *t : root->day().tasks.records()) {
            if (t->source() == TaskSource::calendar)
                out.push_back(t);
        }
        return out;
    }

    TaskItem *taskOfEvent(const QString &eventId)
    {
        for (TaskItem *t : calendarTasks()) {
            if (t->calendarEventIdentifier() == eventId)
                return t;
        }
        return nullptr;
    }

    // A calendar task as an earlier pass would have left it.
    TaskItem *addCalendarTask(const QString &eventId, double sortOrder, std::optional<QDateTime> day = {})
    {
        TaskItem *t = addTask(eventId, 30, sortOrder, day, TaskSource::calendar);
        t->setCalendarEventIdentifier(eventId);
        return t;
    }

    // The label under which `operation` saves, learnt by letting that save fail; empty when it
    // does not save. A pending change on another day makes sure there is something to write.
    QString saveLabelOf(const std::function<void()> &operation)
    {
        TaskItem *marker = addTask(QStringLiteral("marker"), 5, 0, at(1, 9));
        marker->softDelete(at(1, 9));
        windowState->setPersistenceErrorMessage(std::nullopt);
        failSaves(QStringLiteral("disk full"));
        operation();
        failSaves(std::nullopt);
        const std::optional<QString> message = windowState->persistenceErrorMessage();
        windowState->setPersistenceErrorMessage(std::nullopt);
        return message ? message->section(QStringLiteral("を保存できませんでした"), 0, 0) : QString();
    }
};
