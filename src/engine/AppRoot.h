#pragma once

#include "engine/AppSettings.h"
#include "engine/DailyInteractionPolicy.h"
#include "engine/InterruptionRecovery.h"
#include "engine/Services.h"
#include "integration/CalendarManager.h"
#include "model/LiveQuery.h"
#include "model/ModelContext.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ArchiveExport;
class PlanningEdits;
class PlanningSession;
class AutomaticBackup;

// The destinations of the main window's sidebar.
enum class TodaySidebarItem { today, review, routines, backlog, projects, tags };

// Where a dragged task is dropped in the Today list: in front of a task, or after the last one.
struct TaskDropTarget
{
    enum class Kind { before, end };
    Kind kind = Kind::end;
    QUuid taskID; // for `before`
    static TaskDropTarget before(const QUuid &id) { return {Kind::before, id}; }
    static TaskDropTarget end() { return {Kind::end, {}}; }
    bool operator==(const TaskDropTarget &) const = default;
};

// One decision of the end-of-day review for an unfinished task.
enum class ReviewDisposition { tomorrow, closeToday };
struct ReviewTaskAction
{
    QUuid taskID;
    ReviewDisposition disposition = ReviewDisposition::tomorrow;
    qint64 nextEstimateMinutes = 0;
    bool updateRoutine = false;
    bool operator==(const ReviewTaskAction &) const = default;
};

