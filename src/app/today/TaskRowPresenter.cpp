/*
 * Turns one task, the current time and its planned span into the plain values a row needs for
 * drawing: texts, symbol names, colours, a button and two menus. presentTaskRow() is the entry
 * that fills them all in, calling the smaller functions for the status, the times, the button and
 * the menus. No state is kept between calls, so a row is presented again whenever the time, the
 * selection or the gates change. Calendar tasks take their own branch nearly throughout, usually
 * tested before the status. The accessible name is composed from the finished texts, so it has to
 * come last.
 */
#include "TaskRowPresenter.h"

#include "engine/Projection.h"
#include "model/DateHelpers.h"
#include "model/Models.h"

#include <QStringList>

namespace {

bool isCalendar(const TaskItem &task)
{
    return task.isCalendarTask();
}

// Completed, or carried over, removed from today or closed today: no longer to be run today.
bool isFinishedForToday(TaskStatus status)
{
    return status == TaskStatus::completed || isAdjustedFromToday(status);
}

// Rounds up to whole minutes, a begun minute counting in full: 60 gives 1 and 61 gives 2. Callers
// pass only values above zero; a small negative one such as -30 would also come out as 1.
qint64 startedMinutes(qint64 seconds)
{
    return seconds / 60 + (seconds % 60 != 0 ? 1 : 0);
}

// Both pointers refer to string literals, which live as long as the program, so badges can be
// copied freely. The texts are UTF-8 and go through QString::fromUtf8() before use.
struct SourceBadge
{
    const char *symbol;
    const char *text;
};

SourceBadge sourceBadge(TaskSource source)
{
    switch (source) {
    case TaskSource::planned: return {"folder", "予定"};
    case TaskSource::routine: return {"repeat", "ルーチン"};
    case TaskSource::interruption: return {"bolt.fill", "割り込み"};
    case TaskSource::carryOver: return {"arrowshape.turn.up.right", "繰り越し"};
    // Leaves the switch for the calendar badge below, which also catches a value outside the
    // enumeration. Without a default label, a compiler can still warn when a new source is not
    // handled here.
    case TaskSource::calendar: break;
    }
    return {"calendar", "Calendar予定"};
}

struct Glyph
{
    const char *symbol;
    ThemeColor color;
};

Glyph statusGlyph(const TaskItem &task)
{
    // Tested before the status, so a calendar task keeps its symbol even when completed.
    if (isCalendar(task))
        return {"calendar", ThemeColor::violet};
    switch (task.status()) {
    case TaskStatus::planned: return {"circle", ThemeColor::secondaryText};
    case TaskStatus::running: return {"play.fill", ThemeColor::blue};
    // Paused has the same circle as planned; only the amber colour tells them apart here.
    case TaskStatus::paused: return {"circle", ThemeColor::amber};
    case TaskStatus::completed: return {"checkmark.circle.fill", ThemeColor::green};
    case TaskStatus::carriedOver: return {"arrowshape.turn.up.right.circle", ThemeColor::violet};
    case TaskStatus::removedFromToday: return {"minus.circle", ThemeColor::teal};
    case TaskStatus::closedToday: return {"archivebox", ThemeColor::secondaryText};
    }
    return {"circle", ThemeColor::secondaryText};
}

// The first match wins: running outranks both the calendar and the selection, and the calendar
// outranks the selection. A selected running task therefore looks like any other running one, and
// a completed calendar task stays at 0.05 whether selected or not.
RowBackground rowBackground(const TaskItem &task, bool isSelected)
{
    const TaskStatus status = task.status();
    if (status == TaskStatus::running)
        return {false, ThemeColor::blue, 0.075};
    if (isCalendar(task)) {
        if (status == TaskStatus::completed)
            return {false, ThemeColor::violet, 0.05};
        return {false, ThemeColor::violet, isSelected ? 0.16 : 0.1};
    }
    if (isSelected)
        return {true, ThemeColor::background, 0.08};
    if (status == TaskStatus::completed)
        return {false, ThemeColor::background, 0.72};
    return {false, ThemeColor::background, 1.0};
}

// Here the calendar comes before running, the reverse of rowBackground(), and the selection shows
// only on a row that is neither. Any other row gets the default bar.
AccentBar accentBar(const TaskItem &task, bool isSelected)
{
    if (isCalendar(task))
        return {ThemeColor::violet, 5};
    if (task.isRunning())
        return {ThemeColor::blue, 4};
    if (isSelected)
        return {ThemeColor::hairline, 2};
    return {};
}

// A time of the span; "-" for one the row has nothing for, as the actual cell says no time.
QString plannedTimeText(const QDateTime &time)
{
    return time.isValid() ? DateFormatter::timeOnly().string(time) : QStringLiteral("-");
}

TaskMenuEntry item(const char *text, const char *symbol, TaskAction action, bool enabled, bool destructive = false)
{
    return TaskMenuEntry{false, QString::fromUtf8(text), QString::fromUtf8(symbol), action, enabled, destructive};
}

} // namespace

