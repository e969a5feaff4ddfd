#include "integration/ui/MenuBarStatusItem.h"
#include "platform/ApplicationId.h"
#include "support/ScopedIconThemeSearchPaths.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Folders of icon themes in a temporary folder: `roots` of them, each a search path of its own.
class TrayIconFolders
{
public:
    explicit TrayIconFolders(int roots)
    {
        for (int i = 0; i < roots; ++i)
            m_roots << m_dir.filePath(QStringLiteral("root%1").arg(i));
    }
    const QStringList &roots() const { return m_roots; }
    // Puts an icon file into `theme`'s folder of symbolic application icons under root `root`.
    void install(int root, const QString &theme, const QString &file) const
    {
        const QString folder = m_roots[root] + u'/' + theme + QStringLiteral("/symbolic/apps");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile icon(folder + u'/' + file);
        ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
        icon.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"/>)");
    }

private:
    QTemporaryDir m_dir;
    QStringList m_roots;
};

QString checklistIconName()
{
    return QLatin1String(kApplicationId) + QStringLiteral("-checklist-symbolic");
}

struct IconFolderCase
{
    const char *what;
    std::vector<std::pair<int, const char *>> installed; // root, theme
    const char *file;
    int expectedRoot; // -1: none
};

} // namespace

// The themed name is only as good as the icon behind it: it counts where hicolor holds it, in the
// first folder that does, and not where only another theme or another name's file is there.
TEST(MenuBarStatusItemIconTest, TheIconFolderIsTheOneWhoseHicolorThemeHoldsTheName)
{
    const QString name = checklistIconName();
    const std::vector<IconFolderCase> cases = {
        {"nowhere", {}, "", -1},
        {"in the second folder", {{1, "hicolor"}}, "", 1},
        {"in both folders", {{0, "hicolor"}, {1, "hicolor"}}, "", 0},
        {"in another theme only", {{0, "Adwaita"}}, "", -1},
        {"another symbol's icon", {{0, "hicolor"}}, "app.lumenrake.Lumenrake-timer-symbolic.svg", -1},
        {"the application's icon without the symbol", {{0, "hicolor"}}, "app.lumenrake.Lumenrake.svg", -1},
    };
    for (const IconFolderCase &c : cases) {
        SCOPED_TRACE(c.what);
        const TrayIconFolders folders(2);
        const QString file = *c.file ? QString::fromLatin1(c.file) : name + QStringLiteral(".svg");
        for (const auto &[root, theme] : c.installed)
            folders.install(root, QString::fromLatin1(theme), file);
        const QString expected = c.expectedRoot < 0 ? QString() : folders.roots()[c.expectedRoot];
        EXPECT_EQ(MenuBarStatusItem::iconFolderHolding(name, folders.roots()), expected);
        // Qt's own resources are no folder of the file system.
        EXPECT_EQ(MenuBarStatusItem::iconFolderHolding(name, QStringList{QStringLiteral(":/icons")} + folders.roots()),
                  expected);
    }
}

// Run from the build, no theme has the name: the icon names nothing, so that panels draw its
// pixels (lxqt-panel would draw nothing for a name it cannot find). Installed, it names its icon.
TEST(MenuBarStatusItemIconTest, TheIconIsNamedOnlyWhereTheThemeHoldsTheName)
{
    const TrayIconFolders folders(1);
    const ScopedIconThemeSearchPaths paths(folders.roots());
    EXPECT_EQ(MenuBarStatusItem::trayIcon(QStringLiteral("checklist")).name(), QString());
    EXPECT_FALSE(MenuBarStatusItem::trayIcon(QStringLiteral("checklist")).pixmap(22).isNull());

    folders.install(0, QStringLiteral("hicolor"), checklistIconName() + QStringLiteral(".svg"));
    EXPECT_EQ(MenuBarStatusItem::trayIcon(QStringLiteral("checklist")).name(), checklistIconName());
    EXPECT_EQ(MenuBarStatusItem::trayIcon(QStringLiteral("timer")).name(), QString());
}

namespace {

double relativeLuminance(QColor color)
{
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrastRatio(QColor a, QColor b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The pixels of `icon`, drawn over `panel`, that stand out from it by 3:1 or more.
int pixelsStandingOut(const QPixmap &icon, QColor panel)
{
    QImage picture(icon.size(), QImage::Format_RGB32);
    picture.fill(panel);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, icon);
    painter.end();
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += contrastRatio(picture.pixelColor(x, y), panel) >= 3.0 ? 1 : 0;
    return count;
}

} // namespace

// What panels draw, the item's pixels and the installed icons (which lxqt-panel draws as they
// are), stands out from a dark panel as from a light one: enough pixels of the glyph reach 3:1.
TEST(MenuBarStatusItemIconTest, WhatPanelsDrawStandsOutFromDarkAndLightPanels)
{
    const struct
    {
        const char *what;
        QColor color;
    } panels[] = {
        {"xfce4-panel's default, dark", QColor(0x35, 0x35, 0x35)},
        {"lxqt-panel's default theme, light", QColor(0xed, 0xec, 0xeb)},
        {"black", Qt::black},
        {"white", Qt::white},
    };
    for (const char *symbol : {"checklist", "timer"}) {
        const QPixmap drawn = MenuBarStatusItem::trayIcon(QString::fromLatin1(symbol)).pixmap(22);
        const QPixmap installed = QIcon(QStringLiteral(LUMENRAKE_TRAY_ICON_DIR "/") + QString::fromLatin1(symbol)
                                        + QStringLiteral(".svg"))
                                      .pixmap(22);
        ASSERT_FALSE(installed.isNull()) << symbol;
        for (const auto &panel : panels) {
            SCOPED_TRACE(std::string(symbol) + " on " + panel.what);
            // A 22-pixel icon's strokes cover well over 24 pixels; a faint glyph reaches none.
            EXPECT_GE(pixelsStandingOut(drawn, panel.color), 24);
            EXPECT_GE(pixelsStandingOut(installed, panel.color), 24);
        }
    }
}
