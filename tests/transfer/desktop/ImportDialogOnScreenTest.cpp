// The import's file dialog on a real X server of a laptop's size (Qt's own dialog, as where the
// desktop offers none): a backup's long name shows whole, and so do the places beside the list.

#include "platform/QtTranslations.h"
#include "support/Waits.h"
#include "transfer/BackupManager.h"
#include "transfer/ui/ImportDialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A backup the user renamed when moving it from another computer: longer than the dialog's own
// backups, and told apart from them by its end.
const QString kRenamedBackup = QStringLiteral("Lumenrake-Auto-2026-12-16T16-22-16(オフィスPCから移行).json");

// The widest the list's name column must be for the row named `name`, or -1 while it is not listed.
int widthNeededFor(const QTreeView &list, const QString &name)
{
    const QAbstractItemModel *model = list.model();
    for (int row = 0; row < model->rowCount(list.rootIndex()); ++row) {
        const QModelIndex cell = model->index(row, 0, list.rootIndex());
        if (cell.data().toString() == name)
            return list.sizeHintForIndex(cell).width();
    }
    return -1;
}

TEST(ImportDialogOnScreen, ALongBackupNameAndThePlacesShowWhole)
{
    installQtTranslations(*QCoreApplication::instance(), QLocale(QStringLiteral("ja_JP")));
    QTemporaryDir backups;
    const QDateTime first(QDate(2026, 12, 16), QTime(16, 22, 16, 236), Qt::UTC);
    QStringList names;
    for (int i = 0; i < 3; ++i)
        names << BackupManager::baseName(first.addDays(i)) + QStringLiteral(".json");
    names << kRenamedBackup;
    for (const QString &name : std::as_const(names)) {
        QFile file(QDir(backups.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{}");
    }

    QWidget window;
    window.resize(1180, 720);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kHangGuardMs));
    ImportDialogs dialogs(&window);
    bool acted = false;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        acted = true;
        auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        auto *places = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
        ASSERT_TRUE(list && places);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, kHangGuardMs));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == names.size(); }, kHangGuardMs));

        // Every name whole in its column, and every column side by side in the list.
        const auto everyNameFits = [&] {
            for (const QString &name : std::as_const(names)) {
                const int needed = widthNeededFor(*list, name);
                if (needed < 0 || list->header()->sectionSize(0) < needed)
                    return false;
            }
            const int last = list->header()->sectionViewportPosition(3) + list->header()->sectionSize(3);
            return last <= list->viewport()->width();
        };
        EXPECT_TRUE(QTest::qWaitFor(everyNameFits, kHangGuardMs))
            << "the name column is " << list->header()->sectionSize(0) << " px for "
            << widthNeededFor(*list, kRenamedBackup) << " px, in a dialog " << dialog->width() << " px wide";

        // The places whole: each entry as wide as it needs, no bar across them.
        for (int row = 0; row < places->model()->rowCount(); ++row) {
            const QModelIndex place = places->model()->index(row, 0);
            EXPECT_LE(places->sizeHintForIndex(place).width(), places->viewport()->width())
                << place.data().toString().toStdString();
        }
        EXPECT_FALSE(places->horizontalScrollBar()->isVisible());

        // Within the screen.
        const QRect screen = dialog->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(dialog->frameGeometry()))
            << dialog->frameGeometry().x() << ", " << dialog->frameGeometry().y() << " "
            << dialog->frameGeometry().width() << "×" << dialog->frameGeometry().height();
        const QString folder = qEnvironmentVariable("LUMENRAKE_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            dialog->screen()->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("import-dialog.png")));
        dialog->reject();
    });
    dialogs.chooseOpenFile(
        {QStringLiteral("Lumenrakeデータを読み込む"), QStringLiteral("JSON (*.json)"), backups.path()});
    EXPECT_TRUE(acted) << "no file dialog was open";
}

} // namespace
