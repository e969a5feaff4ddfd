#pragma once

#include "engine/DayState.h"
#include "model/StoredEnums.h"

#include <array>
#include <functional>

class RoutineOperations;
class TaskExecution;

// One decision of the end-of-day review for an unfinished task: carried over to tomorrow (the
// default) or closed as part of today's record. Its raw strings never reach a file; rawValue(),
// fromRawValue() and allCases() work on it as on the stored enumerations.
enum class ReviewDisposition { tomorrow, closeToday };
template<>
struct EnumNames<ReviewDisposition>
{
    static constexpr std::array<const char *, 2> names{"tomorrow", "closeToday"};
};
struct ReviewTaskAction
{
    QUuid taskID;
    ReviewDisposition disposition = ReviewDisposition::tomorrow;
    qint64 nextEstimateMinutes = 0;
    bool updateRoutine = false;
    bool operator==(const ReviewTaskAction &) const = default;
};

// The day's own life: the start-up sequence, the tick and the new day (reconciling work left
// running, carry-over, the day plan, routine tasks), the day plan's times and condition, starting
// the day and closing it. It stops a running task through TaskExecution and adopts review estimates
// into routines through RoutineOperations.
class DailyLifecycle : public DayTicker
{
public:
    // `nowChanged` is called whenever the tick moves `now`. The lifecycle plugs itself into the day
    // as its ticker (`DayServices::ticker`), so that an operation that finds the clock already in
    // the next day enters it first.
    DailyLifecycle(DayState &day, TaskExecution &execution, RoutineOperations &routines,
                   std::function<void()> nowChanged = {});
    ~DailyLifecycle() override;
    DailyLifecycle(const DailyLifecycle &) = delete;
    DailyLifecycle &operator=(const DailyLifecycle &) = delete;

    // ---- Start-up, tick and the new day
    void runStartupSequence();
    // The application became active again: the calendar is read afresh.
    void applicationBecameActive();
    void handleTick(const QDateTime &time) override;
    void transitionToNewDay(const QDateTime &date);
    void ensureTodayPlan();
    void reconcilePastExecution(const QDateTime &date);
    // Closes every open entry whose task is not running (or is gone), at the end of the day its
    // work began on and never after `now`, the way work left running on earlier days is closed.
    void closeEntriesOfRestingTasks(const QDateTime &now);
    void applyCarryOver(const QDateTime &date);
    void generateRoutineTasks(const QDateTime &date);
    // After an import: the start-up's day repairs for the day of `now`, read once, then the
    // selection of the running task, else the first active one. Saves nothing itself.
    void repairAfterImport();

    // ---- Day plan times and day start
    QDateTime dayStartTime();
    void setDayStartTime(const QDateTime &time);
    QDateTime dayEndTime();
    void setDayEndTime(const QDateTime &time);
    static qint64 minutesFromMidnight(const QDateTime &time);
    void updateDayPlan(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);
    DayCondition dayCondition();
    void setDayCondition(DayCondition condition);
    void saveTodayPlan();
    void startToday();

    // ---- Closing the day
    // The Today pane's close-day action: opens the review, or the review history once closed.
    void requestCloseDay();
    // Returns whether the day was closed: false, with nothing changed, when today was not started
    // or is already closed (also when the clock has passed midnight since the review opened).
    bool closeDay(const QString &reviewText, const QString &varianceSummary,
                  const std::vector<ReviewTaskAction> &taskActions);

    // The selection a window starts with: the running task, else the first active one, else none
    // (the start-up sequence, and the main window coming back after it was closed to the tray).
    void selectRunningOrFirstActiveTask();

private:
    // A new day plan's times from the settings.
    struct PlanTimes
    {
        QDateTime start;
        QDateTime end;
    };
    PlanTimes defaultPlanTimes(const QDateTime &date);
    void insertDefaultPlan(const QDateTime &date);
    // Stops a task the carry-over takes while it runs, crediting its time.
    void stopForCarryOver(TaskItem *task, const QDateTime &now);
    // Closes the entries by task, each group at the end of the day its earliest entry began on and
    // never after `limit`, credits the task and puts a running or resting one back to rest.
    void closeOpenEntries(const std::vector<TimeEntry *> &open, const QDateTime &limit);

    DayState &m_day;
    TaskExecution &m_execution;
    RoutineOperations &m_routines;
    std::function<void()> m_nowChanged;
};
