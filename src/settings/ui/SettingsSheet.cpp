#include "SettingsSheet.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "integration/CalendarManager.h"
#include "integration/NotificationManager.h"
#include "kit/NowSignal.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SheetParts.h"
#include "kit/ui/SoftPanel.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TimeField.h"
#include "model/UserCalendar.h"
#include "platform/CrashReporter.h"
#include "settings/ui/CalendarSettingsCard.h"
#include "settings/ui/CrashReportPolicySection.h"
#include "settings/ui/SentryFeedbackView.h"
#include "settings/ui/SettingsCards.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using SettingsCards::addItem;
using SettingsCards::caption;

namespace {

const QString kTimeFormat = QStringLiteral("H:mm");

QTimeEdit *timeEdit(const QString &label, const QString &name, QWidget *parent)
{
    // A field whose each step of the arrow keys a screen reader speaks.
    auto *edit = new TimeField(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(kTimeFormat);
    edit->setAccessibleName(label);
    edit->setKeyboardTracking(false);
    return edit;
}

QHBoxLayout *labelled(const QString &label, QWidget *control, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *text = new QLabel(label, parent);
    text->setTextFormat(Qt::PlainText);
    text->setBuddy(control);
    row->addWidget(text);
    row->addWidget(control);
    row->addStretch();
    return row;
}

void showTime(QTimeEdit *edit, const QDateTime &time)
{
    // Showing a value never writes: the change signal is held back.
    const QSignalBlocker blocker(edit);
    edit->setTime(UserCalendar::current().toLocal(time).time());
}

} // namespace

SettingsSheet::SettingsSheet(SettingsOperations operations, NowSignal &now, NotificationManager *notifications,
                             QWidget *parent, std::optional<SettingsDataActions> data)
    : QDialog(parent)
    , m_presenter(operations, notifications,
                  data ? std::move(*data)
                       : SettingsDataActions::of(operations.archiveExport, operations.archiveImport, operations.backup))
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("設定"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sizeOver(parent));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    setPalette(palette);
    setAutoFillBackground(true);

    auto *outer = flushColumn(this);
    // The header stays above the scrolled cards, so that "閉じる" is in view however far they
    // scroll.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("settings.header"));
    QHBoxLayout *headerRow = sheetHeader(this, header, QStringLiteral("設定"), QStringLiteral("sheet.close"));
    headerRow->setContentsMargins(24, 24, 24, 12);
    header->setLayout(headerRow);
    outer->addWidget(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settings.scroll"));
    m_scroll->setFocusPolicy(Qt::NoFocus); // its controls take the focus themselves
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(palette);
    outer->addWidget(m_scroll);

    auto *content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("settings.column"));
    content->setAutoFillBackground(true);
    content->setPalette(palette);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(22);

    // Day hours.
    buildDayHours(content);

    // Floating panel.
    SoftPanel *panelCard = SettingsCards::card(QString(), 10, content);
    panelCard->setObjectName(QStringLiteral("settings.panel"));
    m_panel = new QComboBox(panelCard);
    m_panel->setObjectName(QStringLiteral("settings.panelMode"));
    // Named by its label, with the chosen mode readable as its text.
    nameValueWidget(m_panel, QStringLiteral("ミニ実行パネル"));
    for (const PanelModeChoice &choice : SettingsSheetPresenter::panelModeChoices())
        m_panel->addItem(choice.title, int(choice.mode));
    connect(m_panel, &QComboBox::activated, this, [this](int index) {
        m_presenter.choosePanelMode(CompactPanelDisplayMode(m_panel->itemData(index).toInt()));
        refresh();
    });
    addItem(panelCard, labelled(QStringLiteral("ミニ実行パネル"), m_panel, panelCard));
    addItem(panelCard,
            caption(QStringLiteral("実行中に別のアプリへ移ると、操作だけをまとめた小さなパネルを表示します。"
                                   "位置は移動後も記憶されます。"),
                    panelCard));
    column->addWidget(panelCard);

