#include "app/shell/ui/LumenrakeApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumenrake"));
    QApplication::setApplicationVersion(QStringLiteral(LUMENRAKE_VERSION));
    LumenrakeApp lumenrake;
    return lumenrake.run();
}
