#include "ArchiveFileDialog.h"

#include "kit/ui/FrameOnScreen.h"
#include "transfer/BackupManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QMimeDatabase>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <initializer_list>

namespace {

// Qt's own dialog opens at a size of its own (841 × 421 here) and sizes its detail view's columns
// for short Latin texts ("128.88 GB", "mp3Folder"): a backup's name was cut in its middle, where
// the backups differ, the Japanese sizes and types were cut too, and so was コンピュータ in the
// places beside the list. As it shows, the dialog takes a size from its screen, the places column
// the width of its longest entry, the size, type and date columns the width of the longest texts a
// folder of backups shows, and the name column the width of the longest name or the list's spare
// width, whichever is more (again as the dialog is resized). Once the folder's files are read,
// before the dialog shows or after, the dialog grows, within the screen, by what its list lacks
// for the longest name. The desktop's own dialog has no such view and is left alone.
class BackupColumnsFit final : public QObject
{
public:
    // The size the dialog asks of a large screen, and what it leaves of a small one on each side.
    static constexpr QSize kPreferredSize{1040, 640};
    static constexpr int kScreenMargin = 24;

    explicit BackupColumnsFit(QFileDialog &dialog)
        : QObject(&dialog)
        , m_dialog(dialog)
    {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_dialog && event->type() == QEvent::Show) {
            m_dialog.removeEventFilter(this);
            fit();
            // Until the window shows, its frame is an estimate: measured again with the real one.
            if (QWindow *handle = m_dialog.windowHandle(); handle && !handle->isExposed())
                handle->installEventFilter(this);
        } else if (event->type() == QEvent::Expose && watched == m_dialog.windowHandle()
                   && m_dialog.windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            growForNamesListed();
        } else if (event->type() == QEvent::Resize) {
            // The list's width changed (the dialog was resized): the names take the spare width.
            if (QTreeView *list = this->list(); list && watched == list->viewport())
                fitNameColumn(*list);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTreeView *list() const
    {
        auto *list = m_dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        return list && list->header()->count() >= 4 ? list : nullptr;
    }

    // Resizes the dialog to `size` within its screen's free area less `margin` on each side, its
    // frame included, and keeps it centred where it was as far as that area allows.
    void resizeWithin(QSize size, int margin)
    {
        const QScreen *screen = m_dialog.screen();
        if (!screen) {
            m_dialog.resize(size.expandedTo(m_dialog.minimumSize()));
            return;
        }
        const QRect room = screen->availableGeometry().marginsRemoved(QMargins(margin, margin, margin, margin));
        const QMargins frame = FrameOnScreen::marginsOf(m_dialog);
        QRect client(QPoint(), size.boundedTo(room.marginsRemoved(frame).size()).expandedTo(m_dialog.minimumSize()));
        if (client.size() == m_dialog.size())
            return;
        client.moveCenter(m_dialog.geometry().center());
        m_dialog.setGeometry(FrameOnScreen::clientWithin(client, client.size(), frame, m_dialog.minimumSize(), room));
    }

    void fit()
    {
        QTreeView *list = this->list();
        if (!list)
            return;
        // The preferred size leaves a margin of the screen free; what the names lack may take it.
        resizeWithin(m_dialog.size().expandedTo(kPreferredSize), kScreenMargin);
        fitPlaces();
        fitColumns(*list);
        list->viewport()->installEventFilter(this);
        // The names are read on a thread of Qt's and the model says once that a folder is read,
        // through the event loop: measured again whenever it says so, and measured now, since a
        // folder read before the dialog showed said so before anything listened.
        if (auto *model = m_dialog.findChild<QFileSystemModel *>())
            connect(model, &QFileSystemModel::directoryLoaded, this, &BackupColumnsFit::growForNamesListed);
        growForNamesListed();
    }

    void growForNamesListed()
    {
        if (QTreeView *list = this->list()) {
            // QTreeView hides its own override; it is the view's public measure all the same.
            growFor(*list, static_cast<const QAbstractItemView *>(list)->sizeHintForColumn(0));
        }
    }

    // The places beside the list as wide as their widest entry.
    void fitPlaces()
    {
        auto *places = m_dialog.findChild<QListView *>(QStringLiteral("sidebar"));
        auto *splitter = m_dialog.findChild<QSplitter *>(QStringLiteral("splitter"));
        if (!places || !splitter || splitter->indexOf(places) != 0 || splitter->count() != 2)
            return;
        const int needed = places->sizeHintForColumn(0) + 2 * places->frameWidth()
            + places->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, places);
        const int total = splitter->width() - splitter->handleWidth();
        if (places->width() < needed && total > needed)
            splitter->setSizes({needed, total - needed});
    }

