// The export's real save dialog, driven while it runs modally.

#include "transfer/ui/ArchiveFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The suffix is given without its dot, and the suggested name already carries it.
const SaveFileRequest kRequest{QStringLiteral("Lumenrakeデータを書き出す"), QStringLiteral("Lumenrake-2026-12-14.json"),
                               QStringLiteral("JSON (*.json)"), QStringLiteral("json")};

// Runs the dialog and hands it, once it is open, to `act`.
std::optional<QString> runDialog(const std::function<void(QFileDialog &)> &act)
{
    QWidget window;
    ArchiveFileDialog dialog(&window);
    bool acted = false;
    // chooseSaveFile() blocks in the dialog's own event loop, so the action is queued beforehand
    // and runs inside that loop.
    QTimer::singleShot(0, [&] {
        auto *open = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!open)
            return;
        // Set before `act` runs, so that an assertion ending `act` early is not also reported as a
        // missing dialog.
        acted = true;
        act(*open);
    });
    // Returns only when the dialog closes, so `act` has to accept or reject it.
    std::optional<QString> chosen = dialog.chooseSaveFile(kRequest);
    // Without this check a dialog that was never driven could pass for a cancelled one, as both
    // may give no file.
    EXPECT_TRUE(acted) << "no file dialog was open";
    return chosen;
}

TEST(ArchiveFileDialog, AsksForAJsonFileUnderTheSuggestedName)
{
    QTemporaryDir folder;
    const std::optional<QString> chosen = runDialog([&](QFileDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), kRequest.title);
        EXPECT_EQ(dialog.accessibleName(), kRequest.title);
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog.nameFilters(), QStringList{kRequest.nameFilter});
        EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("json"));
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), QStringLiteral("保存"));
        EXPECT_EQ(dialog.labelText(QFileDialog::Reject), QStringLiteral("キャンセル"));
        auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), kRequest.suggestedName);
        // A name typed without the suffix gets it.
        dialog.setDirectory(folder.path());
        name->setText(QStringLiteral("自分の書き出し"));
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    // The typed name had no suffix; ".json" can only have come from the default suffix.
    EXPECT_EQ(chosen, folder.filePath(QStringLiteral("自分の書き出し.json")));
}

TEST(ArchiveFileDialog, CancellingChoosesNothing)
{
    // An empty optional, not an empty path, stands for cancelling.
    EXPECT_EQ(runDialog([](QFileDialog &dialog) { dialog.reject(); }), std::nullopt);
}

} // namespace
