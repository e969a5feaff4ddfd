#pragma once

#include <QObject>
#include <QSettings>
#include <QString>

#include <memory>

// The user's settings, in the XDG config location (~/.config/Lumenrake/Lumenrake.conf), under
// these keys. Missing or unreadable values read as the defaults.
class AppSettings : public QObject
{
    Q_OBJECT
public:
    // The user's own settings file.
    AppSettings();
    // A settings file at a given path (tests).
    explicit AppSettings(const QString &filePath);
    ~AppSettings() override;

    bool hasCompletedOnboarding() const; // default false
    void setHasCompletedOnboarding(bool value);
    qint64 defaultDayStartMinutes() const; // default 540; 0 to 1439, else the default
    void setDefaultDayStartMinutes(qint64 minutes);
    qint64 defaultDayEndMinutes() const; // default 1080; 0 to 1439, else the default
    void setDefaultDayEndMinutes(qint64 minutes);
    double lastAutomaticBackupTimestamp() const; // seconds since 1970; default 0 (never)
    void setLastAutomaticBackupTimestamp(double seconds);
    QString compactPanelDisplayMode() const; // "runningOnly" (default) or "off"
    void setCompactPanelDisplayMode(const QString &mode);
    bool calendarIntegrationEnabled() const; // default true
    void setCalendarIntegrationEnabled(bool value);
    QString selectedCalendarIDs() const; // sorted ids joined by line feeds; default ""
    void setSelectedCalendarIDs(const QString &raw);
    bool taskNotificationsEnabled() const; // absent reads as false
    void setTaskNotificationsEnabled(bool value);
    QString hiddenTaskEstimateSuggestionIDs() const;
    void setHiddenTaskEstimateSuggestionIDs(const QString &raw);
    QString dismissedTaskEstimateSuggestionsToday() const;
    void setDismissedTaskEstimateSuggestionsToday(const QString &raw);
    QString hiddenRoutineEstimateSuggestionIDs() const;
    void setHiddenRoutineEstimateSuggestionIDs(const QString &raw);
    QString dismissedRoutineEstimateSuggestionsToday() const;
    void setDismissedRoutineEstimateSuggestionsToday(const QString &raw);

    QString fileName() const { return m_settings->fileName(); }
    void sync() { m_settings->sync(); }

Q_SIGNALS:
    // After any write, with the key written.
    void changed(const QString &key);

private:
    bool boolValue(const char *key, bool fallback) const;
    qint64 integerValue(const char *key, qint64 fallback) const;
    qint64 minuteOfDayValue(const char *key, qint64 fallback) const;
    QString textValue(const char *key, const QString &fallback) const;
    void write(const char *key, const QVariant &value);

    std::unique_ptr<QSettings> m_settings;
};