// The display-free owner of all application state: the model context and its live queries, the
// displayed moment `now`, the selection, the sheet flags, the settings, and the day's operations.
// Widgets read plain values from it and call its operations; the other subsystems plug into it
// through the interfaces of Services.h. Everything runs on the main thread.
//
// The day's operations are implemented in the engine's source files by topic: execution
// (TaskExecution.cpp), the day's lifecycle (DailyLifecycle.cpp), list editing, order moves,
// routine operations and interruptions.
class AppRoot : public QObject
{
    Q_OBJECT
public:
    AppRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings, QObject *parent = nullptr);
    // With a calendar manager over another store (tests).
    AppRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings,
            std::unique_ptr<CalendarManager> calendarManager, QObject *parent = nullptr);
    ~AppRoot() override;

    ModelContext &modelContext() { return *m_context; }
    AppSettings &settings() { return *m_settings; }
    RecordIndex &index() { return m_index; }
    // The one calendar manager, kept for the root's life.
    CalendarManager &calendarManager() { return *m_calendarManager; }
    // The calendar blocks the application uses: the manager's blocks without all-day events, while
    // the integration is on and access is allowed; otherwise none.
    QList<CalendarBlock> visibleCalendarBlocks() const;
    // The export of all data and the archive text the backups share with it.
    ArchiveExport &archiveExport() { return *m_archiveExport; }
    // The planning session (the root's planning hooks unless others are plugged in) and the
    // planning sheet's edits.
    PlanningSession &planningSession() { return *m_planningSession; }
    PlanningEdits &planningEdits() { return *m_planningEdits; }
    // The automatic backups and the latest-backup line; the application plugs it in as the backup
    // hook.
    AutomaticBackup &automaticBackup() { return *m_automaticBackup; }

    // ---- Live queries
    const std::vector<TaskItem *> &tasks() const { return m_tasks.records(); }
    const std::vector<TimeEntry *> &entries() const { return m_entries.records(); }
    const std::vector<RoutineItem *> &routines() const { return m_routines.records(); }
    const std::vector<DayPlan *> &dayPlans() const { return m_dayPlans.records(); }
    const std::vector<DayReview *> &dayReviews() const { return m_dayReviews.records(); }
    const std::vector<ProjectItem *> &projects() const { return m_projects.records(); }
    const std::vector<TagItem *> &tags() const { return m_tags.records(); }
    const std::vector<BacklogItem *> &backlogItems() const { return m_backlogItems.records(); }

    // ---- Services of other subsystems (absent until plugged in)
    void setNotificationScheduler(NotificationScheduler *s) { m_notifications = s; }
    void setPlanningHooks(PlanningHooks *h) { m_planning = h; }
    void setBackupHooks(BackupHooks *h) { m_backup = h; }
    void setCalendarHooks(CalendarHooks *h) { m_calendar = h; }
    void setStatusSurfaces(StatusSurfaces *s) { m_statusSurfaces = s; }
    // How deferred work is queued: the next turn of the event loop, or after a delay. Tests replace
    // it to run queued work explicitly.
    using Scheduler = std::function<void(int delayMs, std::function<void()>)>;
    void setScheduler(Scheduler scheduler) { m_scheduler = std::move(scheduler); }

    // ---- State
    const QDateTime &now() const { return m_now; }
    const std::optional<QUuid> &selectedTaskID() const { return m_selectedTaskID; }
    void setSelectedTaskID(std::optional<QUuid> id);
    TodaySidebarItem selectedSidebarItem() const { return m_selectedSidebarItem; }
    void setSelectedSidebarItem(TodaySidebarItem item);
    bool showingReview() const { return m_showingReview; }
    void setShowingReview(bool value);
    bool showingPlan() const { return m_showingPlan; }
    void setShowingPlan(bool value);
    bool isInspectorVisible() const { return m_isInspectorVisible; }
    void setInspectorVisible(bool value);
    bool isSidebarVisible() const { return m_isSidebarVisible; }
    void setSidebarVisible(bool value);
    bool showingSettings() const { return m_showingSettings; }
    void setShowingSettings(bool value);
    bool showingOnboarding() const { return m_showingOnboarding; }
    void setShowingOnboarding(bool value);
    bool showingSentryFeedback() const { return m_showingSentryFeedback; }
    void setShowingSentryFeedback(bool value);
    // Whether the Today list's completed and adjusted sections are open.
    bool completedExpanded() const { return m_completedExpanded; }
    void setCompletedExpanded(bool value);
    bool adjustedExpanded() const { return m_adjustedExpanded; }
    void setAdjustedExpanded(bool value);
    const QString &newTaskTitle() const { return m_newTaskTitle; }
    void setNewTaskTitle(const QString &text);
    const QString &newTaskEstimateText() const { return m_newTaskEstimateText; }
    void setNewTaskEstimateText(const QString &text);
    const std::optional<TaskDropTarget> &activeDropTarget() const { return m_activeDropTarget; }
    void setActiveDropTarget(std::optional<TaskDropTarget> target);
    const std::optional<QString> &persistenceErrorMessage() const { return m_persistenceErrorMessage; }
    void setPersistenceErrorMessage(std::optional<QString> message);
    // The alert's text: the message, or the fallback sentence while it is empty.
    QString persistenceAlertText() const;
    const std::optional<QString> &feedbackMessage() const { return m_feedbackMessage; }

    // ---- Saving and feedback
    // Saves the context. A failure sets the persistence error message to the label, "を保存できません
    // でした。", a line break and the error's description, and returns false: a caller never reports
    // success after it.
    bool saveChanges(const QString &label);
    // Sets the persistence error message as a failed save under `label` does.
    void reportSaveFailure(const QString &label, const QString &error);
    static QString saveFailureText(const QString &label, const QString &error);
    // Shows the confirmation toast for 2.4 seconds; a newer text replaces an older one.
    void showFeedback(const QString &text);

    // ---- Today's lists (current for `now`)
    const std::vector<TaskItem *> &todayTasks();
    const std::vector<TaskItem *> &activeTasks();
    std::vector<TaskItem *> completedTasks();
    std::vector<TaskItem *> adjustedTasks();
    std::vector<TaskItem *> notStartedTasks();
    std::vector<TaskItem *> startedTasks();
    std::vector<TimeEntry *> todayEntries();
    qint64 remainingEstimate();
    qint64 totalActual();
    QString formattedToday() const;

    // ---- Day gates
    bool canExecuteToday();
    bool canModifyToday();
    bool hasClosedReview(const QDateTime &date);
    DayPlan *todayPlan();
    DayPlan *persistedPlan(const QDateTime &date);
    // The Today pane's close-day action: opens the review, or the review history once closed.
    void requestCloseDay();

    // ---- Task execution
    TaskItem *selectedTask();
    TaskItem *runningTask();
    void start(TaskItem *task);
    void stop(TaskItem *task);
    void complete(TaskItem *task);
    void updateRunningQualification(const QDateTime &time);
    std::vector<TimeEntry *> fetchOpenEntries(const QUuid &taskID);
    void closeOpenEntry(TaskItem *task, const QDateTime &time);
    void close(const std::vector<TimeEntry *> &entries, TaskItem *task, const QDateTime &time);
    void closeOrphanEntries(const std::vector<TimeEntry *> &entries, const QDateTime &time);
    // Toolbar: start or stop, and complete, on the selected task.
    bool canToggleSelectedTask();
    bool canCompleteSelectedTask();
    void toggleSelectedTask();
    void completeSelectedTask();

    // ---- Start-up, tick and the new day
    void runStartupSequence();
    // The application became active again: the calendar is read afresh.
    void applicationBecameActive();
    void handleTick(const QDateTime &time);
    void transitionToNewDay(const QDateTime &date);
    void ensureTodayPlan();
    void reconcilePastExecution(const QDateTime &date);
    void applyCarryOver(const QDateTime &date);
    void generateRoutineTasks(const QDateTime &date);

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
    void closeDay(const QString &reviewText, const QString &varianceSummary,
                  const std::vector<ReviewTaskAction> &taskActions);

    // ---- Task-list editing
    double nextSortOrder(const std::optional<QDateTime> &day = std::nullopt);
    std::unique_ptr<TaskItem> makeTask(const BacklogItem &item, const QDateTime &plannedDate);
    void carryOverTomorrow(TaskItem *task);
    void removeFromToday(TaskItem *task);
    void restoreToToday(TaskItem *task);
    void deleteTask(TaskItem *task);
    void moveTaskToBacklog(TaskItem *task);
    // The replanning banner's actions, by task id.
    void sendSuggestedTaskToTomorrow(const QUuid &id);
    void removeSuggestedTaskFromToday(const QUuid &id);
    void moveSuggestedTaskToBacklog(const QUuid &id);
    void moveSuggestedTaskLater(const QUuid &id);
    void shortenSuggestedTaskEstimate(const QUuid &id);

    // ---- Execution order
    bool canMoveSelectedTask(int offset);
    void moveSelectedTask(int offset);
    void moveTask(TaskItem *task, int offset);
    void reorder(const QString &draggedTaskId, const TaskDropTarget &target);

    // ---- Routines
    RoutineItem *selectedRoutine();
    RoutineItem *routineWithId(const std::optional<QUuid> &id);
    void makeRoutine(TaskItem *task, RecurrenceType type);
    void unmakeRoutine(TaskItem *task);
    void deleteRoutine(RoutineItem *routine);
    void toggleRoutine(RoutineItem *routine);
    void applyRoutineEstimate(const QUuid &routineID, qint64 minutes);

    // ---- Interruptions
    std::optional<InterruptionRecoveryPresentation> interruptionRecovery();
    void addInterruptionAndStart();
    void resolveInterruptionRecovery(const InterruptionRecoveryProposal &proposal, bool resume);

