#include "SymbolIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

// Outside any namespace, as Q_INIT_RESOURCE requires: the resources of a static library are linked
// only when something refers to them.
static void initSymbolResources()
{
    Q_INIT_RESOURCE(SymbolIcons);
}

namespace {

struct SymbolMapping
{
    const char *symbol;
    // The Adwaita icon's freedesktop name, or null for a bundled SVG.
    const char *themeIcon;
    // The bundled SVG's base name when it differs from the symbol name.
    const char *bundledAs = nullptr;
};

// Every symbol name that the screens use, sorted.
constexpr SymbolMapping kMappings[] = {
    {"archivebox", "package-x-generic-symbolic"},
    {"arrow.clockwise", "view-refresh-symbolic"},
    {"arrow.down", nullptr},
    {"arrow.right", nullptr},
    {"arrow.triangle.2.circlepath", "emblem-synchronizing-symbolic"},
    {"arrow.up", nullptr},
    {"arrow.up.arrow.down", nullptr},
    {"arrow.uturn.backward", "edit-undo-symbolic"},
    {"arrow.uturn.backward.circle.fill", nullptr},
    {"arrow.uturn.forward.circle", "edit-redo-symbolic"},
    {"arrow.uturn.forward.circle.fill", nullptr},
    {"arrowshape.turn.up.right", "mail-forward-symbolic"},
    {"arrowshape.turn.up.right.circle", nullptr},
    {"bolt.fill", nullptr},
    {"book.closed", "accessories-dictionary-symbolic"},
    {"calendar", "x-office-calendar-symbolic"},
    {"calendar.badge.clock", nullptr},
    {"calendar.badge.minus", nullptr},
    {"calendar.badge.plus", nullptr},
    {"chart.bar.xaxis", nullptr},
    {"chart.line.uptrend.xyaxis", nullptr},
    {"chart.pie", nullptr},
    {"checklist", nullptr},
    {"checklist.unchecked", nullptr},
    {"checkmark", "object-select-symbolic"},
    {"checkmark.circle", nullptr},
    {"checkmark.circle.fill", "emblem-default-symbolic"},
    {"checkmark.shield", "security-high-symbolic"},
    {"chevron.down", "go-down-symbolic"},
    {"chevron.right", "go-next-symbolic"},
    {"chevron.up", "go-up-symbolic"},
    {"circle", nullptr},
    {"clock", "preferences-system-time-symbolic"},
    {"clock.arrow.circlepath", nullptr},
    {"clock.arrow.trianglehead.counterclockwise.rotate.90", nullptr, "clock.arrow.circlepath"},
    {"ellipsis", "view-more-horizontal-symbolic"},
    {"ellipsis.circle", "view-more-horizontal-symbolic"},
    {"externaldrive.badge.timemachine", "drive-harddisk-symbolic"},
    {"eye.slash", "view-conceal-symbolic"},
    {"flag.checkered", "emoji-flags-symbolic"},
    {"folder", "folder-symbolic"},
    {"folder.badge.plus", "folder-new-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"heart.text.square", "emote-love-symbolic"},
    {"hourglass", nullptr},
    {"info.circle", nullptr},
    {"leaf", "emoji-nature-symbolic"},
    {"lightbulb.min", "dialog-information-symbolic"}, // Adwaita draws information as a light bulb
    {"line.diagonal", nullptr},
    {"list.bullet.rectangle", "view-list-bullet-symbolic"},
    {"lock.circle", "changes-prevent-symbolic"},
    {"lock.doc", "channel-secure-symbolic"},
    {"minus.circle", nullptr},
    {"moon.stars", "weather-clear-night-symbolic"},
    {"note.text", "text-x-generic-symbolic"},
    {"paperplane", nullptr},
    {"pause.fill", "media-playback-pause-symbolic"},
    {"pencil", "document-edit-symbolic"},
    {"person", "avatar-default-symbolic"},
    {"play.circle.fill", nullptr},
    {"play.fill", "media-playback-start-symbolic"},
    {"plus", "list-add-symbolic"},
    {"plus.circle", nullptr},
    {"repeat", "media-playlist-repeat-symbolic"},
    {"scope", "find-location-symbolic"},
    {"sidebar.left", "sidebar-show-symbolic"},
    {"sidebar.right", "sidebar-show-right-symbolic"},
    {"slider.horizontal.3", nullptr},
    {"sparkle", nullptr},
    {"sparkles", nullptr},
    {"square.and.arrow.down", "folder-download-symbolic"},
    {"square.and.arrow.up", "send-to-symbolic"},
    {"stop.fill", "media-playback-stop-symbolic"},
    {"stopwatch", nullptr},
    {"sum", nullptr},
    {"sun.max", "weather-clear-symbolic"},
    {"tag", nullptr},
    {"tag.badge.plus", nullptr},
    {"tag.slash", nullptr},
    {"text.bubble", "user-available-symbolic"}, // Adwaita draws it as a speech bubble
    {"timer", nullptr},
    {"trash", "user-trash-symbolic"},
    {"tray", nullptr},
    {"tray.and.arrow.down", nullptr},
    {"tray.and.arrow.up", nullptr},
    {"tray.full", nullptr},
    {"video.fill", "camera-video-symbolic"},
    {"xmark", "window-close-symbolic"},
};

const SymbolMapping *findMapping(const QString &symbolName)
{
    static const QHash<QString, const SymbolMapping *> index = [] {
        QHash<QString, const SymbolMapping *> result;
        for (const SymbolMapping &mapping : kMappings)
            result.insert(QString::fromLatin1(mapping.symbol), &mapping);
        return result;
    }();
    return index.value(symbolName, nullptr);
}

// What one tinted pixmap was made for. Colours compare as QColor does (spec and components), so
// two colours that merely look alike never share a pixmap.
struct TintKey
{
    QString symbol;
    int size;
    QColor color;
    qreal ratio;

    bool operator==(const TintKey &other) const
    {
        return size == other.size && ratio == other.ratio && color == other.color && symbol == other.symbol;
    }
};

size_t qHash(const TintKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.symbol, key.size, key.color.rgba64(), key.ratio);
}

// Building a symbol means a theme lookup or parsing an SVG, and tinting paints the glyph again.
// Lists ask for the same few symbols for every row they build and every refresh, so each icon
// and each tinted pixmap is made once and shared (both are implicitly shared values). The cache
// lives on the GUI thread only, where pixmaps may be made, and goes with the application: icons
// and pixmaps must not outlive it. Its size is bounded by the symbols, sizes and colours the
// screens use.
struct SymbolCache
{
    QHash<QString, QIcon> icons;
    QHash<TintKey, QPixmap> pixmaps;
};

SymbolCache *symbolCache()
{
    static SymbolCache *cache = nullptr;
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    if (!cache) {
        cache = new SymbolCache;
        qAddPostRoutine([] {
            delete cache;
            cache = nullptr;
        });
    }
    return cache;
}

QIcon makeSymbolIcon(const SymbolMapping &mapping, const QString &symbolName)
{
    installSymbolIconTheme();
    if (mapping.themeIcon)
        return QIcon::fromTheme(QString::fromLatin1(mapping.themeIcon));
    return QIcon(symbolResourcePath(symbolName));
}

QPixmap makeSymbolPixmap(const QString &symbolName, int size, const QColor &color, qreal ratio)
{
    const QIcon icon = symbolIcon(symbolName);
    if (icon.isNull())
        return {};
    QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
    if (pixmap.isNull())
        return pixmap;
    // Monochrome symbols: keep the glyph's coverage, take the colour.
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), pixmap.deviceIndependentSize()), color);
    return pixmap;
}

} // namespace