    // Calendar.
    m_calendar = new CalendarSettingsCard(m_presenter, content);
    column->addWidget(m_calendar);

    // Feedback: the form opens over the sheet, new and empty each time.
    SoftPanel *feedbackCard = SettingsCards::card(QStringLiteral("フィードバック"), 12, content);
    feedbackCard->setObjectName(QStringLiteral("settings.feedback"));
    QPushButton *sendFeedback = SettingsCards::button(QStringLiteral("フィードバックを送る"),
                                                      QStringLiteral("paperplane"), feedbackCard);
    sendFeedback->setObjectName(QStringLiteral("settings.sendFeedback"));
    connect(sendFeedback, &QPushButton::clicked, this, [this] {
        if (m_feedback)
            return;
        auto *form = new SentryFeedbackView(CrashReporter::active(), this);
        form->setAttribute(Qt::WA_DeleteOnClose);
        m_feedback = form;
        form->open();
    });
    addItem(feedbackCard, sendFeedback);
    addItem(feedbackCard, caption(QStringLiteral("バグや要望を開発チームへ送れます。"), feedbackCard));
    column->addWidget(feedbackCard);

    // The crash-report disclosure, as wide as the column.
    column->addWidget(new CrashReportPolicySection(content));

    // Onboarding replay: the onboarding flow closes this sheet and shows onboarding a moment later.
    SoftPanel *onboardingCard = SettingsCards::card(QStringLiteral("初回体験"), 10, content);
    onboardingCard->setObjectName(QStringLiteral("settings.onboarding"));
    addItem(onboardingCard,
            caption(QStringLiteral("Lumenrakeの考え方と、最初の一日の始め方をもう一度確認できます。"
                                   "データは作成・変更されません。"),
                    onboardingCard));
    QPushButton *replay = SettingsCards::button(QStringLiteral("オンボーディングをもう一度見る"),
                                                QStringLiteral("sparkles"), onboardingCard);
    replay->setObjectName(QStringLiteral("settings.replayOnboarding"));
    connect(replay, &QPushButton::clicked, this, [this] { m_presenter.showOnboarding(); });
    addItem(onboardingCard, replay);
    column->addWidget(onboardingCard);

    // Notifications: the box shows the manager's state only.
    SoftPanel *notifyCard = SettingsCards::card(QString(), 10, content);
    notifyCard->setObjectName(QStringLiteral("settings.notifications"));
    m_notify = new QCheckBox(QStringLiteral("タスクと終了目標を通知"), notifyCard);
    m_notify->setObjectName(QStringLiteral("settings.notify"));
    m_notify->setAccessibleName(m_notify->text());
    m_notify->setEnabled(m_presenter.notificationsAvailable());
    // `toggled`, not `clicked`: an assistive technology's toggle action flips the box without a click.
    connect(m_notify, &QCheckBox::toggled, this, [this](bool on) {
        m_presenter.setNotificationsEnabled(on);
        refresh();
    });
    addItem(notifyCard, m_notify);
    addItem(notifyCard,
            caption(QStringLiteral("有効にした時だけOSの通知許可を確認します。"
                                   "タスクの見積終了時刻と、一日の終了目標を通知します。"),
                    notifyCard));
    m_notifyStatus = caption(QString(), notifyCard);
    m_notifyStatus->setObjectName(QStringLiteral("settings.notifyStatus"));
    makeMessageLine(m_notifyStatus);
    addItem(notifyCard, m_notifyStatus);
    column->addWidget(notifyCard);

