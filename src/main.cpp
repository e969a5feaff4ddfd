#include "app/shell/ui/LumenrakeApp.h"
#include "platform/ApplicationId.h"
#include "platform/QtTranslations.h"

#include <QApplication>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // glibc gives each thread that allocates at once an arena of its own and keeps its pages once
    // the thread is gone. The calendar, read every minute, is read on one thread kept for it
    // (SerialWorker), which reuses its arena; two arenas bound what the other threads here (an
    // export or import, the store's preload) may leave behind, which seldom allocate at once.
    // Set before the first thread starts.
    mallopt(M_ARENA_MAX, 2);
#endif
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
