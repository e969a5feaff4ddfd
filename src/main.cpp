#include "app/shell/ui/LumenrakeApp.h"
#include "platform/ApplicationId.h"
#include "platform/QtTranslations.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // The name places the store; reading the store then overlaps the application object's start.
    QApplication::setApplicationName(QStringLiteral("Lumenrake"));
    LumenrakeApp::HeadStart start = LumenrakeApp::headStart();
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(LUMENRAKE_VERSION));
    // Qt's own dialogs (the file dialogs of export and import) in the desktop's language.
    installQtTranslations(app);
    // Links the window to the installed desktop entry (its icon and name in the dock, the
    // Wayland app id).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    LumenrakeApp lumenrake(std::move(start));
    return lumenrake.run();
}
