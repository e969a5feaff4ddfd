#pragma once

#include "kit/ui/SoftPanel.h"
#include "model/OncePerTurn.h"
#include "settings/CalendarSettingsSection.h"

#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SettingsSheetPresenter;
namespace SettingsCards {
class WrappingLabel;
}

// The settings sheet's calendar card: the integration switch, the status line, reload, disconnect
// or reconnect, the calendars to read and the calendar tasks that can be brought back. It shows
// what the presenter reads and forwards every click to it; refresh() shows the current state.
class CalendarSettingsCard : public SoftPanel
{
    Q_OBJECT
public:
    CalendarSettingsCard(SettingsSheetPresenter &presenter, QWidget *parent = nullptr);

    void refresh();
    // Refreshes once at the next turn of the event loop, however often it is asked before then.
    void scheduleRefresh();

    QCheckBox *integrationSwitch() const { return m_switch; }
    QPushButton *reloadButton() const { return m_reload; }
    QPushButton *disconnectButton() const { return m_disconnect; }
    QPushButton *reconnectButton() const { return m_reconnect; }
    QProgressBar *progress() const { return m_progress; }
    QWidget *calendarList() const { return m_calendarBlock; }
    QWidget *hiddenTaskList() const { return m_hiddenBlock; }

private:
    void rebuildCalendars(const std::vector<CalendarChoiceRow> &rows);
    void rebuildHiddenTasks(const std::vector<HiddenCalendarTaskRow> &rows);

    SettingsSheetPresenter &m_presenter;
    QCheckBox *m_switch = nullptr;
    SettingsCards::WrappingLabel *m_description = nullptr;
    SettingsCards::WrappingLabel *m_leftOutNote = nullptr;
    QPushButton *m_reload = nullptr;
    QPushButton *m_disconnect = nullptr;
    QPushButton *m_reconnect = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_calendarBlock = nullptr;
    QVBoxLayout *m_calendarRows = nullptr;
    QList<QCheckBox *> m_calendarBoxes;
    QStringList m_calendarKeys;
    QWidget *m_hiddenBlock = nullptr;
    QVBoxLayout *m_hiddenRows = nullptr;
    QLabel *m_hiddenNote = nullptr;
    QList<QWidget *> m_hiddenRowWidgets;
    std::vector<HiddenCalendarTaskRow> m_hiddenShown;
    OncePerTurn m_refreshTurn{this, [this] { refresh(); }};
};