QString taskRowAccessibleName(const TaskRowPresentation &row)
{
    // The status word alone: the running clock beside it is the one text that changes every second.
    QString status = row.statusText;
    if (row.status == TaskStatus::running && !row.isCalendarTask)
        status = taskStatusTitle(row.status);
    QString plannedEnd = row.plannedEndText;
    // The arrow and the space are two characters, so "→ 10:30" becomes "10:30" and "→ -" becomes
    // "-", which the comparison with `none` below relies on. With a start of "9:00" the spoken
    // span is "9:00から10:30".
    if (plannedEnd.startsWith(QStringLiteral("→ ")))
        plannedEnd.remove(0, 2);
    QStringList parts{row.title, status};
    // A span without a start (a task completed with no time recorded that day) says only its end,
    // and one with neither says nothing rather than "-".
    const QString none = QStringLiteral("-");
    if (row.plannedStartText != none)
        parts << row.plannedStartText + QStringLiteral("から") + plannedEnd;
    else if (plannedEnd != none)
        parts << plannedEnd + QStringLiteral("まで");
    if (row.isCalendarTask) {
        if (!row.calendarName.isEmpty())
            parts << row.calendarName;
    } else {
        parts << QStringLiteral("見積 ") + row.estimateText;
        // A lone dash says little when read aloud, so the marker from taskActualText() is replaced
        // by a word. Both places must keep using the same "-".
        parts << QStringLiteral("実績 ")
                + (row.actualText == QStringLiteral("-") ? QStringLiteral("なし") : row.actualText);
        // The remaining cell says "超過 …" by itself once the estimate is used up.
        parts << (row.remainingText.startsWith(QStringLiteral("超過")) ? row.remainingText
                                                                       : QStringLiteral("残り ") + row.remainingText);
    }
    return parts.join(u'、');
}

QString taskActualText(const TaskItem &task)
{
    const qint64 seconds = task.actualSeconds();
    if (seconds <= 0)
        return QStringLiteral("-");
    // Under a minute the seconds are shown, so a short run of 45 seconds reads "45秒" instead of
    // being expressed in minutes.
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral("秒");
    return minutesText(task.actualMinutes());
}

QString taskRemainingText(const TaskItem &task, const QDateTime &now)
{
    const qint64 overrun = Projection::overrunSeconds(task, now);
    // taskRowAccessibleName() recognises an overrun by this "超過" prefix, so the two must change
    // together. An overrun of 61 seconds is given as 2 minutes.
    if (overrun > 0)
        return QStringLiteral("超過 ") + minutesText(startedMinutes(overrun));
    const qint64 remaining = Projection::remainingSeconds(task, now);
    // Rounding up keeps the last seconds from reading as zero: 1 second left still gives 1 minute,
    // and 0 appears only when nothing remains.
    return minutesText(remaining > 0 ? startedMinutes(remaining) : 0);
}

