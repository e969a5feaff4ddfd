/*
 * Builds the calendar card's widgets once, then copies the presenter's state into them at each
 * refresh. The constructor wires the switch, the calendar boxes and the buttons to the presenter
 * and ends with a first refresh(). refresh() takes one CalendarSettingsSection and sets texts,
 * visibility and check marks from it; the two lists create new widgets only when their rows differ
 * from those shown. The handlers only call the presenter and don't touch the card themselves, so
 * what a click changed appears with the next refresh.
 */
#include "CalendarSettingsCard.h"

#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "settings/SettingsSheetPresenter.h"
#include "settings/ui/SettingsCards.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace {

// Stacks a divider over an inner column of heading and rows. `rows` is an output: it receives the
// empty layout that the rebuild methods fill later. The outer column stays the widget's own
// layout, so a note appended to it lands below the rows however often those are replaced.
QWidget *block(const QString &heading, const QString &name, QVBoxLayout *&rows, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    auto *outer = flushColumn(widget, 12);
    outer->addWidget(makeDivider(Qt::Horizontal, widget));
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(InspectorStyle::sectionTitle(heading, widget));
    rows = new QVBoxLayout;
    rows->setSpacing(6);
    column->addLayout(rows);
    outer->addLayout(column);
    return widget;
}

} // namespace

CalendarSettingsCard::CalendarSettingsCard(SettingsSheetPresenter &presenter, QWidget *parent)
    : SoftPanel(parent)
    , m_presenter(presenter)
{
    setObjectName(QStringLiteral("settings.calendar"));
    QVBoxLayout *column = contentLayout();
    column->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Calendar"), this);
    title->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
    column->addWidget(title);

    m_switch = new QCheckBox(QStringLiteral("Calendar予定を終了予定時刻に含める"), this);
    m_switch->setObjectName(QStringLiteral("calendar.enabled"));
    m_switch->setAccessibleName(m_switch->text());
    // The boxes follow `toggled`: an assistive technology's toggle action changes them without a click;
    // what shows the settings' state sets them with the signals blocked.
    connect(m_switch, &QCheckBox::toggled, this, [this](bool on) { m_presenter.setCalendarIntegrationEnabled(on); });
    column->addWidget(m_switch);

    m_description = SettingsCards::caption(QString(), this);
    m_description->setObjectName(QStringLiteral("calendar.description"));
    column->addWidget(m_description);
    m_leftOutNote = SettingsCards::caption(QString(), this);
    m_leftOutNote->setObjectName(QStringLiteral("calendar.leftOutEvents"));
    m_leftOutNote->hide();
    column->addWidget(m_leftOutNote);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_reload = SettingsCards::button(QStringLiteral("再読み込み"), QStringLiteral("arrow.clockwise"), this);
    m_reload->setObjectName(QStringLiteral("calendar.reload"));
    styleButton(m_reload, ButtonLook::bordered, ControlSize::small);
    connect(m_reload, &QPushButton::clicked, this, [this] { m_presenter.refreshCalendar(); });
    m_disconnect = SettingsCards::button(QStringLiteral("Lumenrakeで解除"), QStringLiteral("calendar.badge.minus"),
                                         this);
    m_disconnect->setObjectName(QStringLiteral("calendar.disconnect"));
    styleButton(m_disconnect, ButtonLook::bordered, ControlSize::small);
    connect(m_disconnect, &QPushButton::clicked, this, [this] { m_presenter.disconnectCalendar(); });
    m_reconnect = SettingsCards::button(QStringLiteral("再接続"), QStringLiteral("calendar.badge.plus"), this);
    m_reconnect->setObjectName(QStringLiteral("calendar.reconnect"));
    styleButton(m_reconnect, ButtonLook::prominent, ControlSize::small);
    connect(m_reconnect, &QPushButton::clicked, this, [this] { m_presenter.reconnectCalendar(); });
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("calendar.progress"));
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage, as the length of
    // the wait is unknown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(16, 16);
    m_progress->setAccessibleName(QStringLiteral("Calendarのアクセスを確認中"));
    buttons->addWidget(m_reload);
    buttons->addWidget(m_disconnect);
    buttons->addWidget(m_reconnect);
    buttons->addWidget(m_progress);
    buttons->addStretch();
    column->addLayout(buttons);

    m_calendarBlock = block(QStringLiteral("読み込むCalendar"), QStringLiteral("calendar.list"), m_calendarRows, this);
    auto *note = new SettingsCards::WrappingLabel(CalendarSettings::kSelectionNote, TextStyle::caption2,
                                                  ThemeColor::secondaryText, m_calendarBlock);
    note->setObjectName(QStringLiteral("calendar.list.note"));
    // Goes into the block's outer layout and not into m_calendarRows, so boxes added later still
    // come above the note.
    qobject_cast<QVBoxLayout *>(m_calendarBlock->layout())->addWidget(note);
    column->addWidget(m_calendarBlock);

    m_hiddenBlock = block(QStringLiteral("非表示のCalendarタスク"), QStringLiteral("calendar.hidden"), m_hiddenRows,
                          this);
    m_hiddenNote = new SettingsCards::WrappingLabel(QString(), TextStyle::caption2, ThemeColor::secondaryText,
                                                    m_hiddenBlock);
    m_hiddenNote->setObjectName(QStringLiteral("calendar.hidden.note"));
    qobject_cast<QVBoxLayout *>(m_hiddenBlock->layout())->addWidget(m_hiddenNote);
    column->addWidget(m_hiddenBlock);

    // Has to come last: refresh() uses every widget pointer set above.
    refresh();
}