    // Data.
    SoftPanel *dataCard = SettingsCards::card(QStringLiteral("データ共有"), 12, content);
    dataCard->setObjectName(QStringLiteral("settings.data"));
    addItem(
        dataCard,
        caption(QStringLiteral("全タスク、バックログ、実行ログ、日次プラン、レビュー、ルーチン、プロジェクト、タグを"
                               "1つのJSONファイルで別のコンピュータへ移せます。"
                               "読み込み時は既存データを残し、同じIDの項目を更新します。"),
                dataCard));
    auto *buttons = new QHBoxLayout;
    const struct
    {
        const char *name;
        QString title;
        QString symbol;
        void (SettingsSheetPresenter::*action)();
    } actions[] = {
        {"settings.export", QStringLiteral("JSONを書き出す"), QStringLiteral("square.and.arrow.up"),
         &SettingsSheetPresenter::exportData},
        {"settings.import", QStringLiteral("JSONを読み込む"), QStringLiteral("square.and.arrow.down"),
         &SettingsSheetPresenter::importData},
        {"settings.backup", QStringLiteral("今すぐバックアップ"), QStringLiteral("externaldrive.badge.timemachine"),
         &SettingsSheetPresenter::createBackup},
    };
    for (const auto &a : actions) {
        QPushButton *b = SettingsCards::button(a.title, a.symbol, dataCard);
        b->setObjectName(QString::fromLatin1(a.name));
        connect(b, &QPushButton::clicked, this, [this, action = a.action] {
            (m_presenter.*action)();
            refreshDataSection();
        });
        buttons->addWidget(b);
        m_dataButtons.push_back(b);
    }
    addItem(dataCard, buttons);
    // A transfer on a worker thread: what it does and how many records are done, and for an import
    // the way out before it commits.
    m_progressRow = new QWidget(dataCard);
    m_progressRow->setObjectName(QStringLiteral("settings.transferProgress"));
    auto *progressLine = flushRow(m_progressRow, 8);
    m_progressText = new QLabel(m_progressRow);
    m_progressText->setObjectName(QStringLiteral("settings.transferProgress.text"));
    m_progressText->setTextFormat(Qt::PlainText);
    m_progressText->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_progressText, AppTheme::secondaryText());
    m_progress = new QProgressBar(m_progressRow);
    m_progress->setObjectName(QStringLiteral("settings.transferProgress.bar"));
    m_progress->setTextVisible(false);
    m_progressCancel = SettingsCards::button(QStringLiteral("キャンセル"), QStringLiteral("xmark"), m_progressRow);
    m_progressCancel->setObjectName(QStringLiteral("settings.transferProgress.cancel"));
    connect(m_progressCancel, &QPushButton::clicked, this, [this] {
        m_presenter.cancelTransfer();
        refreshDataSection();
    });
    progressLine->addWidget(m_progressText);
    progressLine->addWidget(m_progress, 1);
    progressLine->addWidget(m_progressCancel);
    addItem(dataCard, m_progressRow);
    m_presenter.setTransferChanged([this] { refreshDataSection(); });
    m_latestRow = new QWidget(dataCard);
    m_latestRow->setObjectName(QStringLiteral("settings.latestBackup"));
    auto *latest = flushRow(m_latestRow, 4);
    auto *shield = new QLabel(m_latestRow);
    setSymbol(shield, QStringLiteral("checkmark.shield"), AppFonts::pixelSize(TextStyle::caption) + 2,
              AppTheme::secondaryText());
    m_latest = new QLabel(m_latestRow);
    m_latest->setObjectName(QStringLiteral("settings.latestBackup.text"));
    m_latest->setTextFormat(Qt::PlainText);
    m_latest->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_latest, AppTheme::secondaryText());
    latest->addWidget(shield);
    latest->addWidget(m_latest);
    addItem(dataCard, m_latestRow);
    m_transfer = caption(QString(), dataCard);
    m_transfer->setObjectName(QStringLiteral("settings.transferMessage"));
    // The outcome of an export, an import or a backup, failures included, is spoken.
    makeMessageLine(m_transfer);
    m_transfer->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    addItem(dataCard, m_transfer);
    column->addWidget(dataCard);

    column->addStretch();
    m_scroll->setWidget(content);

    // The tick only moves the day the pickers read; the rest waits for a change.
    connect(&now, &NowSignal::nowChanged, this, &SettingsSheet::refreshDayHours);
    // Redraw from what changed elsewhere; the latest-backup line is read only at opening and after
    // each data action.
    // Each redraw reads every task for the hidden calendar tasks, and an import or a calendar pass
    // sends many notifications in one go: one redraw per turn of the event loop covers them all.
    connect(&operations.day.context, &ModelContext::changed, this, &SettingsSheet::scheduleRefresh);
    connect(&operations.day.settings, &AppSettings::changed, this, &SettingsSheet::scheduleRefresh);
    CalendarManager &calendar = operations.calendarManager;
    for (auto signal : {&CalendarManager::permissionStateChanged, &CalendarManager::availableCalendarsChanged,
                        &CalendarManager::isRequestingAccessChanged})
        connect(&calendar, signal, m_calendar, &CalendarSettingsCard::scheduleRefresh);
    if (notifications)
        connect(notifications, &NotificationManager::changed, this, &SettingsSheet::scheduleRefresh);

    refresh();
    refreshDataSection();
}

