/*
 * Turns a task and plain rectangles into the values a panel needs, without touching a window. The
 * running task, the active list and a moment become a CompactExecutionPanelState; the presentation
 * is then built from that state alone, so tasks are read only in the first step. Display modes are
 * converted to and from their stored text, and the window's corner is chosen from a saved frame
 * and the screen areas.
 */
#include "CompactExecutionPanel.h"

#include "engine/Projection.h"
#include "model/Models.h"
#include "model/Saturating.h"
#include "model/UserCalendar.h"

#include <QLocale>

#include <algorithm>

QString compactPanelDisplayModeRawValue(CompactPanelDisplayMode mode)
{
    switch (mode) {
    case CompactPanelDisplayMode::off: return QStringLiteral("off");
    case CompactPanelDisplayMode::runningOnly: return QStringLiteral("runningOnly");
    }
    // Reached only by a value outside the enum; it then gets the text of the default mode.
    return QStringLiteral("runningOnly");
}

// Compares with the texts the writer gives, so the two directions cannot drift apart. A new mode
// must also join the list in this loop, or its own text would read as none.
std::optional<CompactPanelDisplayMode> compactPanelDisplayModeFromRawValue(const QString &raw)
{
    for (const CompactPanelDisplayMode mode : {CompactPanelDisplayMode::off, CompactPanelDisplayMode::runningOnly}) {
        if (raw == compactPanelDisplayModeRawValue(mode))
            return mode;
    }
    return std::nullopt;
}

CompactPanelDisplayMode compactPanelDisplayModeReading(const QString &stored)
{
    return stored == compactPanelDisplayModeRawValue(CompactPanelDisplayMode::off)
        ? CompactPanelDisplayMode::off
        : CompactPanelDisplayMode::runningOnly;
}

std::optional<CompactExecutionPanelState> CompactExecutionPanelState::make(TaskItem *runningTask,
                                                                           const std::vector<TaskItem *> &activeTasks,
                                                                           const QDateTime &now)
{
    if (!runningTask)
        return std::nullopt;
    const TaskItem &task = *runningTask;
    CompactExecutionPanelState state;
    state.taskID = task.id();
    state.taskTitle = task.title();
    state.firstAction = task.firstAction();
    state.elapsedSeconds = Projection::cumulativeSeconds(task, now);
    state.isRunning = task.statusRaw() == u"running";
    // Takes the first task in list order that is not running, even one placed before the running
    // task: with A waiting, B running and C waiting, the next title is A's.
    for (const TaskItem *other : activeTasks) {
        if (other->statusRaw() != u"running") {
            state.nextTaskTitle = other->title();
            break;
        }
    }
    // The comparison is strict: with an estimate of 25 minutes, 1500 elapsed seconds are not yet
    // exceeded and 1501 are. A negative elapsed time counts as 0 here, though the state keeps it
    // as it came.
    const qint64 overrun = saturatingSub(std::max<qint64>(state.elapsedSeconds, 0),
                                         saturatingMul(task.estimatedMinutes(), 60));
    state.isTaskEstimateExceeded = overrun > 0;
    if (!state.isTaskEstimateExceeded) {
        // An estimate too large for a date has no completion time to show.
        const QDateTime end = now.addSecs(Projection::remainingSeconds(task, now));
        if (end.isValid())
            state.estimatedTaskCompletionTime = end;
    }
    // Matches by id, not by pointer. A task missing from the list keeps both move flags false; the
    // first of three can only move later, the last only earlier.
    const auto position = std::find_if(activeTasks.begin(), activeTasks.end(),
                                       [&](const TaskItem *t) { return t->id() == task.id(); });
    if (position != activeTasks.end()) {
        state.canMoveEarlier = position != activeTasks.begin();
        state.canMoveLater = position + 1 != activeTasks.end();
    }
    return state;
}

QString CompactExecutionPanelState::estimatedTaskCompletionText() const
{
    // Must come before the test for a time: an exceeded state carries none and would otherwise
    // show the dash.
    if (isTaskEstimateExceeded)
        return QStringLiteral("超過中");
    if (!estimatedTaskCompletionTime)
        return QStringLiteral("—");
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(UserCalendar::current().toLocal(*estimatedTaskCompletionTime), QStringLiteral("H:mm"));
}

QString CompactExecutionPanelState::elapsedText(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    const auto twoDigits = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // 3599 gives "59:59" and 3600 gives "1:00:00". For 3725 the minutes are 3725 % 3600 = 125,
    // divided by 60 = 2, and the seconds 3725 % 60 = 5. Hours are neither padded nor capped.
    if (s < 3600)
        return twoDigits(s / 60) + u':' + twoDigits(s % 60);
    return QString::number(s / 3600) + u':' + twoDigits(s % 3600 / 60) + u':' + twoDigits(s % 60);
}

CompactExecutionPanelPresentation CompactExecutionPanelPresentation::make(const CompactExecutionPanelState &state)
{
    CompactExecutionPanelPresentation p;
    p.title = state.taskTitle;
    p.titleAccessibleName = QStringLiteral("実行中のタスク、") + state.taskTitle;
    p.elapsed = CompactExecutionPanelState::elapsedText(state.elapsedSeconds);
    p.elapsedAccessibleName = QStringLiteral("経過時間、") + p.elapsed;
    p.firstAction = state.firstAction;
    // Without a first action the accessible name stays empty, so the prefix is never announced
    // alone.
    if (!state.firstAction.isEmpty())
        p.firstActionAccessibleName = QStringLiteral("最初の一手、") + state.firstAction;
    p.nextTask = state.nextTaskTitle.value_or(QStringLiteral("なし"));
    p.completionTime = state.estimatedTaskCompletionText();
    p.runTitle = state.isRunning ? QStringLiteral("停止") : QStringLiteral("再開");
    p.runSymbol = state.isRunning ? QStringLiteral("pause.fill") : QStringLiteral("play.fill");
    p.canMoveEarlier = state.canMoveEarlier;
    p.canMoveLater = state.canMoveLater;
    return p;
}

std::optional<QPoint> compactPanelOrigin(const std::optional<QRect> &saved, const QList<QRect> &screenAreas,
                                         const std::optional<QRect> &primaryArea)
{
    // One overlapping area is enough, and the saved corner is returned unchanged, not moved to fit
    // the screen.
    if (saved && saved->isValid()) {
        for (const QRect &area : screenAreas) {
            if (area.intersects(*saved))
                return saved->topLeft();
        }
    }
    // An area at x 0 and 1920 wide gives x = 1540. The sum of x and width is used because
    // QRect::right() is one less.
    if (!primaryArea)
        return std::nullopt;
    // 360 wide, 20 from the right edge; 20 below the top edge.
    return QPoint(primaryArea->x() + primaryArea->width() - 380, primaryArea->y() + 20);
}