void CalendarSettingsCard::scheduleRefresh()
{
    m_refreshTurn.schedule();
}

void CalendarSettingsCard::refresh()
{
    // Direct calls and scheduled ones both arrive here, so the pending turn is told in either
    // case.
    m_refreshTurn.done();
    // One snapshot serves the whole refresh, so the switch, the texts and the lists can't show
    // different moments.
    const CalendarSettingsSection section = m_presenter.calendarSection();
    {
        // Without the blocker, setChecked() would emit `toggled` and send the state just read back
        // to the presenter as if the user had chosen it. The braces end the blocking right after,
        // so real toggles get through again.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(section.integrationEnabled);
    }
    m_description->setText(section.description);
    m_leftOutNote->setText(section.leftOutEventsNote.value_or(QString()));
    // Visibility follows whether there is a note, not its text: a missing note clears and hides
    // the label.
    m_leftOutNote->setVisible(section.leftOutEventsNote.has_value());
    m_reload->setVisible(section.showsReload);
    m_reload->setEnabled(section.reloadEnabled);
    m_disconnect->setVisible(section.showsDisconnect);
    m_reconnect->setVisible(section.showsReconnect);
    m_progress->setVisible(section.showsProgress);
    m_calendarBlock->setVisible(section.showsCalendarList);
    rebuildCalendars(section.calendars);
    // The block appears for rows, for a note, or for both; with no hidden tasks but a note set, it
    // shows the heading and the note alone.
    m_hiddenBlock->setVisible(!section.hiddenTasks.empty() || section.hiddenTasksNote);
    m_hiddenNote->setText(section.hiddenTasksNote.value_or(QString()));
    m_hiddenNote->setVisible(section.hiddenTasksNote.has_value());
    rebuildHiddenTasks(section.hiddenTasks);
}

