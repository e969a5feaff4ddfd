/*
 * Builds the consent dialog from a page description and reports the user's answer through the
 * page's callback. install() registers a presenter that creates and opens the dialog over a
 * window. The buttons, reject() and the destructor all lead to a single report, guarded by
 * m_answered. answer() runs the callback first, then closes the dialog, and shows a warning over
 * the parent window if the callback says the choice was not kept.
 */
#include "CalendarConsentPage.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/TextAndColor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Answer = CalendarAccessConsent::Answer;
using Mode = CalendarAccessConsent::Page::Mode;

QString currentAnswerText(Answer answer)
{
    switch (answer) {
    case Answer::fullAccess: return QStringLiteral("現在の設定: 読み取りを許可しています");
    case Answer::denied: return QStringLiteral("現在の設定: 読み取りを許可していません");
    // This case leaves the switch to share the final return, which also gives a text for a value
    // outside the enumeration.
    case Answer::notDetermined: break;
    }
    return QStringLiteral("現在の設定: まだ選んでいません");
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Folder paths pass through here as well; as plain text, characters such as < in a path are
    // shown and not taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The page is moved into m_page before the body runs, so everything below must read the member and
// not the emptied parameter.
CalendarConsentPage::CalendarConsentPage(CalendarAccessConsent::Page page, QWidget *parent)
    : QDialog(parent)
    , m_page(std::move(page))
{
    setObjectName(QStringLiteral("calendarConsent"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("カレンダーへのアクセス"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *symbol = new QLabel(this);
    setSymbol(symbol, QStringLiteral("calendar"), 32, AppTheme::blue());
    header->addWidget(symbol, 0, Qt::AlignTop);
    // In settings mode the heading is the same text as the window title, which the spoken
    // description below tests for.
    auto *heading = plainLabel(m_page.mode == Mode::request
                                   ? QStringLiteral("Lumenrakeにカレンダーの読み取りを許可しますか？")
                                   : QStringLiteral("カレンダーへのアクセス"),
                               this);
    heading->setObjectName(QStringLiteral("calendarConsent.heading"));
    heading->setFont(AppFonts::font(TextStyle::title3, QFont::DemiBold));
    header->addWidget(heading, 1);
    layout->addLayout(header);

    auto *body = plainLabel(
        QStringLiteral("許可すると、このコンピュータにあるカレンダーからその日の予定（タイトル、日時、場所、"
                       "メモ、参加者）を読み取り、カレンダータスクと計画に使います。カレンダーに書き込むことは"
                       "なく、読み取った内容がこのコンピュータの外へ送られることもありません。"),
        this);
    body->setFont(AppFonts::font(TextStyle::body));
    layout->addWidget(body);

    auto *foldersTitle = plainLabel(QStringLiteral("読み取る場所"), this);
    foldersTitle->setFont(AppFonts::font(TextStyle::headline));
    layout->addWidget(foldersTitle);
    auto *folders = plainLabel(m_page.folders.join(QLatin1Char('\n')), this);
    folders->setObjectName(QStringLiteral("calendarConsent.folders"));
    folders->setFont(AppFonts::font(TextStyle::callout));
    folders->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColor(folders, AppTheme::secondaryText());
    layout->addWidget(folders);

    if (m_page.mode == Mode::settings) {
        auto *current = plainLabel(currentAnswerText(m_page.current), this);
        current->setObjectName(QStringLiteral("calendarConsent.current"));
        current->setFont(AppFonts::font(TextStyle::callout, QFont::DemiBold));
        layout->addWidget(current);
    }
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    layout->addLayout(buttons);
    // A request offers both answers. Settings mode offers closing plus the opposite of the current
    // state: revoking when access is granted, allowing when it was denied or never chosen.
    if (m_page.mode == Mode::request) {
        QPushButton *deny = addButton(QStringLiteral("許可しない"), QStringLiteral("calendarConsent.deny"));
        QPushButton *allow = addButton(QStringLiteral("許可する"), QStringLiteral("calendarConsent.allow"));
        connect(deny, &QPushButton::clicked, this, [this] { answer(Answer::denied); });
        connect(allow, &QPushButton::clicked, this, [this] { answer(Answer::fullAccess); });
        buttons->addWidget(deny);
        buttons->addWidget(allow);
    } else {
        QPushButton *close = addButton(QStringLiteral("閉じる"), QStringLiteral("calendarConsent.close"));
        // Closing goes through reject() and so reports no choice instead of repeating the current
        // answer.
        connect(close, &QPushButton::clicked, this, &CalendarConsentPage::reject);
        buttons->addWidget(close);
        if (m_page.current == Answer::fullAccess) {
            // This button shares its object name with the deny button of request mode, since both
            // give the same answer; only one of them exists in a given dialog.
            QPushButton *revoke = addButton(QStringLiteral("許可を取り消す"), QStringLiteral("calendarConsent.deny"));
            connect(revoke, &QPushButton::clicked, this, [this] { answer(Answer::denied); });
            buttons->addWidget(revoke);
        } else {
            QPushButton *allow = addButton(QStringLiteral("許可する"), QStringLiteral("calendarConsent.allow"));
            connect(allow, &QPushButton::clicked, this, [this] { answer(Answer::fullAccess); });
            buttons->addWidget(allow);
        }
    }

    // A screen reader says a dialog's title and description as it opens, then the focused button;
    // the labels themselves it does not read. The description carries the question and what an
    // answer allows, as a message box's text would be read.
    QStringList spoken;
    // The title is already read out, so a heading equal to it is left out and not spoken twice.
    if (heading->text() != windowTitle())
        spoken << heading->text();
    spoken << body->text();
    if (m_page.mode == Mode::settings)
        spoken << currentAnswerText(m_page.current);
    setAccessibleDescription(spoken.join(u'\n'));

    // A window does not follow the height its wrapped texts need at a width by itself.
    constexpr int kWidth = 480;
    setFixedWidth(kWidth);
    // This has to come after the last widget is added, as the height is computed from the layout's
    // contents. The width includes the side margins, so the body text wraps at 480 - 24 - 24 =
    // 432.
    setFixedHeight(layout->totalHeightForWidth(kWidth));
}

CalendarConsentPage::~CalendarConsentPage()
{
    // A page that goes away with its window still answers, so a pending request ends.
    if (!m_answered && m_page.answered) {
        // The flag is set before the callback, as in answer(), so the report cannot be made twice.
        // The result is ignored because no dialog is left to show a failure from.
        m_answered = true;
        m_page.answered(std::nullopt);
    }
}

QPushButton *CalendarConsentPage::addButton(const QString &text, const QString &objectName)
{
    auto *button = new QPushButton(text, this);
    button->setObjectName(objectName);
    // The name is set explicitly so that assistive tools read exactly the visible text.
    button->setAccessibleName(text);
    // Return must not answer for the user.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

void CalendarConsentPage::answer(std::optional<Answer> choice)
{
    // A second click or a close after the answer ends here, so the callback sees one answer per
    // page.
    if (m_answered)
        return;
    m_answered = true;
    // A page without a callback has nothing to store and counts as kept, so no warning follows.
    const bool kept = !m_page.answered || m_page.answered(choice);
    // The base class's reject() is named on purpose: this class's override would come back to
    // answer(), stop at the m_answered test and leave the dialog open.
    if (choice)
        accept();
    else
        QDialog::reject();
    // The warning belongs to the parent window because this dialog is closing and, when opened
    // through install(), deletes itself; a child box would go with it. Without a parent no warning
    // is shown.
    if (!kept && parentWidget()) {
        auto *box = new QMessageBox(
            QMessageBox::Warning, QStringLiteral("カレンダーへのアクセス"),
            QStringLiteral("回答を保存できませんでした。設定フォルダに書き込めるか確認してください。"),
            QMessageBox::NoButton, parentWidget());
        box->setObjectName(QStringLiteral("calendarConsent.saveFailed"));
        box->setTextFormat(Qt::PlainText);
        box->addButton(QStringLiteral("閉じる"), QMessageBox::AcceptRole)->setAccessibleName(QStringLiteral("閉じる"));
        box->setWindowModality(Qt::WindowModal);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

void CalendarConsentPage::reject()
{
    answer(std::nullopt);
}

void CalendarConsentPage::install(QWidget *window)
{
    // The presenter can outlive the window, so it holds a guarded pointer. Once the window is
    // destroyed it returns false, which tells the caller that no page was shown.
    CalendarAccessConsent::setPresenter([guard = QPointer<QWidget>(window)](CalendarAccessConsent::Page page) {
        if (!guard)
            return false;
        auto *sheet = new CalendarConsentPage(std::move(page), guard);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        return true;
    });
}
