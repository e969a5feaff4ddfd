// The import's real dialogs, driven while they run modally.

#include "transfer/ui/ImportDialogs.h"
#include "platform/QtTranslations.h"
#include "support/QStringPrinter.h"
#include "support/Waits.h"
#include "transfer/BackupManager.h"
#include "transfer/ui/ArchiveFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Hands the modal widget of type W, once it is open, to `act`.
template<class W>
void whenOpen(bool &acted, const std::function<void(W &)> &act)
{
    // The zero timer is queued before the caller opens its dialog, and the dialog's own event loop
    // then fires it while the opening call is still blocked. So this must be called before that
    // call. `act` is copied into the timer, but `acted` and whatever `act` captures by reference
    // must outlive the modal call.
    QTimer::singleShot(0, [&acted, act] {
        auto *open = qobject_cast<W *>(QApplication::activeModalWidget());
        // With no modal widget, or one of another type, `acted` stays false, and the caller's
        // check after the dialog call reports it.
        if (!open)
            return;
        // Set before `act` runs, so a check that returns early from `act` still counts as the
        // dialog having been open.
        acted = true;
        act(*open);
    });
}

// The closing 0 and 1 are positions in the button list. The cases below expect the default button
// to be 読み込む, answering 0, and Escape to answer 1, the position of キャンセル.
const ImportQuestion kQuestion{QStringLiteral("このバックアップを読み込みますか？"),
                               QStringLiteral("新しく追加される記録 1件、同じIDで更新される記録 0件です。"),
                               {QStringLiteral("読み込む"), QStringLiteral("キャンセル")},
                               0,
                               1};

