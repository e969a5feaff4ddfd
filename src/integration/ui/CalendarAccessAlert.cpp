/*
 * Keeps one alert box in step with the calendar manager's current access issue. A change of the
 * issue schedules sync(), which closes a box whose issue is gone or replaced and opens one for the
 * issue now set. When the user closes the box, its finished handler passes the choice to
 * dismissed(), which changes the manager. m_shownIssue links the two paths: a box whose id no
 * longer matches it has lost its say.
 */
#include "CalendarAccessAlert.h"

#include "integration/CalendarManager.h"

#include <QMessageBox>
#include <QPushButton>

const QString CalendarAccessAlert::kTitle = QStringLiteral("カレンダーを表示できません");

CalendarAccessAlert::CalendarAccessAlert(CalendarManager &manager, QWidget *window)
    : QObject(window)
    , m_manager(manager)
    , m_window(window)
{
    connect(&manager, &CalendarManager::accessIssueChanged, this, [this] { m_syncTurn.schedule(); });
    // An issue set before this object existed sent its signal too early to be heard, so it is
    // picked up here.
    sync();
}

CalendarAccessAlert::~CalendarAccessAlert() = default;

QMessageBox *CalendarAccessAlert::box() const
{
    return m_box;
}

void CalendarAccessAlert::sync()
{
    const auto &issue = m_manager.accessIssue();
    if (m_box && (!issue || issue->id != m_shownIssue)) {
        // Its issue is gone or replaced; closing it must not clear the new one (see dismissed()).
        m_shownIssue = QUuid();
        m_box->close();
        m_box = nullptr;
    }
    if (issue && !m_box)
        open();
}

void CalendarAccessAlert::open()
{
    // A copy, so the box is built from one fixed issue. The caller must have checked that an issue
    // is set, as sync() does.
    const CalendarManager::AccessIssue issue = *m_manager.accessIssue();
    auto *box = new QMessageBox(QMessageBox::Warning, kTitle, kTitle, QMessageBox::NoButton, m_window);
    box->setObjectName(QStringLiteral("alert.calendarAccess"));
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(issue.message);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *openSettings = nullptr;
    if (issue.offersSettings) {
        openSettings = box->addButton(QStringLiteral("システム設定を開く"), QMessageBox::AcceptRole);
        openSettings->setObjectName(QStringLiteral("alert.calendarAccess.openSettings"));
        box->setDefaultButton(openSettings);
        QPushButton *close = box->addButton(QStringLiteral("閉じる"), QMessageBox::RejectRole);
        close->setObjectName(QStringLiteral("alert.calendarAccess.close"));
        box->setEscapeButton(close);
    } else {
        QPushButton *close = box->addButton(QStringLiteral("閉じる"), QMessageBox::AcceptRole);
        close->setObjectName(QStringLiteral("alert.calendarAccess.close"));
        box->setDefaultButton(close);
        box->setEscapeButton(close);
    }
    const QUuid id = issue.id;
    connect(box, &QMessageBox::finished, this, [this, box, openSettings, id] {
        if (m_shownIssue != id)
            return; // replaced: the newer issue stays
        // Both members are reset before the manager is told, so the next sync() finds no box and
        // can open one for a new issue.
        m_box = nullptr;
        m_shownIssue = QUuid();
        // Without a settings button openSettings is null, and clickedButton() can be null too; the
        // first test keeps those two from counting as a match.
        dismissed(openSettings && box->clickedButton() == openSettings);
    });
    m_box = box;
    m_shownIssue = id;
    box->open();
}

void CalendarAccessAlert::dismissed(bool openSettings)
{
    // Opening clears the issue itself, and sets a new one when the page cannot be shown.
    if (openSettings)
        m_manager.openSettingsFromIssue();
    else
        m_manager.setAccessIssue(std::nullopt);
}