Q_SIGNALS:
    // Root state other than the records changed (selection, flags, messages); coalesced.
    void stateChanged();
    // The tick moved `now`.
    void nowChanged();

private:
    void noteStateChange();
    void queue(std::function<void()> work, int delayMs = 0);
    template<class T>
    std::vector<T *> fetchAllOr(const LiveQuery<T> &fallback);
    DailyInteractionPolicy todayPolicy();
    TaskItem *firstTaskWithId(const std::vector<TaskItem *> &list, const QUuid &id);
    // The first task with the id in the task query's order, without sorting the whole query.
    TaskItem *firstInTaskQuery(const QUuid &id);
    // A new day plan's times from the settings.
    struct PlanTimes
    {
        QDateTime start;
        QDateTime end;
    };
    PlanTimes defaultPlanTimes(const QDateTime &date);
    void insertDefaultPlan(const QDateTime &date);
    // Reads the clock once for an operation, entering a new day first when the clock is already in
    // it; the operation stamps everything it does with the returned moment.
    QDateTime readClock();
    void startAt(TaskItem *task, const QDateTime &clock);
    void stopAt(TaskItem *task, const QDateTime &clock);
    // Stops a task the carry-over takes while it runs, crediting its time.
    void stopForCarryOver(TaskItem *task, const QDateTime &now);
    void renumber(const std::vector<TaskItem *> &ordered, bool onlyChanged);

    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<CalendarManager> m_calendarManager;
    RecordIndex &m_index;
    LiveQuery<TaskItem> m_tasks;
    LiveQuery<TimeEntry> m_entries;
    LiveQuery<RoutineItem> m_routines;
    LiveQuery<DayPlan> m_dayPlans;
    LiveQuery<DayReview> m_dayReviews;
    LiveQuery<ProjectItem> m_projects;
    LiveQuery<TagItem> m_tags;
    LiveQuery<BacklogItem> m_backlogItems;
    std::unique_ptr<ArchiveExport> m_archiveExport;
    std::unique_ptr<AutomaticBackup> m_automaticBackup;
    std::unique_ptr<PlanningSession> m_planningSession;
    std::unique_ptr<PlanningEdits> m_planningEdits;

    NotificationScheduler *m_notifications = nullptr;
    PlanningHooks *m_planning = nullptr;
    BackupHooks *m_backup = nullptr;
    CalendarHooks *m_calendar = nullptr;
    StatusSurfaces *m_statusSurfaces = nullptr;
    Scheduler m_scheduler;

    QDateTime m_now;
    std::optional<QUuid> m_selectedTaskID;
    TodaySidebarItem m_selectedSidebarItem = TodaySidebarItem::today;
    bool m_showingReview = false;
    bool m_showingPlan = false;
    bool m_isInspectorVisible = false;
    bool m_isSidebarVisible = true;
    bool m_showingSettings = false;
    bool m_showingOnboarding = false;
    bool m_showingSentryFeedback = false;
    bool m_completedExpanded = true;
    bool m_adjustedExpanded = false;
    QString m_newTaskTitle;
    QString m_newTaskEstimateText = QStringLiteral("25");
    std::optional<TaskDropTarget> m_activeDropTarget;
    std::optional<QString> m_persistenceErrorMessage;
    std::optional<QString> m_feedbackMessage;
    quint64 m_feedbackToken = 0;
    bool m_statePosted = false;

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
