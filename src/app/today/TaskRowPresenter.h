#pragma once

#include "kit/ThemeTokens.h"

#include <QDateTime>
#include <QString>

#include <optional>

#include <vector>

class TaskItem;

// What a task row of the Today list shows and offers, as plain values: texts, colour tokens,
// symbol names, the row's buttons and its two menus as data. The row widget draws this and calls
// the root's operation behind each action; it decides nothing itself.

// The task operations a row can call.
enum class TaskAction { start, stop, complete, carryOverTomorrow, removeFromToday, restoreToToday, deleteTask };

// The two gates of today: tasks may be run (the day was started and not closed), and today's
// list may be changed (the day was not closed).
struct RowGates
{
    bool executionEnabled = false;
    bool modificationEnabled = false;
};

// One entry of a menu: an action item or a divider. A disabled item stays visible.
struct TaskMenuEntry
{
    bool isDivider = false;
    QString text;
    QString symbol; // empty: no symbol
    TaskAction action = TaskAction::start;
    bool enabled = false;
    bool destructive = false;

    static TaskMenuEntry divider() { return TaskMenuEntry{true, {}, {}, TaskAction::start, false, false}; }
    bool operator==(const TaskMenuEntry &) const = default;
};

// The row's icon button that starts or stops the task; absent for a calendar task.
struct PrimaryButtonPresentation
{
    bool visible = false;
    QString symbol;
    QString help;
    TaskAction action = TaskAction::start;
    bool enabled = false;
    bool operator==(const PrimaryButtonPresentation &) const = default;
};

// The fill behind the row: a theme colour at an opacity, or the system's selected-content colour
// at an opacity.
struct RowBackground
{
    bool selectionColor = false;
    ThemeColor color = ThemeColor::background;
    double opacity = 1.0;
    bool operator==(const RowBackground &) const = default;
};

// The bar along the row's left edge; width 0 means none.
struct AccentBar
{
    ThemeColor color = ThemeColor::blue;
    int width = 0;
    bool operator==(const AccentBar &) const = default;
};

struct TaskRowPresentation
{
    // Cell 1: the status glyph and the planned span.
    QString glyphSymbol;
    ThemeColor glyphColor = ThemeColor::secondaryText;
    QString plannedStartText; // "9:05"; "-" for no time
    QString plannedEndText;   // "→ 9:30"; "→ -" for no time
    ThemeColor plannedTimeColor = ThemeColor::blue;

    // Cell 2: title, first step and the badge line.
    QString title;
    QString firstAction;         // empty: no first-step line
    bool isCalendarTask = false; // the badge line starts with the "Calendar予定" capsule
    QString sourceSymbol;        // for other tasks: the source's symbol and text
    QString sourceText;
    bool showsCarriedOverText = false; // the second "繰り越し"
    QString calendarName;              // empty: none

    // Cells 3 to 5; all empty for a calendar task.
    QString estimateText;
    QString actualText;
    QString remainingText;

    // Cell 6. A change of `status` animates the row's colours.
    TaskStatus status = TaskStatus::planned;
    QString statusText;
    ThemeColor statusColor = ThemeColor::plannedStatus;

    // Cell 7.
    PrimaryButtonPresentation primaryButton;
    // The more-actions button sits in a frame 78 wide for a calendar task, 32 otherwise.
    int moreButtonFrameWidth = 32;
    std::vector<TaskMenuEntry> moreMenu;

    RowBackground background;
    AccentBar accentBar;
    std::vector<TaskMenuEntry> contextMenu;

    // Whether the row is the selected one (the list's current row).
    bool isSelected = false;
    // What a screen reader says for the row: what a sighted user reads in it, in the order shown,
    // without what changes every second (the running clock), so that the name changes only when
    // what it says does.
    QString accessibleName;

    bool operator==(const TaskRowPresentation &) const = default;
};

// The row of a task at `now` with its planned span; an invalid time of the span shows as "-".
TaskRowPresentation presentTaskRow(const TaskItem &task, const QDateTime &now, const QDateTime &plannedStart,
                                   const QDateTime &plannedEnd, bool isSelected, RowGates gates);

// The row's accessible name: title, status, planned span and, for a task of this app, its
// estimate, actual and remaining time ("メール返信、実行中、9:05から9:15、見積 10分、実績 なし、残り 8分").
// A span without a start reads "9:51まで"; one with neither time is left out.
QString taskRowAccessibleName(const TaskRowPresentation &row);

// The recorded time: "-" for none, seconds below a minute ("42秒"), else the stored minutes.
QString taskActualText(const TaskItem &task);
// The time left of the estimate, or "超過 " and the time over it, in started minutes.
QString taskRemainingText(const TaskItem &task, const QDateTime &now);
// The status cell's text: "実行中 01:05" for a running task, with its worked seconds.
QString taskStatusText(const TaskItem &task, qint64 elapsedSeconds);
ThemeColor taskStatusColor(const TaskItem &task);

PrimaryButtonPresentation taskPrimaryButton(const TaskItem &task, RowGates gates);
// The entries behind the row's "その他" button.
std::vector<TaskMenuEntry> taskMoreMenuEntries(const TaskItem &task, RowGates gates);
// The entries of the row's context menu.
std::vector<TaskMenuEntry> taskContextMenuEntries(const TaskItem &task, RowGates gates);