void installSymbolIconTheme()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    initSymbolResources();

    // The freedesktop search path: ~/.icons, then "icons" under every XDG data folder, with
    // /usr/share as the standard's default when XDG_DATA_DIRS names other folders only.
    QStringList paths = QIcon::themeSearchPaths();
    const auto add = [&paths](const QString &path) {
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    };
    add(QDir::homePath() + QStringLiteral("/.icons"));
    for (const QString &dataDir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        add(QDir::cleanPath(dataDir + QStringLiteral("/icons")));
    add(QStringLiteral("/usr/local/share/icons"));
    add(QStringLiteral("/usr/share/icons"));
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(QString::fromLatin1(kSymbolIconTheme));
}

QIcon symbolIcon(const QString &symbolName)
{
    const SymbolMapping *mapping = findMapping(symbolName);
    if (!mapping)
        return {};
    SymbolCache *cache = symbolCache();
    if (!cache)
        return makeSymbolIcon(*mapping, symbolName);
    auto found = cache->icons.constFind(symbolName);
    if (found == cache->icons.constEnd())
        found = cache->icons.insert(symbolName, makeSymbolIcon(*mapping, symbolName));
    return *found;
}

QPixmap symbolPixmap(const QString &symbolName, int size, const QColor &color, qreal devicePixelRatio)
{
    if (!findMapping(symbolName) || size <= 0)
        return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    SymbolCache *cache = symbolCache();
    if (!cache)
        return makeSymbolPixmap(symbolName, size, color, ratio);
    const TintKey key{symbolName, size, color, ratio};
    auto found = cache->pixmaps.constFind(key);
    if (found == cache->pixmaps.constEnd())
        found = cache->pixmaps.insert(key, makeSymbolPixmap(symbolName, size, color, ratio));
    return *found;
}

QStringList symbolNames()
{
    QStringList names;
    for (const SymbolMapping &mapping : kMappings)
        names.append(QString::fromLatin1(mapping.symbol));
    std::sort(names.begin(), names.end());
    return names;
}

QString symbolThemeIconName(const QString &symbolName)
{
    const SymbolMapping *mapping = findMapping(symbolName);
    return mapping && mapping->themeIcon ? QString::fromLatin1(mapping->themeIcon) : QString();
}

QString symbolResourcePath(const QString &symbolName)
{
    const SymbolMapping *mapping = findMapping(symbolName);
    if (!mapping || mapping->themeIcon)
        return {};
    const char *file = mapping->bundledAs ? mapping->bundledAs : mapping->symbol;
    return QStringLiteral(":/symbols/") + QString::fromLatin1(file) + QStringLiteral(".svg");
}
