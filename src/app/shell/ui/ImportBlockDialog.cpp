#include "ImportBlockDialog.h"

#include "app/kit/ui/DesignSystem.h"
#include "app/kit/ui/Widgets.h"
#include "settings/SettingsSheetPresenter.h"
#include "transfer/TransferJob.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

ImportBlockDialog::ImportBlockDialog(std::function<TransferJob *()> job, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_job(std::move(job))
{
    setObjectName(QStringLiteral("importBlock"));
    setWindowTitle(QStringLiteral("読み込み中"));
    setWindowModality(Qt::ApplicationModal);
    setMinimumWidth(380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("データを読み込んでいます"), this);
    title->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
    auto *note = new QLabel(QStringLiteral("読み込みが終わるまで、ほかの変更はできません。"), this);
    note->setObjectName(QStringLiteral("importBlock.note"));
    note->setWordWrap(true);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("importBlock.text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_text, AppTheme::secondaryText());
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("importBlock.bar"));
    m_bar->setTextVisible(false);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_cancel->setObjectName(QStringLiteral("importBlock.cancel"));
    m_cancel->setAccessibleName(QStringLiteral("読み込みをキャンセル"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (TransferJob *running = m_job())
            running->cancel();
        refresh();
    });
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);

    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &ImportBlockDialog::refresh);
    m_refresh.start();
    refresh();
    // The box comes as the store is held, a moment before the import's job is made.
    QTimer::singleShot(0, this, &ImportBlockDialog::refresh);
}

void ImportBlockDialog::refresh()
{
    TransferJob *running = m_job();
    if (!running || running->isDone()) {
        // Written and committed: the window takes the records in.
        m_text->setText(QStringLiteral("読み込んだデータを反映しています…"));
        m_bar->setRange(0, 0);
        m_cancel->setEnabled(false);
        return;
    }
    const SettingsSheetPresenter::TransferProgress progress = SettingsSheetPresenter::progressOf(*running);
    m_text->setText(progress.text);
    m_text->setAccessibleName(progress.text);
    // Until the total is known the bar only says that something runs.
    m_bar->setRange(0, progress.total > 0 ? 1000 : 0);
    m_bar->setValue(progress.total > 0 ? int(1000 * std::min(progress.done, progress.total) / progress.total) : 0);
    m_bar->setAccessibleName(progress.accessible);
    m_cancel->setEnabled(progress.cancellable);
}
