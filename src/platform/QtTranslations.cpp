#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace {

// The texts of Qt's file dialog that Debian's Japanese translation of Qt lacks: Qt 6 moved them to
// a context of their own (the file icon provider's, which names the type column's entries) that
// the translation predates, so a folder's type read "Folder" among Japanese texts. Qt's own words
// for the same things in the file dialog's context are used.
class MissingJapaneseQtTexts final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation, int n) const override
    {
        Q_UNUSED(n);
        struct Text
        {
            const char *context;
            const char *source;
            const char *disambiguation;
            const char *japanese;
        };
        static constexpr Text kTexts[] = {
            {"QAbstractFileIconProvider", "Folder", "All other platforms", "フォルダ"},
            {"QAbstractFileIconProvider", "Shortcut", "All other platforms", "ショートカット"},
            {"QAbstractFileIconProvider", "Drive", nullptr, "ドライブ"},
            {"QAbstractFileIconProvider", "Unknown", nullptr, "不明"},
        };
        const auto same = [](const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; };
        for (const Text &text : kTexts) {
            if (same(context, text.context) && same(sourceText, text.source)
                && same(disambiguation, text.disambiguation))
                return QString::fromUtf8(text.japanese);
        }
        return QString();
    }
};

} // namespace

bool installQtTranslations(QCoreApplication &app, const QLocale &locale)
{
    if (locale.language() == QLocale::Japanese)
        QCoreApplication::installTranslator(new MissingJapaneseQtTexts(&app));
    auto *translator = new QTranslator(&app);
    // qtbase holds the texts of QtCore, QtGui and QtWidgets.
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
