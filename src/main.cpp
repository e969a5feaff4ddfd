#include "app/shell/ui/LumenrakeApp.h"
#include "platform/ApplicationId.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumenrake"));
    QApplication::setApplicationVersion(QStringLiteral(LUMENRAKE_VERSION));
    // Links the window to the installed desktop entry (its icon and name in the dock, the
    // Wayland app id).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    LumenrakeApp lumenrake;
    return lumenrake.run();
}