// Keeps the boxes while the ids, titles and order stay the same and only updates their check
// marks. The check state is left out of the keys for that reason: ticking the second of two
// calendars leaves both keys equal, so only the last loop runs, while renaming one of them
// replaces both boxes.
void CalendarSettingsCard::rebuildCalendars(const std::vector<CalendarChoiceRow> &rows)
{
    QStringList keys;
    for (const CalendarChoiceRow &row : rows)
        keys << row.id + u'\n' + row.title;
    if (keys != m_calendarKeys) {
        m_calendarKeys = keys;
        // A box may be the one whose click led here: it goes once the click is over.
        for (QCheckBox *box : std::as_const(m_calendarBoxes)) {
            // deleteLater() waits for the event loop, so the old box is hidden now; otherwise it
            // would show beside its replacement until then.
            box->hide();
            box->deleteLater();
        }
        // Dropping the old pointers here keeps the list in step with `rows`, which the loop at the
        // end relies on.
        m_calendarBoxes.clear();
        for (const CalendarChoiceRow &row : rows) {
            // A check box reads "&" in its text as a shortcut mark, hence the converted title here
            // and the plain one for the accessible name.
            auto *box = new QCheckBox(plainMnemonicText(row.title), m_calendarBlock);
            box->setObjectName(QStringLiteral("calendar.choice.") + row.id);
            box->setFont(AppFonts::font(TextStyle::caption));
            box->setAccessibleName(row.title);
            // The handler needs its own copy: `rows` belongs to the snapshot in refresh(), which
            // is gone by the time the box is toggled.
            const QString id = row.id;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) { m_presenter.setCalendarChecked(id, on); });
            m_calendarRows->addWidget(box);
            m_calendarBoxes << box;
        }
    }
    // Box i belongs to row i, because the boxes were either just made from `rows` or made from
    // rows with the same keys in the same order. New boxes get their first check mark here too,
    // with signals blocked so that filling them changes no setting.
    for (qsizetype i = 0; i < m_calendarBoxes.size(); ++i) {
        const QSignalBlocker blocker(m_calendarBoxes[i]);
        m_calendarBoxes[i]->setChecked(rows[size_t(i)].checked);
    }
}

// Compares whole rows, as nothing in a row is updated in place: one changed title or one restored
// task rebuilds the list. Equal rows return early, so an unrelated refresh leaves the buttons, and
// the keyboard focus on them, alone.
void CalendarSettingsCard::rebuildHiddenTasks(const std::vector<HiddenCalendarTaskRow> &rows)
{
    if (rows == m_hiddenShown)
        return;
    m_hiddenShown = rows;
    // A row's "再表示" may be the click that led here: the rows go once the click is over.
    for (QWidget *row : std::as_const(m_hiddenRowWidgets)) {
        // Hidden at once so that the old rows don't stand beside the new ones until the event loop
        // deletes them. The title and button are children of the row and go with it.
        row->hide();
        row->deleteLater();
    }
    m_hiddenRowWidgets.clear();
    for (const HiddenCalendarTaskRow &task : rows) {
        auto *row = new QWidget(m_hiddenBlock);
        // The task's id makes the row's name unique. The title and the button inside have the same
        // names in each row, so they are told apart by their row.
        row->setObjectName(QStringLiteral("calendar.hidden.") + task.id.toString(QUuid::WithoutBraces).toUpper());
        auto *line = flushRow(row);
        auto *title = new ElidedLabel(row);
        title->setObjectName(QStringLiteral("calendar.hidden.title"));
        // A task title is shown literally, even if it contains something that looks like markup.
        title->setTextFormat(Qt::PlainText);
        title->setFont(AppFonts::font(TextStyle::caption));
        title->setText(task.title);
        auto *restore = SettingsCards::button(QStringLiteral("再表示"), QString(), row);
        restore->setObjectName(QStringLiteral("calendar.hidden.restore"));
        // The visible text is the same on each row's button, so the spoken name adds the task's
        // title.
        restore->setAccessibleName(QStringLiteral("再表示: ") + task.title);
        styleButton(restore, ButtonLook::bordered, ControlSize::small);
        // Copied for the handler, since `rows` doesn't outlive the refresh.
        const QUuid id = task.id;
        connect(restore, &QPushButton::clicked, this, [this, id] { m_presenter.restoreCalendarTask(id); });
        // The stretch gives the title the width the button leaves over.
        line->addWidget(title, 1);
        line->addWidget(restore);
        m_hiddenRows->addWidget(row);
        m_hiddenRowWidgets << row;
    }
}
