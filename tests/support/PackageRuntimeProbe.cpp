// Loads what the window loads at run time without linking it, from only the places the package test
// names: Qt's plug-ins from one folder, icon themes from the given icon folders and fonts from what
// fontconfig is configured with (FONTCONFIG_FILE). The package test fills those places with the
// files of the package's dependencies alone, so a dependency the package forgets shows here as a
// symbol, logo or text that does not load.
//
//   package_runtime_probe <plug-in folder> <icon folder>...
//
// Prints every failure and exits 1 when there is one.
#include "app/shell/ui/Sidebar.h"
#include "kit/ui/SymbolIcons.h"
#include "platform/ApplicationId.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QStringList>

#include <cstdio>

namespace {

// Whether the image has a pixel that is not fully transparent: a symbol whose image plug-in or
// icon engine is missing comes out null or empty.
bool probeImagePaints(const QImage &image)
{
    if (image.isNull())
        return false;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) > 0)
                return true;
        }
    }
    return false;
}

// Texts of the window (labels, a button, the review) that the font must cover.
const char16_t kProbeJapaneseSample[] = u"設定今日のタスクふりかえりスキップ保存できませんでした";

// A family that covers every character of the sample, or an empty text.
QString probeJapaneseFamily()
{
    const QString sample = QString::fromUtf16(kProbeJapaneseSample);
    for (const QString &family : QFontDatabase::families(QFontDatabase::Japanese)) {
        const QFontMetrics metrics{QFont(family)};
        bool covers = true;
        for (const QChar character : sample)
            covers = covers && metrics.inFont(character);
        if (covers)
            return family;
    }
    return {};
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <plug-in folder> <icon folder>...\n", argv[0]);
        return 2;
    }
    // Set before the application exists, this replaces Qt's own plug-in folder, so the platform
    // plug-in too comes from the given folder.
    QCoreApplication::setLibraryPaths({QString::fromLocal8Bit(argv[1])});
    QApplication app(argc, argv);

    installSymbolIconTheme();
    QStringList iconFolders;
    for (int i = 2; i < argc; ++i)
        iconFolders << QString::fromLocal8Bit(argv[i]);
    QIcon::setThemeSearchPaths(iconFolders);

    QStringList failures;
    const QStringList names = symbolNames();
    for (const QString &name : names) {
        if (!probeImagePaints(symbolPixmap(name, 16, Qt::black).toImage())) {
            const QString themeIcon = symbolThemeIconName(name);
            failures << QStringLiteral("the symbol %1 (%2) does not load")
                            .arg(name, themeIcon.isEmpty() ? symbolResourcePath(name) : themeIcon);
        }
    }
    if (!probeImagePaints(appIconImage().pixmap(48, 48).toImage()))
        failures << QStringLiteral("the logo does not load");
    // The icon the package installs, as the window's desktop file name makes the desktop look it up.
    const QIcon installedIcon = QIcon::fromTheme(QString::fromLatin1(kApplicationId));
    if (!probeImagePaints(installedIcon.pixmap(40, 40).toImage()))
        failures
            << QStringLiteral("the icon %1 is not found in the icon themes").arg(QString::fromLatin1(kApplicationId));
    const QString family = probeJapaneseFamily();
    if (family.isEmpty())
        failures << QStringLiteral("no font covers the Japanese texts");

    for (const QString &failure : std::as_const(failures))
        std::fprintf(stderr, "%s\n", qPrintable(failure));
    if (!failures.isEmpty())
        return 1;
    std::printf("%lld symbols, the logo and the icon load; Japanese texts use %s\n",
                static_cast<long long>(names.size()), qPrintable(family));
    return 0;
}