SettingsSheet::~SettingsSheet()
{
    // A time field that has the focus says its editing finished as it is destroyed, which comes
    // after this part of the sheet is gone: it must reach nothing of it.
    for (QTimeEdit *field : {m_start, m_end}) {
        if (field)
            field->disconnect(this);
    }
}

QSize SettingsSheet::sizeOver(const QWidget *parent)
{
    const QSize preferred(kWidth, kHeight);
    if (!parent)
        return preferred;
    return preferred.boundedTo(parent->window()->size() - QSize(kWindowMargin, kWindowMargin));
}

SentryFeedbackView *SettingsSheet::feedbackForm() const
{
    return m_feedback.data();
}

void SettingsSheet::buildDayHours(QWidget *column)
{
    SoftPanel *card = SettingsCards::card(QStringLiteral("一日の時間"), 14, column);
    card->setObjectName(QStringLiteral("settings.dayHours"));
    m_start = timeEdit(QStringLiteral("開始時間"), QStringLiteral("settings.startTime"), card);
    m_end = timeEdit(QStringLiteral("終了時間"), QStringLiteral("settings.endTime"), card);
    addItem(card, labelled(QStringLiteral("開始時間"), m_start, card));
    addItem(card, labelled(QStringLiteral("終了時間"), m_end, card));
    // A picked time is written at once; the picker then shows today's plan again (which differs
    // when the day is closed or the end had to move), once the user has left the field.
    connect(m_start, &QTimeEdit::timeChanged, this, [this](QTime time) {
        m_presenter.chooseStartTime(time);
        if (!m_start->hasFocus())
            refresh();
    });
    connect(m_end, &QTimeEdit::timeChanged, this, [this](QTime time) {
        m_presenter.chooseEndTime(time);
        if (!m_end->hasFocus())
            refresh();
    });
    connect(m_start, &QTimeEdit::editingFinished, this, &SettingsSheet::refresh);
    connect(m_end, &QTimeEdit::editingFinished, this, &SettingsSheet::refresh);
    qobject_cast<QVBoxLayout *>(column->layout())->addWidget(card);
}

QLabel *SettingsSheet::notificationStatusLabel() const
{
    return m_notifyStatus;
}

QLabel *SettingsSheet::transferMessageLabel() const
{
    return m_transfer;
}

QLabel *SettingsSheet::latestBackupLabel() const
{
    return m_latest;
}

void SettingsSheet::refreshDayHours()
{
    // A field the user is editing keeps what is typed until the edit ends.
    if (!m_start->hasFocus())
        showTime(m_start, m_presenter.startTime());
    if (!m_end->hasFocus())
        showTime(m_end, m_presenter.endTime());
}

