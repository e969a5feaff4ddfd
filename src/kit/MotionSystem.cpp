#include "MotionSystem.h"

#include <QFile>
#include <QStandardPaths>

#include <optional>

namespace {

// The value of `key` in `[group]` of an INI-style file (the last one wins, as in KConfig and
// GKeyFile); absent when the file, the group or the key is missing. Only reads; never writes.
std::optional<QString> iniValue(const QString &path, QStringView group, QStringView key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    // Desktop settings files are a few kilobytes; anything far larger is not one.
    constexpr qint64 kMaximumSize = 1 << 20;
    if (file.size() > kMaximumSize)
        return std::nullopt;

    std::optional<QString> value;
    bool inGroup = false;
    const QString text = QString::fromUtf8(file.readAll());
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            // "[KDE]", and KConfig's "[KDE][$i]" (immutable group) alike.
            const qsizetype close = line.indexOf(u']');
            inGroup = close > 0 && line.sliced(1, close - 1) == group;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        QStringView name = line.first(equals).trimmed();
        // KConfig's entry flags, e.g. "AnimationDurationFactor[$i]".
        if (const qsizetype flags = name.indexOf(u"[$"); flags > 0)
            name = name.first(flags).trimmed();
        if (name == key)
            value = line.sliced(equals + 1).trimmed().toString();
    }
    return value;
}

bool kdeAnimationsOff(const QString &configHome)
{
    const auto factor = iniValue(configHome + QStringLiteral("/kdeglobals"), u"KDE", u"AnimationDurationFactor");
    if (!factor)
        return false;
    bool ok = false;
    const double value = factor->toDouble(&ok);
    return ok && value <= 0.0;
}

bool gtkAnimationsOff(const QString &configHome, QStringView version)
{
    const auto enabled = iniValue(configHome + u'/' + version.toString() + QStringLiteral("/settings.ini"), u"Settings",
                                  u"gtk-enable-animations");
    if (!enabled)
        return false;
    return enabled->compare(u"false", Qt::CaseInsensitive) == 0 || *enabled == u"0";
}

SystemReduceMotion::Reader &installedReader()
{
    static SystemReduceMotion::Reader reader;
    return reader;
}

} // namespace

namespace SystemReduceMotion {

bool isOn()
{
    const Reader &reader = installedReader();
    return reader ? reader() : readUserDesktopConfig();
}

void setReader(Reader reader)
{
    installedReader() = std::move(reader);
}

bool readDesktopConfig(const QString &configHome)
{
    if (configHome.isEmpty())
        return false;
    return kdeAnimationsOff(configHome) || gtkAnimationsOff(configHome, u"gtk-4.0")
        || gtkAnimationsOff(configHome, u"gtk-3.0");
}

bool readUserDesktopConfig()
{
    return readDesktopConfig(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

} // namespace SystemReduceMotion

namespace {
AppMotionPolicy &currentPolicySlot()
{
    static AppMotionPolicy policy;
    return policy;
}
} // namespace

const AppMotionPolicy &currentAppMotionPolicy()
{
    return currentPolicySlot();
}

void setCurrentAppMotionPolicy(AppMotionPolicy policy)
{
    currentPolicySlot() = policy;
}
