#include "app/ui/MainWindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumenrake"));

    MainWindow window;
    window.show();
    return app.exec();
}
