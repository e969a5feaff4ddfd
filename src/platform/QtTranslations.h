#pragma once

#include <QLocale>

class QCoreApplication;

// Installs Qt's own translations (the texts of its file dialogs, message boxes and context
// menus: Debian's qt6-translations-l10n) for `locale` into `app`, as every Qt application on the
// desktop does; the translator lives as long as `app`. Tells whether a translation was found.
// Under Japanese it also supplies the few texts of the file dialog that Debian's translation
// lacks. English, and a language Qt has no translation for, load nothing.
bool installQtTranslations(QCoreApplication &app, const QLocale &locale = QLocale::system());
