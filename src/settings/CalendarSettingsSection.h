#pragma once

#include "integration/CalendarManager.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

class TaskItem;

// One calendar the user may tick in the settings' calendar card.
struct CalendarChoiceRow
{
    QString id;
    QString title; // the calendar's display name
    bool checked = false;
    bool operator==(const CalendarChoiceRow &) const = default;
};

// One calendar task that was removed from its day and can be brought back.
struct HiddenCalendarTaskRow
{
    QUuid id;
    QString title;
    bool operator==(const HiddenCalendarTaskRow &) const = default;
};

// What the calendar card shows, as plain values.
struct CalendarSettingsSection
{
    bool integrationEnabled = true;
    QString description;
    // On: "再読み込み" (enabled unless a request is pending) and "Lumenrakeで解除". Off: "再接続" alone.
    bool showsReload = false;
    bool reloadEnabled = false;
    bool showsDisconnect = false;
    bool showsReconnect = false;
    bool showsProgress = false;
    // Under the status line while the day holds more timed events than are kept: how many were
    // left out, and which.
    std::optional<QString> leftOutEventsNote;
    // The "読み込むCalendar" block: only while on and the manager lists calendars.
    bool showsCalendarList = false;
    std::vector<CalendarChoiceRow> calendars;
    // The "非表示のCalendarタスク" block, whatever the switch: shown while it has rows or a note.
    std::vector<HiddenCalendarTaskRow> hiddenTasks;
    // In the block instead of rows while the history, which may hold hidden tasks, cannot be read:
    // the rows in memory alone would pass for all of them.
    std::optional<QString> hiddenTasksNote;
};

// What the card is made from.
struct CalendarSettingsInputs
{
    bool integrationEnabled = true;
    CalendarManager::PermissionState permission = CalendarManager::PermissionState::unknown;
    bool isRequestingAccess = false;
    // The timed events of the day left out over the manager's limit: those that had ended, and
    // those not ended beyond the limit.
    struct LeftOut
    {
        qsizetype ended = 0;
        qsizetype later = 0;
    };
    LeftOut leftOutEvents;
    QList<CalendarSourceOption> availableCalendars;
    QSet<QString> selectedCalendarIDs;
    std::vector<HiddenCalendarTaskRow> hiddenTasks;
    // The history cannot be read, so the hidden tasks cannot all be listed.
    bool hiddenTasksUnreadable = false;
};

namespace CalendarSettings {

inline const QString kSelectionNote = QStringLiteral("未選択の状態では、アクセス可能なCalendarをすべて読み込みます。");

// The status line under the switch, by the switch and the manager's permission.
QString description(bool integrationEnabled, CalendarManager::PermissionState permission);

CalendarSettingsSection section(const CalendarSettingsInputs &inputs);

// The note on a day with more timed events than the manager keeps: `kept` kept, `ended` events
// that had ended and `later` events not ended left out.
QString leftOutEventsText(qsizetype kept, qsizetype ended, qsizetype later);

// The timed events of the day left out over the limit that Today does not list: those of
// `leftOut` less the ones a live calendar task of `todayTasks` still stands for (the user's work on
// an event that ended, a planned task pushed back by new earlier events).
CalendarSettingsInputs::LeftOut leftOutNotOnToday(const CalendarLeftOutEvents &leftOut,
                                                  const std::vector<TaskItem *> &todayTasks);

// Whether a calendar shows ticked: every calendar while the selection is empty (which means all).
bool isChecked(const QSet<QString> &selection, const QString &id);

// The selections that one tick or untick of calendar `id` writes, in order. From the empty
// selection the first write spells out every listed calendar, so that unticking one leaves the
// others chosen; the last write adds or removes `id`. Unticking the last ticked calendar empties
// the selection, which means every calendar again.
std::vector<QSet<QString>> selectionWrites(const QSet<QString> &selection,
                                           const QList<CalendarSourceOption> &availableCalendars, const QString &id,
                                           bool checked);

// The calendar tasks removed from their day (source calendar and a deletion time), of every day,
// among `tasks` in any order, by sort order and, where that ties, by arrival in the context: the
// order of the day's task list (DayState::tasks), without sorting every task as that list does.
std::vector<TaskItem *> hiddenCalendarTaskItems(const std::vector<TaskItem *> &tasks);
std::vector<HiddenCalendarTaskRow> hiddenCalendarTasks(const std::vector<TaskItem *> &tasks);

} // namespace CalendarSettings
