// Under a window manager, which frames each window with a title bar and borders once it shows, the
// main window, every sheet and both archive dialogs lie whole, frame included, within the free
// area of a laptop's screen: 1366 × 768 (the private screen, 1366 × 800, less a panel's 32 px).
// The window's size was the screen's free area without the frame, so its title bar pushed its
// bottom off screen. The frames are read from the X server, as the window manager placed them.

#include "app/shell/ui/MainWindow.h"
#include "kit/WindowState.h"
#include "kit/ui/FrameOnScreen.h"
#include "support/PlacedOnTheServer.h"
#include "support/PrivateDesktop.h"
#include "support/Waits.h"
#include "support/WindowFixture.h"
#include "transfer/ui/ArchiveFileDialog.h"
#include "transfer/ui/ImportDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

QString describeFrameRect(const QRect &r)
{
    return QStringLiteral("%1×%2 at (%3, %4)").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// Waits until the window manager has framed `window` (its frame larger than it) and the whole frame
// lies within the free area.
::testing::AssertionResult framedWithinTheFreeArea(const QWidget *window, const char *name)
{
    std::optional<PlacedOnTheServer> shown;
    const bool within = QTest::qWaitFor(
        [&] {
            shown = placedOnTheServer(window);
            return shown && shown->frame.height() > shown->client.height() && kLaptopFreeArea.contains(shown->frame);
        },
        kHangGuardMs);
    if (within)
        return ::testing::AssertionSuccess();
    if (!shown)
        return ::testing::AssertionFailure() << name << ": not on the server";
    return ::testing::AssertionFailure() << name << ": the window " << describeFrameRect(shown->client).toStdString()
                                         << " in a frame " << describeFrameRect(shown->frame).toStdString()
                                         << ", the free area " << describeFrameRect(kLaptopFreeArea).toStdString();
}

class WindowFrameOnScreenTest : public WindowFixture
{
public:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(startPrivateWindowManager(kLaptopPanel)) << "openbox did not start";
        ASSERT_TRUE(QTest::qWaitFor(
            [] { return QGuiApplication::primaryScreen()->availableGeometry() == kLaptopFreeArea; }, kHangGuardMs))
            << "the free area is "
            << describeFrameRect(QGuiApplication::primaryScreen()->availableGeometry()).toStdString();
    }

    // Runs `inspect` on the file dialog that `open` shows, then cancels it.
    static void whileTheFileDialogShows(const std::function<void()> &open,
                                        const std::function<void(QFileDialog *)> &inspect)
    {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            inspect(dialog);
            dialog->reject();
        });
        open();
        EXPECT_TRUE(seen) << "no file dialog showed";
    }
};

} // namespace

TEST_F(WindowFrameOnScreenTest, TheWindowTheSheetsAndTheFileDialogsShowWholeWithTheirFrames)
{
    showWindow();
    EXPECT_TRUE(framedWithinTheFreeArea(window.get(), "the window"));
    // The window asks for more than the screen has: it takes all of the free area, frame included.
    EXPECT_EQ(placedOnTheServer(window.get())->frame, kLaptopFreeArea);

    for (const auto &[name, show] : kEverySheetOfTheWindow) {
        ((*windowState).*show)(true);
        settle();
        QDialog *sheet = window->openSheet();
        ASSERT_TRUE(sheet) << name;
        EXPECT_TRUE(framedWithinTheFreeArea(sheet, name));
        ((*windowState).*show)(false);
        // The settings stay a moment for a sheet that may follow them.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->openSheet(); }, kHangGuardMs)) << name;
    }

    // A backup whose name is longer than the screen is wide: the import dialog may grow for it as
    // far as the free area allows, its frame included.
    QTemporaryDir folder;
    QFile longNamed(QDir(folder.path()).filePath(QStringLiteral("移行").repeated(40) + QStringLiteral(".json")));
    ASSERT_TRUE(longNamed.open(QIODevice::WriteOnly));
    longNamed.close();
    ArchiveFileDialog exportDialog(window.get());
    whileTheFileDialogShows(
        [&] {
            exportDialog.chooseSaveFile({QStringLiteral("Lumenrakeデータを書き出す"), QStringLiteral("archive.json"),
                                         QStringLiteral("JSON (*.json)"), QStringLiteral("json")});
        },
        [](QFileDialog *dialog) { EXPECT_TRUE(framedWithinTheFreeArea(dialog, "the export dialog")); });
    ImportDialogs importDialogs(window.get());
    whileTheFileDialogShows(
        [&] {
            importDialogs.chooseOpenFile(
                {QStringLiteral("Lumenrakeデータを読み込む"), QStringLiteral("JSON (*.json)"), folder.path()});
        },
        [](QFileDialog *dialog) {
            auto *list = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            ASSERT_TRUE(list);
            ASSERT_TRUE(
                QTest::qWaitFor([list] { return list->model()->rowCount(list->rootIndex()) == 1; }, kHangGuardMs));
            EXPECT_TRUE(framedWithinTheFreeArea(dialog, "the import dialog"));
        });
}

