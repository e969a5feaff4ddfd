/*
 * Converts between the raw values of a QSettings file and typed settings. A getter hands the
 * stored value to its kind's read, which falls back to the default, and a setter writes what its
 * kind's store returns and then announces the key.
 */
#include "AppSettings.h"

bool SettingKind::Flag::read(const QVariant &stored, bool fallback)
{
    if (!stored.isValid())
        return fallback;
    const QString text = stored.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return fallback;
}

qint64 SettingKind::MinuteOfDay::read(const QVariant &stored, qint64 fallback)
{
    bool ok = false;
    const qint64 minutes = stored.toString().trimmed().toLongLong(&ok);
    // 1439 is the last minute accepted; 1440, -1 or "9:00" gives the fallback.
    return ok && minutes >= 0 && minutes < 24 * 60 ? minutes : fallback;
}

double SettingKind::Seconds::read(const QVariant &stored, double fallback)
{
    bool ok = false;
    const double seconds = stored.toString().toDouble(&ok);
    return ok ? seconds : fallback;
}

QVariant SettingKind::Seconds::store(double value)
{
    // 17 significant digits bring back the same double; the default of 6 would round a present-day
    // timestamp by thousands of seconds.
    return QString::number(value, 'g', 17);
}

QString SettingKind::Text::read(const QVariant &stored, const QString &fallback)
{
    // A stored empty text is valid and stays empty; just a missing key gives the fallback.
    return stored.isValid() ? stored.toString() : fallback;
}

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

QVariant AppSettings::stored(const char *key) const
{
    return m_settings->value(QLatin1String(key));
}

void AppSettings::write(const char *key, const QVariant &value)
{
    m_settings->setValue(QLatin1String(key), value);
    // Emitted after the value is set, so a slot that reads the key sees the new value, and also
    // when the value is unchanged.
    Q_EMIT changed(QLatin1String(key));
}