QString taskStatusText(const TaskItem &task, qint64 elapsedSeconds)
{
    const TaskStatus status = task.status();
    if (isCalendar(task))
        return status == TaskStatus::completed ? QStringLiteral("予定終了") : QStringLiteral("Calendar予定");
    // The clock is added only for a running task that is not a calendar one. The elapsed time
    // comes from the caller, so this function needs no `now`.
    if (status == TaskStatus::running)
        return taskStatusTitle(status) + u' ' + clockText(double(elapsedSeconds));
    return taskStatusTitle(status);
}

ThemeColor taskStatusColor(const TaskItem &task)
{
    if (isCalendar(task))
        return task.isCompleted() ? ThemeColor::green : ThemeColor::violet;
    return statusColorToken(task.status());
}

PrimaryButtonPresentation taskPrimaryButton(const TaskItem &task, RowGates gates)
{
    // A calendar task is neither started nor stopped from its row, so it gets the default
    // presentation.
    if (isCalendar(task))
        return {};
    const TaskStatus status = task.status();
    if (status == TaskStatus::running)
        return {true, QStringLiteral("stop.fill"), QStringLiteral("停止"), TaskAction::stop, gates.executionEnabled};
    // A finished task keeps its button but disabled: one completed after being started still reads
    // "再開". Stopping, above, depends on the execution gate alone.
    return {true, QStringLiteral("play.fill"), task.hasStarted() ? QStringLiteral("再開") : QStringLiteral("開始"),
            TaskAction::start, gates.executionEnabled && !isFinishedForToday(status)};
}

std::vector<TaskMenuEntry> taskMoreMenuEntries(const TaskItem &task, RowGates gates)
{
    const TaskStatus status = task.status();
    const bool calendar = isCalendar(task);
    const bool finished = isFinishedForToday(status);
    std::vector<TaskMenuEntry> entries;
    if (!calendar)
        entries.push_back(
            item("完了", "", TaskAction::complete, gates.executionEnabled && task.hasStarted() && !finished));
    // For a calendar task this entry stays in the menu, disabled, whereas "完了" is left out
    // entirely.
    entries.push_back(
        item("明日へ送る", "", TaskAction::carryOverTomorrow, !calendar && gates.modificationEnabled && !finished));
    // Restoring and removing exclude each other, and a task closed today gets neither. A completed
    // one shows the removal disabled.
    if (status == TaskStatus::carriedOver || status == TaskStatus::removedFromToday)
        entries.push_back(item("今日に戻す", "", TaskAction::restoreToToday, gates.modificationEnabled));
    else if (status != TaskStatus::closedToday)
        entries.push_back(item("今日から外す", "", TaskAction::removeFromToday,
                               gates.modificationEnabled && status != TaskStatus::completed));
    entries.push_back(TaskMenuEntry::divider());
    // Both labels trigger the same action; only the wording differs for a calendar task.
    entries.push_back(
        item(calendar ? "Lumenrakeで非表示" : "削除", "", TaskAction::deleteTask, gates.modificationEnabled, true));
    return entries;
}