void SettingsSheet::scheduleRefresh()
{
    m_refreshTurn.schedule();
}

void SettingsSheet::refresh()
{
    m_refreshTurn.done();
    refreshDayHours();
    {
        const QSignalBlocker blocker(m_panel);
        m_panel->setCurrentIndex(m_presenter.panelMode() == CompactPanelDisplayMode::off ? 0 : 1);
    }
    m_calendar->refresh();
    {
        const QSignalBlocker blocker(m_notify);
        m_notify->setChecked(m_presenter.notificationsEnabled());
    }
    const std::optional<QString> status = m_presenter.notificationStatus();
    showMessage(m_notifyStatus, status);
}

void SettingsSheet::refreshDataSection()
{
    const std::optional<QString> &latest = m_presenter.latestBackup();
    m_latest->setText(latest.value_or(QString()));
    m_latestRow->setVisible(latest.has_value());
    const std::optional<QString> &message = m_presenter.transferMessage();
    showMessage(m_transfer, message);

    const std::optional<SettingsSheetPresenter::TransferProgress> progress = m_presenter.transferProgress();
    // Qt hands the focus of a widget that is disabled or hidden to the next one in the chain: from a
    // data action to the cancel button, then on to the sheet's "閉じる", where a second Space would
    // close the sheet. While a transfer runs the focus waits on its progress bar instead (not on the
    // cancel button, where that second Space would cancel it; the screen reader reads the bar's
    // progress), and goes back to the action once the actions are enabled again.
    const bool enabled = m_presenter.dataActionsEnabled();
    QWidget *focused = focusWidget();
    auto *focusedAction = qobject_cast<QPushButton *>(focused);
    if (std::find(m_dataButtons.begin(), m_dataButtons.end(), focusedAction) == m_dataButtons.end())
        focusedAction = nullptr;
    const bool parked = focused && m_progressRow->isAncestorOf(focused);
    if (enabled) {
        for (QPushButton *button : m_dataButtons)
            button->setEnabled(true);
        if (m_focusReturn && (parked || !focused))
            m_focusReturn->setFocus(Qt::OtherFocusReason);
        m_focusReturn = nullptr;
    }
    // The progress line goes out of view on its own before its row does, so that a screen reader
    // hears that it went, and does not keep reading "書き出し中…" after the outcome has come.
    m_progressText->setVisible(progress.has_value());
    m_progressRow->setVisible(progress.has_value());
    if (progress) {
        if (focused == m_progressCancel && !progress->cancellable)
            m_progress->setFocus(Qt::OtherFocusReason);
        m_progressCancel->setVisible(progress->cancellable);
        if (focusedAction && !enabled) {
            m_focusReturn = focusedAction;
            m_progress->setFocus(Qt::OtherFocusReason);
        }
    }
    if (!enabled) {
        for (QPushButton *button : m_dataButtons)
            button->setEnabled(false);
    }
    if (!progress) {
        m_progressPace.reset();
        return;
    }
    setAccessibleNameIfChanged(m_progressCancel, progress->cancelAccessible);
    // A few readings a second, each told to a screen reader as the line's text, the bar's value and
    // its description.
    if (!m_progressPace.isDue(progress->total > 0 ? 1 : 0))
        return;
    if (m_progressText->text() != progress->text)
        m_progressText->setText(progress->text);
    setAccessibleNameIfChanged(m_progressText, progress->text);
    // Until the total is known the bar only says that something runs.
    m_progress->setRange(0, progress->total > 0 ? 1000 : 0);
    m_progress->setValue(progress->total > 0 ? int(1000 * std::min(progress->done, progress->total) / progress->total)
                                             : 0);
    setAccessibleNameIfChanged(m_progress, progress->accessible);
    if (m_progress->accessibleDescription() != progress->text)
        m_progress->setAccessibleDescription(progress->text);
}