TEST(ImportDialogs, OpensOneExistingJsonFile)
{
    QTemporaryDir folder;
    // The file has to be on disk, because a dialog in ExistingFile mode accepts no name that
    // doesn't exist. Its content doesn't matter here, so it stays empty.
    QFile file(folder.filePath(QStringLiteral("data.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QWidget window;
    ImportDialogs dialogs(&window);
    bool acted = false;
    whenOpen<QFileDialog>(acted, [&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Lumenrakeデータを読み込む"));
        EXPECT_EQ(dialog.accessibleName(), QStringLiteral("Lumenrakeデータを読み込む"));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("JSON (*.json)")});
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("開く"));
        dialog.setDirectory(folder.path());
        dialog.selectFile(file.fileName());
        // QFileDialog::accept() is protected, so it is called by name through the meta-object. The
        // folder and file are set first, since accepting takes the current selection.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    // Blocks until the function given to whenOpen has closed the dialog, so every check inside it
    // has run by the next line.
    const std::optional<QString> chosen = dialogs.chooseOpenFile(
        {QStringLiteral("Lumenrakeデータを読み込む"), QStringLiteral("JSON (*.json)"), folder.path()});
    EXPECT_TRUE(acted) << "no file dialog was open";
    EXPECT_EQ(chosen, file.fileName());

    // Cleared because the first dialog left it true, which would hide a second dialog that never
    // opened.
    acted = false;
    whenOpen<QFileDialog>(acted, [](QFileDialog &dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.chooseOpenFile(
                  {QStringLiteral("Lumenrakeデータを読み込む"), QStringLiteral("JSON (*.json)"), folder.path()}),
              std::nullopt);
    EXPECT_TRUE(acted);
}

// The dialog opens in the folder asked for (the backups') while it exists, else in the documents
// folder, where an export starts.
TEST(ImportDialogs, OpensInTheFolderAskedForWhileItExists)
{
    QTemporaryDir backups;
    QWidget window;
    ImportDialogs dialogs(&window);
    // The first folder exists and the second is a child of it that is never created, so one pass
    // covers each branch of `expected`.
    for (const QString &folder : {backups.path(), backups.filePath(QStringLiteral("gone"))}) {
        SCOPED_TRACE(folder.toStdString());
        const QString expected = QDir(folder).exists() ? folder : archiveDocumentsFolder();
        bool acted = false;
        whenOpen<QFileDialog>(acted, [&](QFileDialog &dialog) {
            // Both sides are made canonical so that a temporary or documents folder reached
            // through a symbolic link still compares equal.
            EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(expected).canonicalPath());
            dialog.reject();
        });
        dialogs.chooseOpenFile({QStringLiteral("Lumenrakeデータを読み込む"), QStringLiteral("JSON (*.json)"), folder});
        EXPECT_TRUE(acted);
    }
}

// Under a Japanese locale (LANG=ja_JP.UTF-8 gives ja_JP) Qt's own parts of the dialog (its
// buttons' tips and its columns' titles) speak Japanese too, from Debian's qt6-translations-l10n.
TEST(ImportDialogs, QtsOwnTextsAreJapaneseUnderAJapaneseLocale)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")))
        GTEST_SKIP() << "Qt's Japanese translation (qt6-translations-l10n) is not installed";
    ASSERT_TRUE(installQtTranslations(*QCoreApplication::instance(), QLocale(QStringLiteral("ja_JP"))));
    QWidget window;
    ImportDialogs dialogs(&window);
    bool acted = false;
    whenOpen<QFileDialog>(acted, [&](QFileDialog &dialog) {
        // Found by the object name Qt gives the list in its own widget dialog, so the lookup
        // depends on that dialog being shown and not a platform's native one.
        auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(list);
        QStringList columns;
        for (int i = 0; i < 4; ++i)
            columns << list->model()->headerData(i, Qt::Horizontal).toString();
        // The titles are looked up in Qt's own context. For "Type" the third argument is part of
        // the lookup key, and without it another entry or none would be found.
        EXPECT_EQ(columns,
                  (QStringList{QCoreApplication::translate("QFileSystemModel", "Name"),
                               QCoreApplication::translate("QFileSystemModel", "Size"),
                               QCoreApplication::translate("QFileSystemModel", "Type", "All other platforms"),
                               QCoreApplication::translate("QFileSystemModel", "Date Modified")}));
        // translate() returns the source text when it finds no translation, so the comparison
        // above would also pass with English on both sides. This check rules that out.
        const QStringList english{QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"),
                                  QStringLiteral("Date Modified"), QStringLiteral("Kind")};
        for (const QString &column : std::as_const(columns))
            EXPECT_FALSE(english.contains(column)) << column.toStdString();
        QStringList tips;
        for (const char *name : {"backButton", "toParentButton", "newFolderButton"}) {
            auto *button = dialog.findChild<QToolButton *>(QString::fromLatin1(name));
            ASSERT_TRUE(button) << name;
            tips << button->toolTip();
        }
        for (const QString &tip : std::as_const(tips)) {
            EXPECT_FALSE(tip.isEmpty());
            // Hiragana, katakana and the common kanji all lie above U+3000, while Latin letters
            // lie below it. One such character is enough, so a tip that mixes in Latin words still
            // passes.
            EXPECT_TRUE(std::any_of(tip.begin(), tip.end(), [](QChar c) { return c.unicode() >= 0x3000; }))
                << "not Japanese: " << tip.toStdString();
        }
        dialog.reject();
    });
    dialogs.chooseOpenFile({QStringLiteral("Lumenrakeデータを読み込む"), QStringLiteral("JSON (*.json)"), QString()});
    EXPECT_TRUE(acted);
}

// In a folder of backups the list shows what tells them apart: each backup's whole name, its size,
// its type and its date, every column as wide as its texts, and the columns side by side in the
// list unless the dialog already spans the screen. Under a Japanese locale a folder's type is
// Japanese too, though Debian's translation of Qt lacks that text.
TEST(ImportDialogs, AFolderOfBackupsShowsWholeNamesSizesTypesAndDates)
{
    // Kept as a flag and not asserted, so the width checks also run without the translation; only
    // the folder type check depends on it.
    const bool japanese = installQtTranslations(*QCoreApplication::instance(), QLocale(QStringLiteral("ja_JP")));
    QTemporaryDir backups;
    ASSERT_TRUE(QDir(backups.path()).mkdir(QStringLiteral("以前のバックアップ")));
    const QDateTime first(QDate(2026, 12, 16), QTime(16, 22, 16, 236), Qt::UTC);
    for (int i = 0; i < 3; ++i) {
        QFile file(QDir(backups.path()).filePath(BackupManager::baseName(first.addDays(i)) + QStringLiteral(".json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The sizes are 3, 50378 and 100756 bytes, so the size column has to fit texts of
        // different lengths.
        file.write(QByteArray(i == 0 ? 3 : 50378 * i, ' '));
    }
    QWidget window;
    ImportDialogs dialogs(&window);
    bool acted = false;
    whenOpen<QFileDialog>(acted, [&](QFileDialog &dialog) {
        auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(list);
        // The file system model fills in its rows from another thread, so the test waits for all
        // four: three backups and one folder.
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 4; }, kHangGuardMs));
        // Lets events queued by the rows' arrival run before any width is measured.
        QCoreApplication::processEvents();
        for (int row = 0; row < 4; ++row) {
            const QModelIndex name = list->model()->index(row, 0, list->rootIndex());
            SCOPED_TRACE(name.data().toString().toStdString());
            for (int column = 0; column < 4; ++column) {
                const QModelIndex cell = name.siblingAtColumn(column);
                EXPECT_GE(list->header()->sectionSize(column), list->sizeHintForIndex(cell).width())
                    << "column " << column << " cuts " << cell.data().toString().toStdString();
            }
            // Picks out the folder's row: the file system model says a directory has children even
            // when it is empty, as this one is, and says no for a file.
            if (japanese && list->model()->hasChildren(name)) {
                const QString type = name.siblingAtColumn(2).data().toString();
                EXPECT_EQ(type, QStringLiteral("フォルダ"));
            }
        }
        // The right edge of the date column in viewport coordinates: a column starting at 500 and
        // 140 wide ends at 640, which fits a viewport of 640 but not one of 639.
        const int last = list->header()->sectionViewportPosition(3) + list->header()->sectionSize(3);
        const QRect screen = dialog.screen()->availableGeometry();
        // Where the columns cannot all fit, the dialog takes the screen's width, its frame included.
        EXPECT_TRUE(last <= list->viewport()->width() || dialog.frameGeometry().width() >= screen.width())
            << "the date ends at " << last << " in a list " << list->viewport()->width() << " wide, in a dialog "
            << dialog.frameGeometry().width() << " wide with its frame on a screen " << screen.width() << " wide";
        dialog.reject();
    });
    dialogs.chooseOpenFile(
        {QStringLiteral("Lumenrakeデータを読み込む"), QStringLiteral("JSON (*.json)"), backups.path()});
    EXPECT_TRUE(acted);
}

TEST(ImportDialogs, AsksApplicationModallyWithTheButtonsInOrder)
{
    QWidget window;
    ImportDialogs dialogs(&window);
    struct Case
    {
        // `answer` must close the box, or ask() would not return; `expected` is the button
        // position that ask() should then give.
        std::string name;
        std::function<void(QMessageBox &)> answer;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"the default button", [](QMessageBox &box) { box.defaultButton()->click(); }, 0},
        {"the second button",
         [](QMessageBox &box) {
             // Found by its text, because the order of buttons() need not be the order in which
             // they were given.
             for (QAbstractButton *button : box.buttons()) {
                 if (button->text() == QStringLiteral("キャンセル"))
                     button->click();
             }
         },
         1},
        {"Escape",
         [](QMessageBox &box) {
             // Sent straight to the box, so the case doesn't depend on the window having keyboard
             // focus. Delivery is synchronous, so an event on the stack is enough.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&box, &escape);
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool acted = false;
        whenOpen<QMessageBox>(acted, [&](QMessageBox &box) {
            EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(box.text(), kQuestion.text);
            EXPECT_EQ(box.informativeText(), kQuestion.informativeText);
            QStringList labels;
            for (QAbstractButton *button : box.buttons()) {
                labels << button->text();
                EXPECT_EQ(button->accessibleName(), button->text());
            }
            // Laid out in the order given.
            std::sort(labels.begin(), labels.end(), [&](const QString &a, const QString &b) {
                // The buttons sit in a container inside the box, so their positions are mapped to
                // the box before comparing. Sorting by x gives the order seen from left to right:
                // 読み込む at 100 and キャンセル at 200 match the question's list.
                auto x = [&](const QString &l) {
                    for (QAbstractButton *button : box.buttons()) {
                        if (button->text() == l)
                            return button->mapTo(&box, QPoint()).x();
                    }
                    // Not reached in practice, as each label was read from one of these same
                    // buttons.
                    return 0;
                };
                return x(a) < x(b);
            });
            EXPECT_EQ(labels, kQuestion.buttons);
            EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("読み込む"));
            // Comes last because it closes the box, so everything about the open box has to be
            // checked before it.
            c.answer(box);
        });
        EXPECT_EQ(dialogs.ask(kQuestion), c.expected);
        EXPECT_TRUE(acted) << "no question was open";
    }
}

} // namespace
