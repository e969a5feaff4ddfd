#pragma once

#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// How one kind of setting is read from and written to the settings file. `read` turns the stored
// value into the typed one, or the default when it is missing or does not parse; `store` gives
// what `write` puts in the file.
namespace SettingKind {
// "true"/"1" and "false"/"0", any case, surrounding blanks ignored.
struct Flag
{
    using Value = bool;
    static bool read(const QVariant &stored, bool fallback);
    static QVariant store(bool value) { return value; }
};
// A time of day in minutes after midnight, 0 to 1439; a value outside the day (edited by hand, or
// written by something else) reads as the default.
struct MinuteOfDay
{
    using Value = qint64;
    static qint64 read(const QVariant &stored, qint64 fallback);
    static QVariant store(qint64 value) { return value; }
};
// Seconds since 1970, written with every digit a double holds.
struct Seconds
{
    using Value = double;
    static double read(const QVariant &stored, double fallback);
    static QVariant store(double value);
};
// Any text, kept as written.
struct Text
{
    using Value = QString;
    static QString read(const QVariant &stored, const QString &fallback);
    static QVariant store(const QString &value) { return value; }
};
} // namespace SettingKind

// Every setting, declared once: X(kind, key, setter, default). The key is the getter's name and
// the key in the file; the settings table in docs/data.md documents them. The lines are aligned by hand.
// clang-format off
#define LUMENRAKE_SETTINGS(X)                                                                                         \
    X(Flag,        hasCompletedOnboarding,                   setHasCompletedOnboarding,                   false)      \
    X(MinuteOfDay, defaultDayStartMinutes,                   setDefaultDayStartMinutes,                   540)        \
    X(MinuteOfDay, defaultDayEndMinutes,                     setDefaultDayEndMinutes,                     1080)       \
    /* 0: never */                                                                                                    \
    X(Seconds,     lastAutomaticBackupTimestamp,             setLastAutomaticBackupTimestamp,             0.0)        \
    /* "runningOnly" or "off" */                                                                                      \
    X(Text,        compactPanelDisplayMode,                  setCompactPanelDisplayMode,                              \
      QStringLiteral("runningOnly"))                                                                                  \
    X(Flag,        calendarIntegrationEnabled,               setCalendarIntegrationEnabled,               true)       \
    /* sorted ids joined by line feeds; empty: every calendar */                                                      \
    X(Text,        selectedCalendarIDs,                      setSelectedCalendarIDs,                      QString())  \
    X(Flag,        taskNotificationsEnabled,                 setTaskNotificationsEnabled,                 false)      \
    X(Text,        hiddenTaskEstimateSuggestionIDs,          setHiddenTaskEstimateSuggestionIDs,          QString())  \
    X(Text,        dismissedTaskEstimateSuggestionsToday,    setDismissedTaskEstimateSuggestionsToday,    QString())  \
    X(Text,        hiddenRoutineEstimateSuggestionIDs,       setHiddenRoutineEstimateSuggestionIDs,       QString())  \
    X(Text,        dismissedRoutineEstimateSuggestionsToday, setDismissedRoutineEstimateSuggestionsToday, QString())

#define LUMENRAKE_SETTING_ACCESSORS(Kind, key, setter, fallback)                                                      \
    SettingKind::Kind::Value key() const { return SettingKind::Kind::read(stored(#key), fallback); }                  \
    void setter(const SettingKind::Kind::Value &value) { write(#key, SettingKind::Kind::store(value)); }
// clang-format on

// The user's settings, in the XDG config location (~/.config/Lumenrake/Lumenrake.conf), under
// the keys of LUMENRAKE_SETTINGS. Missing or unreadable values read as the defaults.
class AppSettings : public QObject
{
    Q_OBJECT
public:
    // The user's own settings file.
    AppSettings();
    // A settings file at a given path (tests).
    explicit AppSettings(const QString &filePath);
    ~AppSettings() override;

    LUMENRAKE_SETTINGS(LUMENRAKE_SETTING_ACCESSORS)

    QString fileName() const { return m_settings->fileName(); }
    void sync() { m_settings->sync(); }

Q_SIGNALS:
    // After any write, with the key written.
    void changed(const QString &key);

private:
    QVariant stored(const char *key) const;
    void write(const char *key, const QVariant &value);

    std::unique_ptr<QSettings> m_settings;
};
