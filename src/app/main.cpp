#include "app/ui/MainWindow.h"
#include "model/ModelContext.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumenrake"));

    // A store that cannot be used is never recreated or overwritten: say so and quit.
    StoreOpenError error;
    auto context = ModelContext::open(ModelContext::defaultStorePath(), &error);
    if (!context) {
        QMessageBox::critical(nullptr, QStringLiteral("Lumenrake"), error.message());
        return 1;
    }

    MainWindow window;
    window.show();
    return app.exec();
}
