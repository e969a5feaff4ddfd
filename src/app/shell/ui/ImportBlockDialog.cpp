#include "ImportBlockDialog.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/TextAndColor.h"
#include "settings/SettingsSheetPresenter.h"
#include "transfer/TransferJob.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The box's first Tab stop, where its focus starts: a bar that takes the focus and shows it.
class ImportProgressBar : public QProgressBar
{
public:
    explicit ImportProgressBar(QWidget *parent)
        : QProgressBar(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        // Room for the focus mark around the bar.
        setMinimumHeight(18);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QProgressBar::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        paintFocusRing(painter, rect(), 4);
    }
};

} // namespace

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
    m_bar = new ImportProgressBar(this);
    m_bar->setObjectName(QStringLiteral("importBlock.bar"));
    m_bar->setTextVisible(false);
    m_bar->setAccessibleName(QStringLiteral("読み込みの進行状況"));
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_cancel->setObjectName(QStringLiteral("importBlock.cancel"));
    m_cancel->setAccessibleName(QStringLiteral("読み込みをキャンセル"));
    // Never the default button, nor where the focus starts: Return and Space do not reach it
    // unless the user moved there.
    m_cancel->setAutoDefault(false);
    m_cancel->setDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &ImportBlockDialog::cancel);
    setTabOrder(m_bar, m_cancel);
    m_bar->setFocus(Qt::OtherFocusReason);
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

void ImportBlockDialog::reject()
{
    cancel();
}

void ImportBlockDialog::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void ImportBlockDialog::cancel()
{
    if (TransferJob *running = m_job(); running && running->canCancel())
        running->cancel();
    refresh();
}

void ImportBlockDialog::refresh()
{
    TransferJob *running = m_job();
    if (!running || running->isDone()) {
        // Written and committed: the window takes the records in.
        const QString taking = QStringLiteral("読み込んだデータを反映しています…");
        if (m_text->text() != taking)
            m_text->setText(taking);
        setAccessibleNameIfChanged(m_text, taking);
        if (m_bar->accessibleDescription() != taking)
            m_bar->setAccessibleDescription(taking);
        if (m_bar->maximum() != 0)
            m_bar->setRange(0, 0);
        m_cancel->setEnabled(false);
        m_pace.reset();
        return;
    }
    const SettingsSheetPresenter::TransferProgress progress = SettingsSheetPresenter::progressOf(*running);
    m_cancel->setEnabled(progress.cancellable);
    // A few readings a second, each told to a screen reader as the line's text, the bar's value and
    // its description.
    if (!m_pace.isDue(progress.total > 0 ? 1 : 0))
        return;
    // Only what changed is set: each call would tell a screen reader again.
    if (m_text->text() != progress.text)
        m_text->setText(progress.text);
    setAccessibleNameIfChanged(m_text, progress.text);
    // Until the total is known the bar only says that something runs.
    const int maximum = progress.total > 0 ? 1000 : 0;
    if (m_bar->maximum() != maximum)
        m_bar->setRange(0, maximum);
    m_bar->setValue(progress.total > 0 ? int(1000 * std::min(progress.done, progress.total) / progress.total) : 0);
    setAccessibleNameIfChanged(m_bar, progress.accessible);
    if (m_bar->accessibleDescription() != progress.text)
        m_bar->setAccessibleDescription(progress.text);
}