    void fitColumns(QTreeView &list)
    {
        const QFontMetrics metrics(list.font());
        const QLocale locale = QLocale::system();
        const auto widest = [&metrics](std::initializer_list<QString> texts) {
            int width = 0;
            for (const QString &text : texts)
                width = std::max(width, metrics.horizontalAdvance(text));
            return width;
        };
        // A cell's margins on both sides.
        const int padding = 2 * metrics.horizontalAdvance(QLatin1Char('M'));
        const QDateTime longDate(QDate(2026, 12, 28), QTime(23, 59));
        const int widths[3] = {
            padding
                + widest({locale.formattedDataSize(1023), locale.formattedDataSize(1023 * 1024 + 1000),
                          locale.formattedDataSize(qint64(1023) * 1024 * 1024 + 1000 * 1024)}),
            padding
                + widest({QMimeDatabase().mimeTypeForName(QStringLiteral("application/json")).comment(),
                          QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms")}),
            padding + widest({locale.toString(longDate, QLocale::ShortFormat)}),
        };
        QHeaderView *header = list.header();
        header->setStretchLastSection(false);
        for (int column = 1; column < 4; ++column)
            header->resizeSection(column, widths[column - 1]);
        // The dialog's own automatic backups, before their folder has been read.
        const int icon = list.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &list);
        growFor(list, icon + padding + widest({BackupManager::baseName(longDate) + QStringLiteral("-99.json")}));
    }

    int otherColumnsWidth(const QTreeView &list) const
    {
        const QHeaderView *header = list.header();
        int others = 0;
        for (int column = 1; column < header->count(); ++column)
            others += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
        return others;
    }

    // The name column as wide as the longest name, and as the list's spare width: where the screen
    // leaves too little room, the list scrolls sideways rather than cut a name.
    void fitNameColumn(QTreeView &list)
    {
        const int spare = list.viewport()->width() - otherColumnsWidth(list);
        list.header()->resizeSection(0, std::max(m_nameWidth, spare));
    }

    // Grows the dialog, within the screen, until the name column holds a name `nameWidth` wide.
    void growFor(QTreeView &list, int nameWidth)
    {
        m_nameWidth = std::max(m_nameWidth, nameWidth);
        const int missing = m_nameWidth + otherColumnsWidth(list) - list.viewport()->width();
        if (missing > 0)
            resizeWithin(m_dialog.size() + QSize(missing, 0), 0);
        fitNameColumn(list);
    }

    int m_nameWidth = 0;
    QFileDialog &m_dialog;
};

} // namespace

void prepareArchiveFileDialog(QFileDialog &dialog, const QString &title, const QString &nameFilter,
                              const QString &acceptLabel)
{
    dialog.setWindowTitle(title);
    dialog.setAccessibleName(title);
    dialog.setNameFilter(nameFilter);
    // Qt's own dialog speaks English unless told otherwise; the desktop's dialog has its own words.
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    new BackupColumnsFit(dialog);
}

QString archiveDocumentsFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder;
}

ArchiveFileDialog::ArchiveFileDialog(QWidget *parent)
    : m_parent(parent)
{
}

std::optional<QString> ArchiveFileDialog::chooseSaveFile(const SaveFileRequest &request)
{
    QFileDialog dialog(m_parent.data());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    prepareArchiveFileDialog(dialog, request.title, request.nameFilter, QStringLiteral("保存"));
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setDirectory(archiveDocumentsFolder());
    dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}
