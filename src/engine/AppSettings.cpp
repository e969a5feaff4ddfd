#include "AppSettings.h"

AppSettings::AppSettings()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Lumenrake"),
                                             QStringLiteral("Lumenrake")))
{
}

AppSettings::AppSettings(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::NativeFormat))
{
}

AppSettings::~AppSettings() = default;

bool AppSettings::boolValue(const char *key, bool fallback) const
{
    const QVariant v = m_settings->value(QLatin1String(key));
    if (!v.isValid())
        return fallback;
    const QString text = v.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return fallback;
}

qint64 AppSettings::integerValue(const char *key, qint64 fallback) const
{
    bool ok = false;
    const qint64 v = m_settings->value(QLatin1String(key)).toString().trimmed().toLongLong(&ok);
    return ok ? v : fallback;
}

QString AppSettings::textValue(const char *key, const QString &fallback) const
{
    const QVariant v = m_settings->value(QLatin1String(key));
    return v.isValid() ? v.toString() : fallback;
}

void AppSettings::write(const char *key, const QVariant &value)
{
    m_settings->setValue(QLatin1String(key), value);
    Q_EMIT changed(QLatin1String(key));
}

bool AppSettings::hasCompletedOnboarding() const
{
    return boolValue("hasCompletedOnboarding", false);
}
void AppSettings::setHasCompletedOnboarding(bool value)
{
    write("hasCompletedOnboarding", value);
}
qint64 AppSettings::minuteOfDayValue(const char *key, qint64 fallback) const
{
    // A time of day outside the day (edited by hand, or written by something else) reads as unset.
    const qint64 minutes = integerValue(key, fallback);
    return minutes >= 0 && minutes < 24 * 60 ? minutes : fallback;
}

qint64 AppSettings::defaultDayStartMinutes() const
{
    return minuteOfDayValue("defaultDayStartMinutes", 540);
}
void AppSettings::setDefaultDayStartMinutes(qint64 minutes)
{
    write("defaultDayStartMinutes", minutes);
}
qint64 AppSettings::defaultDayEndMinutes() const
{
    return minuteOfDayValue("defaultDayEndMinutes", 1080);
}
void AppSettings::setDefaultDayEndMinutes(qint64 minutes)
{
    write("defaultDayEndMinutes", minutes);
}

double AppSettings::lastAutomaticBackupTimestamp() const
{
    bool ok = false;
    const double v = m_settings->value(QStringLiteral("lastAutomaticBackupTimestamp")).toString().toDouble(&ok);
    return ok ? v : 0;
}
void AppSettings::setLastAutomaticBackupTimestamp(double seconds)
{
    write("lastAutomaticBackupTimestamp", QString::number(seconds, 'g', 17));
}

QString AppSettings::compactPanelDisplayMode() const
{
    return textValue("compactPanelDisplayMode", QStringLiteral("runningOnly"));
}
void AppSettings::setCompactPanelDisplayMode(const QString &mode)
{
    write("compactPanelDisplayMode", mode);
}
bool AppSettings::calendarIntegrationEnabled() const
{
    return boolValue("calendarIntegrationEnabled", true);
}
void AppSettings::setCalendarIntegrationEnabled(bool value)
{
    write("calendarIntegrationEnabled", value);
}
QString AppSettings::selectedCalendarIDs() const
{
    return textValue("selectedCalendarIDs", QString());
}
void AppSettings::setSelectedCalendarIDs(const QString &raw)
{
    write("selectedCalendarIDs", raw);
}
bool AppSettings::taskNotificationsEnabled() const
{
    return boolValue("taskNotificationsEnabled", false);
}
void AppSettings::setTaskNotificationsEnabled(bool value)
{
    write("taskNotificationsEnabled", value);
}

QString AppSettings::hiddenTaskEstimateSuggestionIDs() const
{
    return textValue("hiddenTaskEstimateSuggestionIDs", QString());
}
void AppSettings::setHiddenTaskEstimateSuggestionIDs(const QString &raw)
{
    write("hiddenTaskEstimateSuggestionIDs", raw);
}
QString AppSettings::dismissedTaskEstimateSuggestionsToday() const
{
    return textValue("dismissedTaskEstimateSuggestionsToday", QString());
}
void AppSettings::setDismissedTaskEstimateSuggestionsToday(const QString &raw)
{
    write("dismissedTaskEstimateSuggestionsToday", raw);
}
QString AppSettings::hiddenRoutineEstimateSuggestionIDs() const
{
    return textValue("hiddenRoutineEstimateSuggestionIDs", QString());
}
void AppSettings::setHiddenRoutineEstimateSuggestionIDs(const QString &raw)
{
    write("hiddenRoutineEstimateSuggestionIDs", raw);
}
QString AppSettings::dismissedRoutineEstimateSuggestionsToday() const
{
    return textValue("dismissedRoutineEstimateSuggestionsToday", QString());
}
void AppSettings::setDismissedRoutineEstimateSuggestionsToday(const QString &raw)
{
    write("dismissedRoutineEstimateSuggestionsToday", raw);
}