// Qt reads a folder on a thread of its own and says so once, through the event loop: before the
// dialog shows where anything turned the loop meanwhile, or after. Either way the dialog widens,
// within the free area, until a backup's long name shows whole beside the other columns, and its
// frame stays within that area. The dialog is shown without a loop of its own, so that each order
// is the one asked for: the folder's signal can only come while the test waits.
TEST_F(WindowFrameOnScreenTest, AnArchiveDialogFitsALongNameWhetherItsFolderIsReadBeforeOrAfterItShows)
{
    showWindow();
    QTemporaryDir folder;
    // Wider than the list at the dialog's first size, narrower than the list can grow on this screen.
    const QString longName = QStringLiteral("Lumenrake-Auto-2026-12-16T16-22-16(") + QStringLiteral("移行").repeated(16)
        + QStringLiteral(").json");
    for (const QString &name : {longName, QStringLiteral("Lumenrake-Auto-2026-12-17T09-00-00.json")}) {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString path = QDir(folder.path()).canonicalPath();

    int firstNameColumn = 0;
    for (const bool readBeforeShowing : {true, false}) {
        SCOPED_TRACE(readBeforeShowing ? "the folder read before the dialog shows"
                                       : "the folder read after the dialog shows");
        QFileDialog dialog(window.get());
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        prepareArchiveFileDialog(dialog, QStringLiteral("Lumenrakeデータを読み込む"), QStringLiteral("JSON (*.json)"),
                                 QStringLiteral("開く"));
        auto *model = dialog.findChild<QFileSystemModel *>();
        auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_TRUE(model && list);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        const auto folderRead = [&] {
            return std::any_of(loaded.cbegin(), loaded.cend(),
                               [&](const QList<QVariant> &arguments) { return arguments.at(0).toString() == path; });
        };
        dialog.setDirectory(path);
        if (readBeforeShowing) {
            ASSERT_TRUE(QTest::qWaitFor(folderRead, kHangGuardMs)) << "the folder was not read";
        }
        dialog.show();
        if (!readBeforeShowing) {
            ASSERT_FALSE(folderRead()) << "the folder was read before the dialog showed";
            firstNameColumn = list->header()->sectionSize(0);
        }

        int needed = -1;
        const auto fitsWithinTheFreeArea = [&] {
            needed = -1;
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                const QModelIndex cell = model->index(row, 0, list->rootIndex());
                if (cell.data().toString() == longName)
                    needed = list->sizeHintForIndex(cell).width();
            }
            const QHeaderView &header = *list->header();
            const int last = header.sectionViewportPosition(3) + header.sectionSize(3);
            const std::optional<PlacedOnTheServer> shown = placedOnTheServer(&dialog);
            return needed > 0 && header.sectionSize(0) >= needed && last <= list->viewport()->width() && shown
                && shown->frame.height() > shown->client.height() && kLaptopFreeArea.contains(shown->frame);
        };
        const bool fits = QTest::qWaitFor(fitsWithinTheFreeArea, kHangGuardMs);
        const std::optional<PlacedOnTheServer> shown = placedOnTheServer(&dialog);
        EXPECT_TRUE(fits) << "the name column is " << list->header()->sectionSize(0) << " px for a name of " << needed
                          << " px, the list " << list->viewport()->width() << " px wide, the dialog's frame "
                          << (shown ? describeFrameRect(shown->frame).toStdString() : std::string("not on the server"));
        // Nothing is listed before the loop turns: the name column is as wide as the dialog's first size
        // makes it, which must cut the name for the two orders to differ at all.
        EXPECT_GT(needed, firstNameColumn) << "the dialog's first size holds the name already";
        dialog.reject();
    }
}

// A window manager that takes a window already on screen (one started, or restarted, after it, or
// one slow to take a dialog Qt has already configured) frames it where it is: the window neither
// moves nor resizes, so Qt hears of no change and keeps the frame it read before, which is none. A
// window fitted to the screen by that frame was as wide as the screen, and its borders reached past
// both edges (the import dialog, 1366 px wide on a 1366 px screen, framed at x = -1). It is fitted by
// the frame the window manager drew.
TEST(WindowFrameTakenOverTest, AWindowIsFittedByTheFrameTheWindowManagerDrew)
{
    QDialog dialog;
    dialog.resize(400, 300);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kHangGuardMs));
    ASSERT_TRUE(startPrivateWindowManager(kLaptopPanel)) << "openbox did not start";
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::primaryScreen()->availableGeometry() == kLaptopFreeArea; },
                                kHangGuardMs));
    // The frame is measured anew at each look, as the frame read is: while openbox takes the window
    // (reparenting it, placing it) one look may find its frame and its client from two moments.
    QMargins drawn;
    QMargins read;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::optional<PlacedOnTheServer> shown = placedOnTheServer(&dialog);
            if (!shown || shown->frame.height() <= shown->client.height() || !shown->frame.contains(shown->client))
                return false;
            drawn = QMargins(shown->client.left() - shown->frame.left(), shown->client.top() - shown->frame.top(),
                             shown->frame.right() - shown->client.right(),
                             shown->frame.bottom() - shown->client.bottom());
            read = FrameOnScreen::marginsOf(dialog);
            return read == drawn;
        },
        kHangGuardMs))
        << "the frame read is " << read.left() << ", " << read.top() << ", " << read.right() << ", " << read.bottom()
        << "; openbox drew " << drawn.left() << ", " << drawn.top() << ", " << drawn.right() << ", " << drawn.bottom();

    // Asked to be larger than the screen, the window takes the free area, its frame included.
    const QRect asked = FrameOnScreen::clientWithin(dialog.geometry(), QSize(4000, 4000),
                                                    FrameOnScreen::marginsOf(dialog), dialog.minimumSize(),
                                                    QGuiApplication::primaryScreen()->availableGeometry());
    dialog.setGeometry(asked);
    std::optional<PlacedOnTheServer> shown;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            shown = placedOnTheServer(&dialog);
            return shown && shown->client.size() == asked.size() && shown->frame.size() == asked.size().grownBy(drawn);
        },
        kHangGuardMs))
        << "the window was not resized to " << describeFrameRect(asked).toStdString();
    EXPECT_TRUE(kLaptopFreeArea.contains(shown->frame))
        << "the frame " << describeFrameRect(shown->frame).toStdString() << ", the free area "
        << describeFrameRect(kLaptopFreeArea).toStdString();
}
