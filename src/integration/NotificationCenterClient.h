#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One reminder: its key in the notification center, what it says and when it is due.
struct AppNotificationRequest
{
    QString identifier;
    QString title;
    QString body;
    QDateTime deliveryDate;
    bool operator==(const AppNotificationRequest &) const = default;
};

enum class NotificationAuthorizationState { notDetermined, denied, allowed };

// The notification center that reminders go through. Every answer arrives later on the main
// thread, never inside the call that asked for it, and may never arrive for a client that was
// destroyed. Requests are keyed by identifier: scheduling under an identifier that is pending
// replaces the pending request.
class NotificationCenterClient
{
public:
    virtual ~NotificationCenterClient() = default;

    virtual void authorizationState(std::function<void(NotificationAuthorizationState)> done) = 0;
    // Asks for permission to show reminders with sound; answers whether it was granted, or nothing
    // when the request itself failed.
    virtual void requestAuthorization(std::function<void(std::optional<bool> granted)> done) = 0;
    // Adds the reminder; answers whether the center accepted it.
    virtual void schedule(const AppNotificationRequest &request, std::function<void(bool accepted)> done) = 0;
    virtual void removePendingRequests(const QStringList &identifiers) = 0;
    virtual void removeAllPendingRequests() = 0;

    // Told when an accepted reminder could not be shown once it was due.
    void setDeliveryFailureHandler(std::function<void()> handler) { m_deliveryFailed = std::move(handler); }

protected:
    void reportDeliveryFailure()
    {
        if (m_deliveryFailed)
            m_deliveryFailed();
    }

private:
    std::function<void()> m_deliveryFailed;
};

// How long after `now` a reminder due at `deliveryDate` is shown, in seconds: never less than one
// second, so a reminder that is due now still goes through the center's own timing.
double reminderDelaySeconds(const QDateTime &deliveryDate, const QDateTime &now);