// Offers start or stop as well, which the other menu leaves to the row's primary button. The
// enabling conditions for the shared entries match taskMoreMenuEntries(), so a change to one
// belongs in both.
std::vector<TaskMenuEntry> taskContextMenuEntries(const TaskItem &task, RowGates gates)
{
    const TaskStatus status = task.status();
    const bool calendar = isCalendar(task);
    const bool finished = isFinishedForToday(status);
    std::vector<TaskMenuEntry> entries;
    // A calendar task skips this whole block, so its menu is just the divider and the hiding
    // entry.
    if (!calendar) {
        if (status == TaskStatus::running)
            entries.push_back(item("停止", "stop.fill", TaskAction::stop, gates.executionEnabled));
        else
            entries.push_back(item(task.hasStarted() ? "再開" : "開始", "play.fill", TaskAction::start,
                                   gates.executionEnabled && !finished));
        entries.push_back(
            item("完了", "checkmark", TaskAction::complete, gates.executionEnabled && task.hasStarted() && !finished));
        entries.push_back(TaskMenuEntry::divider());
        entries.push_back(item("明日へ送る", "arrowshape.turn.up.right", TaskAction::carryOverTomorrow,
                               gates.modificationEnabled && !finished));
        if (status == TaskStatus::carriedOver || status == TaskStatus::removedFromToday)
            entries.push_back(
                item("今日に戻す", "arrow.uturn.backward", TaskAction::restoreToToday, gates.modificationEnabled));
        else if (status != TaskStatus::closedToday)
            entries.push_back(item("今日から外す", "tray.and.arrow.down", TaskAction::removeFromToday,
                                   gates.modificationEnabled && status != TaskStatus::completed));
    }
    entries.push_back(TaskMenuEntry::divider());
    if (calendar)
        entries.push_back(
            item("Lumenrakeで非表示", "eye.slash", TaskAction::deleteTask, gates.modificationEnabled, true));
    else
        entries.push_back(item("削除", "trash", TaskAction::deleteTask, gates.modificationEnabled, true));
    return entries;
}

TaskRowPresentation presentTaskRow(const TaskItem &task, const QDateTime &now, const QDateTime &plannedStart,
                                   const QDateTime &plannedEnd, bool isSelected, RowGates gates)
{
    TaskRowPresentation row;
    const bool calendar = isCalendar(task);

    const Glyph glyph = statusGlyph(task);
    row.glyphSymbol = QString::fromUtf8(glyph.symbol);
    row.glyphColor = glyph.color;
    row.plannedStartText = plannedTimeText(plannedStart);
    // The arrow is added even when there is no end, giving "→ -"; taskRowAccessibleName() strips
    // it again.
    row.plannedEndText = QStringLiteral("→ ") + plannedTimeText(plannedEnd);
    row.plannedTimeColor = calendar ? ThemeColor::violet : ThemeColor::blue;

    row.title = task.title();
    row.firstAction = task.firstActionStorage().value_or(QString());
    row.isCalendarTask = calendar;
    if (!calendar) {
        const SourceBadge badge = sourceBadge(task.source());
        row.sourceSymbol = QString::fromUtf8(badge.symbol);
        row.sourceText = QString::fromUtf8(badge.text);
    }
    // Depends on the task having a predecessor it was carried over from, not on its own status
    // being carriedOver.
    row.showsCarriedOverText = task.carriedOverFromTaskId().has_value();
    if (calendar)
        row.calendarName = task.calendarName().value_or(QString());

    // For a calendar task these three texts keep their defaults, and the accessible name does not
    // read them either.
    if (!calendar) {
        row.estimateText = minutesText(task.estimatedMinutes());
        row.actualText = taskActualText(task);
        row.remainingText = taskRemainingText(task, now);
    }

    row.status = task.status();
    // Uses the same `now` as the remaining time, so the clock and the remaining text describe one
    // instant.
    row.statusText = taskStatusText(task, Projection::cumulativeSeconds(task, now));
    row.statusColor = taskStatusColor(task);

    row.primaryButton = taskPrimaryButton(task, gates);
    row.moreButtonFrameWidth = calendar ? 78 : 32;
    row.moreMenu = taskMoreMenuEntries(task, gates);

    row.background = rowBackground(task, isSelected);
    row.accentBar = accentBar(task, isSelected);
    row.contextMenu = taskContextMenuEntries(task, gates);
    row.isSelected = isSelected;
    // Must follow the title, the times, the status and the calendar name or work texts, since it
    // reads them from `row`; anything set later would be missing from what a screen reader says.
    row.accessibleName = taskRowAccessibleName(row);
    return row;
}
