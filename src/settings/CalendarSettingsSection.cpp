/*
 * Turns the calendar's state, the user's selection and the task list into the plain values of the
 * calendar card, and works out which selections a tick has to store. The functions keep no state:
 * `section` assembles the card from inputs the caller has already gathered, with
 * `leftOutNotOnToday` and `hiddenCalendarTasks` preparing the counts and rows beforehand.
 * `hiddenCalendarTaskItems` returns the tasks themselves, so that a row's id can be traced back to
 * its task when the user restores it.
 */
#include "CalendarSettingsSection.h"

#include "model/LiveQuery.h"
#include "model/ModelContext.h"
#include "model/Models.h"

#include <algorithm>

namespace CalendarSettings {

QString description(bool integrationEnabled, CalendarManager::PermissionState permission)
{
    if (!integrationEnabled)
        return QStringLiteral("Lumenrake内ではCalendar予定を使っていません。"
                              "OSの権限は変更していないため、再接続すると予定を読み直せます。");
    switch (permission) {
    case CalendarManager::PermissionState::unknown:
        return QStringLiteral("まだCalendar予定を読み込んでいません。再読み込みまたは再接続でアクセスを確認します。");
    case CalendarManager::PermissionState::allowed:
        return QStringLiteral("接続中です。予定が変わった時は再読み込みできます。"
                              "解除するとLumenrake内の予定表示と終了予定時刻への反映だけを止めます。");
    case CalendarManager::PermissionState::denied:
        return QStringLiteral("OSでCalendarアクセスが許可されていません。再接続するとシステム設定を開きます。");
    }
    // The switch has no default, so a compiler can warn when a new permission state has no text;
    // only a value outside the enumerators gets here.
    return {};
}

QString leftOutEventsText(qsizetype kept, qsizetype ended, qsizetype later)
{
    const QString head = QStringLiteral("今日のCalendar予定が多すぎるため、");
    // The two halves of the literal join to "%2件", so the break after the percent sign is
    // harmless. `kept` fills %1 and `ended` fills %2.
    if (later == 0)
        return head
            + QStringLiteral("進行中とこれからの予定と、最近終わった予定の%1件だけをタスクにしています。早くに終わった%"
                             "2件は表示していません。")
                  .arg(kept)
                  .arg(ended);
    QString text = head
        + QStringLiteral("進行中とこれからの予定のうち開始の早い%1件だけをタスクにしています。").arg(kept);
    // Each sentence fills its own %1 before it is appended, so the numbers cannot land in each
    // other's places. With `ended` 0 and `later` 4 this sentence is dropped and the last one
    // reports 4.
    if (ended > 0)
        text += QStringLiteral("終わった%1件は表示せず、").arg(ended);
    return text + QStringLiteral("開始の遅い%1件は前の予定が終わると順に表示します。").arg(later);
}

CalendarSettingsInputs::LeftOut leftOutNotOnToday(const CalendarLeftOutEvents &leftOut,
                                                  const std::vector<TaskItem *> &todayTasks)
{
    // Starts from the full counts and takes one off for each event that a live task still
    // represents. With ended 3 and later 2, one task of an ended event and two tasks of the same
    // later event leave ended 2 and later 1.
    CalendarSettingsInputs::LeftOut out{leftOut.ended, leftOut.later};
    if (leftOut.keys.empty())
        return out;
    // Two tasks of one event list it once.
    QSet<QString> listed;
    for (const TaskItem *task : todayTasks) {
        const std::optional<QString> &event = task->calendarEventIdentifier();
        // The check of `event` has to come before both lookups, which dereference it.
        if (task->isDeleted() || !task->isCalendarTask() || !event || !leftOut.contains(*event)
            || listed.contains(*event))
            continue;
        listed.insert(*event);
        if (leftOut.containsEnded(*event))
            --out.ended;
        else
            --out.later;
    }
    // The counts and the keys are separate values, so subtracting may go below 0. A negative
    // `later` would miss the `later == 0` case in `leftOutEventsText` and put a negative number in
    // the note.
    out.ended = std::max<qsizetype>(out.ended, 0);
    out.later = std::max<qsizetype>(out.later, 0);
    return out;
}

bool isChecked(const QSet<QString> &selection, const QString &id)
{
    return selection.isEmpty() || selection.contains(id);
}

CalendarSettingsSection section(const CalendarSettingsInputs &inputs)
{
    CalendarSettingsSection out;
    out.integrationEnabled = inputs.integrationEnabled;
    out.description = description(inputs.integrationEnabled, inputs.permission);
    out.showsReload = inputs.integrationEnabled;
    out.reloadEnabled = inputs.integrationEnabled && !inputs.isRequestingAccess;
    out.showsDisconnect = inputs.integrationEnabled;
    out.showsReconnect = !inputs.integrationEnabled;
    out.showsProgress = inputs.isRequestingAccess;
    // `leftOutEventsText` opens by saying there are too many events whatever its counts, so it is
    // called only when at least one of them is above 0. The number kept is the manager's limit
    // itself.
    if (inputs.integrationEnabled && inputs.permission == CalendarManager::PermissionState::allowed
        && (inputs.leftOutEvents.ended > 0 || inputs.leftOutEvents.later > 0))
        out.leftOutEventsNote = leftOutEventsText(CalendarManager::kMaxEventsPerDay, inputs.leftOutEvents.ended,
                                                  inputs.leftOutEvents.later);
    out.showsCalendarList = inputs.integrationEnabled && !inputs.availableCalendars.isEmpty();
    if (out.showsCalendarList) {
        for (const CalendarSourceOption &option : inputs.availableCalendars)
            out.calendars.push_back(
                {option.id, option.displayName(), isChecked(inputs.selectedCalendarIDs, option.id)});
    }
    if (inputs.hiddenTasksUnreadable)
        out.hiddenTasksNote = ModelContext::historyUnreadableText();
    else
        out.hiddenTasks = inputs.hiddenTasks;
    return out;
}

std::vector<QSet<QString>> selectionWrites(const QSet<QString> &selection,
                                           const QList<CalendarSourceOption> &availableCalendars, const QString &id,
                                           bool checked)
{
    std::vector<QSet<QString>> writes;
    QSet<QString> current = selection;
    // With calendars A, B and C and an empty selection, unticking B writes {A, B, C} and then {A,
    // C}. Without this expansion, removing B from the empty set would change nothing and B would
    // stay ticked.
    if (current.isEmpty()) {
        for (const CalendarSourceOption &option : availableCalendars)
            current.insert(option.id);
        writes.push_back(current);
    }
    if (checked)
        current.insert(id);
    else
        current.remove(id);
    // Written even when it equals the selection before it, so the result holds at least one entry.
    writes.push_back(current);
    return writes;
}

std::vector<TaskItem *> hiddenCalendarTaskItems(const std::vector<TaskItem *> &tasks)
{
    // The few hidden ones are picked first and only they are sorted: ordering every task of ten
    // years on each redraw of the sheet held the window for tens of milliseconds.
    std::vector<TaskItem *> hidden;
    for (TaskItem *task : tasks) {
        // The deletion mark sits in the record; the source is a text elsewhere in memory.
        if (task->isDeleted() && task->isCalendarTask())
            hidden.push_back(task);
    }
    // `std::sort` does not keep equal elements in their given order, so the sequence number
    // decides ties and the rows do not depend on the order of `tasks`.
    std::sort(hidden.begin(), hidden.end(), [](const TaskItem *a, const TaskItem *b) {
        const int order = compareKeys(a->sortOrder(), b->sortOrder());
        return order != 0 ? order < 0 : a->sequence() < b->sequence();
    });
    return hidden;
}

std::vector<HiddenCalendarTaskRow> hiddenCalendarTasks(const std::vector<TaskItem *> &tasks)
{
    std::vector<HiddenCalendarTaskRow> rows;
    // Rows copy the id and title rather than keep the task pointer, so they stay usable as values
    // after the task changes.
    for (const TaskItem *task : hiddenCalendarTaskItems(tasks))
        rows.push_back({task->id(), task->title()});
    return rows;
}

} // namespace CalendarSettings
