#pragma once

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class TaskItem;

// The floating execution panel's values, display-free: the setting that allows it, the rule that
// enables it for the day, what it shows of the running task and what its controls do.

// The values of the `compactPanelDisplayMode` setting, in the order a picker offers them.
enum class CompactPanelDisplayMode { off, runningOnly };

// The stored text of a mode ("off", "runningOnly").
QString compactPanelDisplayModeRawValue(CompactPanelDisplayMode mode);
// The mode a text names exactly; none for any other text.
std::optional<CompactPanelDisplayMode> compactPanelDisplayModeFromRawValue(const QString &raw);
// How the stored setting is read: "off" is off, and every other text (a misspelling, a value of a
// later version) allows the panel, as the default does.
CompactPanelDisplayMode compactPanelDisplayModeReading(const QString &stored);

// Whether the panel may show on the current day. The running task and the application's activation
// are recorded but decide nothing here: the controller adds them to the showing condition.
struct CompactPanelPolicy
{
    CompactPanelDisplayMode displayMode = CompactPanelDisplayMode::runningOnly;
    std::optional<QDateTime> dayStartedAt; // absent: no plan for today, or the day not started
    bool dayClosed = false;
    bool hasRunningTask = false;
    bool appIsActive = false;

    bool isEnabled() const { return displayMode != CompactPanelDisplayMode::off && dayStartedAt && !dayClosed; }
    bool operator==(const CompactPanelPolicy &) const = default;
};

// What the panel shows of the task that runs.
struct CompactExecutionPanelState
{
    QUuid taskID;
    QString taskTitle;
    QString firstAction; // empty when the task has none
    qint64 elapsedSeconds = 0;
    bool isRunning = false;
    std::optional<QString> nextTaskTitle;
    std::optional<QDateTime> estimatedTaskCompletionTime; // absent once the estimate is exceeded
    bool isTaskEstimateExceeded = false;
    bool canMoveEarlier = false;
    bool canMoveLater = false;

    bool operator==(const CompactExecutionPanelState &) const = default;

    // The state of the first running task of today at `now`, with the next task and the move flags
    // taken from today's active list; absent when nothing runs.
    static std::optional<CompactExecutionPanelState> make(TaskItem *runningTask,
                                                          const std::vector<TaskItem *> &activeTasks,
                                                          const QDateTime &now);

    // "超過中" once the estimate is exceeded, else the completion time as "H:mm" in the user's zone,
    // or "—" without one.
    QString estimatedTaskCompletionText() const;
    // Below an hour minutes and seconds ("00:59"), from an hour on hours, minutes and seconds
    // ("1:02:05"); a negative value reads as 00:00.
    static QString elapsedText(qint64 seconds);
};

// What the panel's controls call. The root binds the first four to the running task; `close` is
// wrapped by the controller, which dismisses the panel for the task.
struct CompactExecutionPanelActions
{
    std::function<void()> toggleRunning;
    std::function<void()> complete;
    std::function<void()> moveEarlier;
    std::function<void()> moveLater;
    std::function<void()> close;
};

// The panel's texts and flags as the widget draws them.
struct CompactExecutionPanelPresentation
{
    QString title;
    QString titleAccessibleName; // "実行中のタスク、" + title
    QString elapsed;
    QString elapsedAccessibleName; // "経過時間、" + elapsed
    QString firstAction;           // empty: no first-action row
    QString firstActionAccessibleName;
    QString nextTask;       // the next title, or "なし"
    QString completionTime; // "超過中", "—" or "H:mm"
    QString runTitle;       // "停止" while running, else "再開"
    QString runSymbol;      // "pause.fill" or "play.fill"
    bool canMoveEarlier = false;
    bool canMoveLater = false;

    bool operator==(const CompactExecutionPanelPresentation &) const = default;

    static CompactExecutionPanelPresentation make(const CompactExecutionPanelState &state);
};

// Where the panel's top-left corner goes when its window is created: where the user left it, when
// that frame still touches one of the present screens (`screenAreas`); otherwise 20 pixels in from
// the right and top edges of the primary screen's available area. Absent without a primary screen:
// the panel is then centred.
std::optional<QPoint> compactPanelOrigin(const std::optional<QRect> &saved, const QList<QRect> &screenAreas,
                                         const std::optional<QRect> &primaryArea);
