// Edits the store, then imports an archive as the settings sheet does (in the background, the
// question answered "読み込む"), and waits to be killed. The edit is still waiting for the
// autosave when the import is asked for, as an edit made a moment before "読み込む" is.
//
// Usage: import_kill_driver <store> <settings file> <archive>
//
// Standard output: "importing" once the import holds the store, "imported" once it let it go.

#include "app/shell/AppRoot.h"
#include "kit/WindowState.h"
#include "model/ModelContext.h"
#include "transfer/ArchiveImportFlow.h"
#include "transfer/ImportScripts.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: import_kill_driver <store> <settings file> <archive>\n");
        return 2;
    }
    StoreOpenError error;
    auto context = ModelContext::open(QString::fromLocal8Bit(argv[1]), &error, StoreLoading::recent);
    if (!context) {
        std::fprintf(stderr, "%s\n", error.message().toLocal8Bit().constData());
        return 2;
    }
    context->setAutosaveDelay(24 * 3600 * 1000);
    WindowState window([](std::function<void()>, int) {});
    AppRoot root(std::move(context), std::make_unique<AppSettings>(QString::fromLocal8Bit(argv[2])), window);
    root.setScheduler([](int, std::function<void()>) {});
    auto dialogs = std::make_unique<ScriptedImportDialogs>();
    dialogs->file = QString::fromLocal8Bit(argv[3]);
    dialogs->answers = {0};
    root.archiveImport().setDialogs(std::move(dialogs));
    root.archiveImport().setInBackground(true);

    ModelContext &store = root.modelContext();
    QObject::connect(&store, &ModelContext::savesHeldChanged, &app, [&store] {
        std::fputs(store.savesHeld() ? "importing\n" : "imported\n", stdout);
        std::fflush(stdout);
    });
    store.insert(
        std::make_unique<TaskItem>(QStringLiteral("読み込み前の追加"), 30, root.day().now(), TaskSource::planned, 0));
    root.archiveImport().importData();
    return app.exec();
}
