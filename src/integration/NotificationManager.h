#pragma once

#include "engine/Services.h"
#include "integration/NotificationCenterClient.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class AppSettings;

// Owns local reminders: whether they are on (the setting `taskNotificationsEnabled`, read once
// here and written by every outcome of `setEnabled`), the permission check when they are turned
// on, and scheduling and withdrawing the day-end and estimate reminders. Every call returns at
// once; the center's answers arrive later. A failure reaches the user only as `statusMessage`
// and never undoes or holds up the task operation that asked for a reminder.
class NotificationManager : public QObject, public NotificationScheduler
{
    Q_OBJECT
public:
    static inline const QString kDayEndIdentifier = QStringLiteral("lumenrake.day-end");

    NotificationManager(NotificationCenterClient &client, AppSettings &settings, QObject *parent = nullptr);
    ~NotificationManager() override;

    bool isEnabled() const { return m_isEnabled; }
    // The last problem to show the user; absent when there is none.
    const std::optional<QString> &statusMessage() const { return m_statusMessage; }

    // Turns reminders off at once, or on once the center allows them. `done` runs when this
    // call's outcome is in place; a later call supersedes one still waiting for its answer, and
    // the superseded call's `done` never runs.
    void setEnabled(bool enabled, std::function<void()> done = {});

    // Schedule when reminders are on and the time lies ahead; otherwise withdraw the pending one.
    void scheduleDayEnd(const QDateTime &targetEnd) override;
    void scheduleTaskEstimate(const QUuid &taskID, const QString &title, const QDateTime &estimatedEnd) override;
    // Withdraw whether reminders are on or off.
    void cancelTaskEstimate(const QUuid &taskID) override;
    void cancelDayEnd();
    void removePendingRequests(const QStringList &identifiers) override;

    static QString taskEstimateIdentifier(const QUuid &taskID);

    static inline const QString kSchedulingFailedMessage = QStringLiteral(
        "通知を設定できませんでした。タスクの記録は通常どおり利用できます。");
    static inline const QString kNotAllowedMessage = QStringLiteral(
        "通知は許可されていません。システム設定から変更できます。");

Q_SIGNALS:
    // `isEnabled` or `statusMessage` changed.
    void changed();

private:
    static AppNotificationRequest dayEndRequest(const QDateTime &targetEnd);
    static AppNotificationRequest taskEstimateRequest(const QUuid &taskID, const QString &title,
                                                      const QDateTime &estimatedEnd);
    void schedule(const AppNotificationRequest &request);
    void withdraw(const QString &identifier);
    void applyAuthorization(bool granted, const std::function<void()> &done);
    void setStatusMessage(std::optional<QString> message);

    NotificationCenterClient &m_client;
    AppSettings &m_settings;
    bool m_isEnabled = false;
    std::optional<QString> m_statusMessage;
    // Which `setEnabled` call may still decide the outcome.
    quint64 m_enableRequest = 0;

    // The identifiers whose scheduling still waits for the center's answer, and whether the last
    // call under each was a withdrawal: that withdrawal must win even over a center that files a
    // request only when it answers.
    struct InFlight
    {
        int waiting = 0;
        bool withdrawnLast = false;
    };
    QHash<QString, InFlight> m_inFlight;
};
