#pragma once

#include "integration/CalendarStore.h"
#include "model/CalendarBlock.h"

#include <memory>
#include <utility>
#include <vector>

// A calendar store whose answers the test sets and whose calls it records. The state lives apart
// from the store, so a test can still answer a pending request after the manager (and with it the
// store) is gone.
struct FakeCalendarState
{
    CalendarAuthorizationStatus status = CalendarAuthorizationStatus::notDetermined;
    QList<CalendarStoreCalendar> calendars;
    QList<CalendarStoreEvent> events;
    bool canOpenSettings = true;

    std::vector<CalendarStore::AccessCompletion> pendingRequests;
    int settingsOpened = 0;
    // Every call in order: "status", "request", "settings", "calendars", "events", "reset".
    QStringList calls;
    struct Query
    {
        QDateTime start;
        QDateTime end;
        std::optional<QStringList> calendars;
    };
    std::vector<Query> queries;

    // Answers the oldest pending request.
    void answer(bool granted, std::optional<QString> error = std::nullopt)
    {
        auto completion = std::move(pendingRequests.front());
        pendingRequests.erase(pendingRequests.begin());
        completion(granted, std::move(error));
    }
};

class FakeCalendarStore : public CalendarStore
{
public:
    explicit FakeCalendarStore(std::shared_ptr<FakeCalendarState> state)
        : m_state(std::move(state))
    {
    }

    CalendarAuthorizationStatus authorizationStatus() override
    {
        m_state->calls << QStringLiteral("status");
        return m_state->status;
    }
    void requestFullAccess(AccessCompletion completion) override
    {
        m_state->calls << QStringLiteral("request");
        m_state->pendingRequests.push_back(std::move(completion));
    }
    bool openPrivacySettings() override
    {
        m_state->calls << QStringLiteral("settings");
        ++m_state->settingsOpened;
        return m_state->canOpenSettings;
    }
    QList<CalendarStoreCalendar> calendars() override
    {
        m_state->calls << QStringLiteral("calendars");
        return m_state->calendars;
    }
    QList<CalendarStoreEvent> events(const QDateTime &start, const QDateTime &end,
                                     const std::optional<QStringList> &ids) override
    {
        m_state->calls << QStringLiteral("events");
        m_state->queries.push_back({start, end, ids});
        QList<CalendarStoreEvent> out;
        for (const CalendarStoreEvent &e : m_state->events) {
            if (!ids || ids->contains(e.calendar.identifier))
                out.append(e);
        }
        return out;
    }
    void reset() override { m_state->calls << QStringLiteral("reset"); }

private:
    std::shared_ptr<FakeCalendarState> m_state;
};

// An event of a calendar, titled by its identifier.
inline CalendarStoreEvent fakeEvent(const char *id, const CalendarStoreCalendar &calendar, const QDateTime &start,
                                    int minutes)
{
    CalendarStoreEvent e;
    e.eventIdentifier = QString::fromUtf8(id);
    e.title = QString::fromUtf8(id);
    e.startDate = start;
    e.endDate = start.addSecs(minutes * 60);
    e.calendar = calendar;
    return e;
}

inline QStringList blockIds(const QList<CalendarBlock> &blocks)
{
    QStringList out;
    for (const CalendarBlock &b : blocks)
        out << b.id;
    return out;
}
