#pragma once

#include "engine/DailyInteractionPolicy.h"
#include "engine/DayWork.h"
#include "engine/Presentation.h"
#include "engine/Services.h"
#include "model/LiveQuery.h"
#include "model/ModelContext.h"

#include <functional>
#include <optional>
#include <vector>

class AppSettings;

// The services of other subsystems the day's operations call; each is absent until plugged in.
struct DayServices
{
    NotificationScheduler *notifications = nullptr;
    PlanningHooks *planning = nullptr;
    BackupHooks *backup = nullptr;
    CalendarHooks *calendar = nullptr;
    StatusSurfaces *statusSurfaces = nullptr;
    // Set by the day's lifecycle itself (DailyLifecycle's constructor).
    DayTicker *ticker = nullptr;
};

// The state every operation of the day shares, and the reads they all build on: the context with
// its index and live queries, the settings, the other subsystems' services, the displayed moment
// `now`, the selection, today's task lists, the day's gates, the labelled save and the reading of
// the clock. The root owns one; each operation class is given it with the other operation classes
// it calls, so its constructor says what it needs.
class DayState
{
public:
    // How deferred work is queued: the next turn of the event loop, or after a delay.
    using Scheduler = std::function<void(int delayMs, std::function<void()>)>;

    DayState(ModelContext &context, AppSettings &settings, Presentation &presentation, Scheduler scheduler);

    ModelContext &context;
    RecordIndex &index;
    AppSettings &settings;
    Presentation &presentation;
    DayServices services;
    Scheduler scheduler;

    // ---- Live queries
    LiveQuery<TaskItem> tasks;
    LiveQuery<TimeEntry> entries;
    LiveQuery<RoutineItem> routines;
    LiveQuery<DayPlan> dayPlans;
    LiveQuery<DayReview> dayReviews;
    LiveQuery<ProjectItem> projects;
    LiveQuery<TagItem> tags;
    LiveQuery<BacklogItem> backlogItems;

    // ---- The displayed moment and the selection
    // The moment the window shows, which the lifecycle's tick moves (an operation's own moment is
    // readClock()'s).
    const QDateTime &now() const { return m_now; }
    const std::optional<QUuid> &selectedTaskID() const { return m_selectedTaskID; }
    void setSelectedTaskID(std::optional<QUuid> id);

    // Reads the clock once for an operation, entering a new day first when the clock is already in
    // it; the operation stamps everything it does with the returned moment.
    QDateTime readClock();
    void queue(std::function<void()> work, int delayMs = 0) { scheduler(delayMs, std::move(work)); }

    // ---- Saving
    // Saves the context. A failure sets the persistence error message to the label, "を保存できません
    // でした。", a line break and the error's description, and returns false: a caller never reports
    // success after it.
    bool saveChanges(const QString &label);
    // Sets the persistence error message as a failed save under `label` does.
    void reportSaveFailure(const QString &label, const QString &error);
    static QString saveFailureText(const QString &label, const QString &error);
    // The alert's sentence when a save failed without a description.
    static QString saveFallbackText();
    // Whether every stored record is in memory, reading the history first when it is not. An
    // operation that changes every record that matches (all tasks of a routine, say) asks this
    // before it changes anything: when the history cannot be read it reports that under `label`, as
    // a failed save does, and must then change nothing, so that no stored record is left behind.
    bool requireHistory(const QString &label);

    // ---- Today's tasks (current for `now`)
    const std::vector<TaskItem *> &todayTasks();
    const std::vector<TaskItem *> &activeTasks();
    TaskItem *selectedTask();
    TaskItem *runningTask();
    // Today's completed tasks (calendar tasks aside), those adjusted away from today, those not
    // started yet, and those started but not completed, each in today's order.
    std::vector<TaskItem *> completedTasks();
    std::vector<TaskItem *> adjustedTasks();
    std::vector<TaskItem *> notStartedTasks();
    std::vector<TaskItem *> startedTasks();
    // Today's time entries in their order.
    std::vector<TimeEntry *> todayEntries();
    // When each task was worked on today, from the entries in memory (today's and those of
    // yesterday that reach past midnight); an open entry counts up to `now`.
    WorkSpans todayWorkSpans();
    // The minutes left of today's active tasks at `now`, and the minutes worked on today's tasks.
    qint64 remainingEstimate();
    qint64 totalActual();
    // Today's date as the window's title shows it ("2024年5月1日（水）").
    QString formattedToday() const;
    static TaskItem *firstTaskWithId(const std::vector<TaskItem *> &list, const QUuid &id);
    // The first task with the id in the task query's order, without sorting the whole query.
    TaskItem *firstInTaskQuery(const QUuid &id);
    // All records of a type from the context, or the live query's when the context cannot list them.
    template<class T>
    std::vector<T *> fetchAllOr(const LiveQuery<T> &fallback);

    // ---- Day gates
    bool hasClosedReview(const QDateTime &date);
    DayPlan *todayPlan();
    DayPlan *persistedPlan(const QDateTime &date);
    DailyInteractionPolicy todayPolicy();
    bool canExecuteToday();
    bool canModifyToday();

private:
    // Only the lifecycle's tick moves the displayed moment.
    friend class DailyLifecycle;
    void setNow(const QDateTime &time) { m_now = time; }

    QDateTime m_now;
    std::optional<QUuid> m_selectedTaskID;

    // Today's lists are derived from the task index; they are rebuilt when a task changed or the
    // day of `now` moved, and otherwise served as they are.
    struct TodayCache
    {
        quint64 generation = ~quint64(0);
        qint64 day = 0;
        std::vector<TaskItem *> today;
        std::vector<TaskItem *> active;
    } m_todayCache;
    void refreshTodayCache();
};

template<class T>
std::vector<T *> DayState::fetchAllOr(const LiveQuery<T> &fallback)
{
    if (auto fetched = context.fetchAll<T>())
        return std::vector<T *>(fetched->begin(), fetched->end());
    // The query sorts itself on its first read, so it is read only when it is needed.
    return fallback.records();
}
