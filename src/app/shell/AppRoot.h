#pragma once

#include "engine/AppSettings.h"
#include "engine/DailyLifecycle.h"
#include "engine/DayState.h"
#include "engine/ExecutionOrder.h"
#include "engine/Interruptions.h"
#include "engine/RoutineOperations.h"
#include "engine/TaskExecution.h"
#include "engine/TaskListEditing.h"
#include "integration/CalendarManager.h"
#include "integration/CompactExecutionPanel.h"
#include "planning/TaskEntry.h"
#include "review/ReviewHistoryOperations.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ArchiveExport;
class ArchiveImportFlow;
class ClassificationCatalog;
class PlanningEdits;
class PlanningSession;
class AutomaticBackup;
class BacklogOperations;
class CalendarIntegration;
class OnboardingFlow;

// The one front door of the application's state. It owns the model context, the settings and the
// calendar manager, the day's shared state (DayState: live queries, `now`, the selection, today's
// lists and gates, the labelled save) and one object per capability of the day's operations
// (TaskExecution, DailyLifecycle, TaskListEditing, ExecutionOrder, RoutineOperations,
// Interruptions, and the planning subsystem's TaskEntry), each given only the state and the other operations it needs. The root forwards
// their operations under their own names, so callers write `root.start(task)`, and exposes the
// objects for callers that want one capability. What the operations change in the window (sheets,
// entry texts, the drop highlight, the alert and the toast) goes to the Presentation the root is
// given: the window's state, which the application layer owns, keeps for the root's life and makes
// anew for each new root. Everything runs on the main thread.
class AppRoot : public QObject
{
    Q_OBJECT
public:
    // `presentation` must outlive the root.
    AppRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings, Presentation &presentation,
            QObject *parent = nullptr);
    // With a calendar manager over another store (tests).
    AppRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings,
            std::unique_ptr<CalendarManager> calendarManager, Presentation &presentation, QObject *parent = nullptr);
    ~AppRoot() override;

    ModelContext &modelContext() { return *m_context; }
    AppSettings &settings() { return *m_settings; }
    RecordIndex &index() { return m_day.index; }
    // The one calendar manager, kept for the root's life.
    CalendarManager &calendarManager() { return *m_calendarManager; }
    // The calendar blocks the application uses: the manager's blocks without all-day events, while
    // the integration is on and access is allowed; otherwise none.
    QList<CalendarBlock> visibleCalendarBlocks() const;
    // The calendar controls and the mirroring of events into calendar tasks; the application plugs
    // its controls in as the calendar hook.
    CalendarIntegration &calendarIntegration() { return *m_calendarIntegration; }
    // The export of all data and the archive text the backups share with it.
    ArchiveExport &archiveExport() { return *m_archiveExport; }
    // The project and tag catalogs' create and delete operations.
    ClassificationCatalog &classificationCatalog() { return *m_classificationCatalog; }
    // The planning session (the root's planning hooks unless others are plugged in) and the
    // planning sheet's edits.
    PlanningSession &planningSession() { return *m_planningSession; }
    PlanningEdits &planningEdits() { return *m_planningEdits; }
    // The automatic backups and the latest-backup line; the application plugs it in as the backup
    // hook.
    AutomaticBackup &automaticBackup() { return *m_automaticBackup; }
    // The user's import of an archive file (its importData() is the settings sheet's action).
    ArchiveImportFlow &archiveImport() { return *m_archiveImport; }
    // When onboarding shows and what follows it.
    OnboardingFlow &onboarding() { return *m_onboarding; }
    void presentOnboardingFromSettings();
    void completeOnboarding(bool shouldStartPlanning);

    // ---- What the operations change in the window, and the operation objects
    Presentation &presentation() { return m_day.presentation; }
    const Presentation &presentation() const { return m_day.presentation; }
    DayState &day() { return m_day; }
    TaskExecution &execution() { return m_execution; }
    DailyLifecycle &lifecycle() { return m_lifecycle; }
    TaskListEditing &listEditing() { return m_listEditing; }
    ExecutionOrder &executionOrder() { return m_order; }
    RoutineOperations &routineOperations() { return m_routineOperations; }
    Interruptions &interruptions() { return m_interruptions; }
    TaskEntry &taskEntry() { return m_taskEntry; }
    // The review history's reads (the closed reviews, the weekly comparison) and its save.
    ReviewHistoryOperations &reviewHistory() { return m_reviewHistory; }
    // Adding, moving and deleting backlog items.
    BacklogOperations &backlog() { return *m_backlog; }

    // ---- Live queries
    const std::vector<TaskItem *> &tasks() const { return m_day.tasks.records(); }
    const std::vector<TimeEntry *> &entries() const { return m_day.entries.records(); }
    const std::vector<RoutineItem *> &routines() const { return m_day.routines.records(); }
    const std::vector<DayPlan *> &dayPlans() const { return m_day.dayPlans.records(); }
    const std::vector<DayReview *> &dayReviews() const { return m_day.dayReviews.records(); }
    const std::vector<ProjectItem *> &projects() const { return m_day.projects.records(); }
    const std::vector<TagItem *> &tags() const { return m_day.tags.records(); }
    const std::vector<BacklogItem *> &backlogItems() const { return m_day.backlogItems.records(); }

    // ---- Services of other subsystems (absent until plugged in)
    void setNotificationScheduler(NotificationScheduler *s) { m_day.services.notifications = s; }
    void setPlanningHooks(PlanningHooks *h) { m_day.services.planning = h; }
    void setBackupHooks(BackupHooks *h) { m_day.services.backup = h; }
    void setCalendarHooks(CalendarHooks *h) { m_day.services.calendar = h; }
    void setStatusSurfaces(StatusSurfaces *s) { m_day.services.statusSurfaces = s; }
    // How deferred work is queued: the next turn of the event loop, or after a delay. Tests replace
    // it to run queued work explicitly.
    using Scheduler = DayState::Scheduler;
    void setScheduler(Scheduler scheduler) { m_day.scheduler = std::move(scheduler); }

    // ---- State
    const QDateTime &now() const { return m_day.now; }
    const std::optional<QUuid> &selectedTaskID() const { return m_day.selectedTaskID(); }
    void setSelectedTaskID(std::optional<QUuid> id) { m_day.setSelectedTaskID(std::move(id)); }

    // ---- The floating panel's setting (the settings sheet's picker is bound to these)
    // The stored `compactPanelDisplayMode`: "off" is off, every other text allows the panel.
    CompactPanelDisplayMode compactPanelDisplayMode() const;
    // Stores the mode's text and refreshes the panel at once for `now`.
    void setCompactPanelDisplayMode(CompactPanelDisplayMode mode);

    // ---- Saving and feedback
    // Saves the context. A failure sets the persistence error message to the label, "を保存できません
    // でした。", a line break and the error's description, and returns false: a caller never reports
    // success after it.
    bool saveChanges(const QString &label) { return m_day.saveChanges(label); }
    // Sets the persistence error message as a failed save under `label` does.
    void reportSaveFailure(const QString &label, const QString &error) { m_day.reportSaveFailure(label, error); }
    static QString saveFailureText(const QString &label, const QString &error)
    {
        return DayState::saveFailureText(label, error);
    }

    // ---- Today's lists (current for `now`)
    const std::vector<TaskItem *> &todayTasks() { return m_day.todayTasks(); }
    const std::vector<TaskItem *> &activeTasks() { return m_day.activeTasks(); }
    std::vector<TaskItem *> completedTasks();
    std::vector<TaskItem *> adjustedTasks();
    std::vector<TaskItem *> notStartedTasks();
    std::vector<TaskItem *> startedTasks();
    std::vector<TimeEntry *> todayEntries();
    qint64 remainingEstimate();
    qint64 totalActual();
    QString formattedToday() const;

    // ---- Day gates
    bool canExecuteToday() { return m_day.canExecuteToday(); }
    bool canModifyToday() { return m_day.canModifyToday(); }
    bool hasClosedReview(const QDateTime &date) { return m_day.hasClosedReview(date); }
    DayPlan *todayPlan() { return m_day.todayPlan(); }
    DayPlan *persistedPlan(const QDateTime &date) { return m_day.persistedPlan(date); }
    void requestCloseDay() { m_lifecycle.requestCloseDay(); }

    // ---- Task execution
    TaskItem *selectedTask() { return m_day.selectedTask(); }
    TaskItem *runningTask() { return m_day.runningTask(); }
    void start(TaskItem *task) { m_execution.start(task); }
    void stop(TaskItem *task) { m_execution.stop(task); }
    void halt(TaskItem *task, const QDateTime &time) { m_execution.halt(task, time); }
    void complete(TaskItem *task) { m_execution.complete(task); }
    void updateRunningQualification(const QDateTime &time) { m_execution.updateRunningQualification(time); }
    std::vector<TimeEntry *> fetchOpenEntries(const QUuid &taskID) { return m_execution.fetchOpenEntries(taskID); }
    void closeOpenEntry(TaskItem *task, const QDateTime &time) { m_execution.closeOpenEntry(task, time); }
    void close(const std::vector<TimeEntry *> &entries, TaskItem *task, const QDateTime &time)
    {
        m_execution.close(entries, task, time);
    }
    void closeOrphanEntries(const std::vector<TimeEntry *> &entries, const QDateTime &time)
    {
        m_execution.closeOrphanEntries(entries, time);
    }
    bool canToggleSelectedTask() { return m_execution.canToggleSelectedTask(); }
    bool canCompleteSelectedTask() { return m_execution.canCompleteSelectedTask(); }
    void toggleSelectedTask() { m_execution.toggleSelectedTask(); }
    void completeSelectedTask() { m_execution.completeSelectedTask(); }

    // ---- Start-up, tick and the new day
    void runStartupSequence() { m_lifecycle.runStartupSequence(); }
    void applicationBecameActive() { m_lifecycle.applicationBecameActive(); }
    void handleTick(const QDateTime &time) { m_lifecycle.handleTick(time); }
    void transitionToNewDay(const QDateTime &date) { m_lifecycle.transitionToNewDay(date); }
    void ensureTodayPlan() { m_lifecycle.ensureTodayPlan(); }
    void reconcilePastExecution(const QDateTime &date) { m_lifecycle.reconcilePastExecution(date); }
    void applyCarryOver(const QDateTime &date) { m_lifecycle.applyCarryOver(date); }
    void generateRoutineTasks(const QDateTime &date) { m_lifecycle.generateRoutineTasks(date); }
    void repairAfterImport() { m_lifecycle.repairAfterImport(); }

    // ---- Day plan times and day start
    QDateTime dayStartTime() { return m_lifecycle.dayStartTime(); }
    void setDayStartTime(const QDateTime &time) { m_lifecycle.setDayStartTime(time); }
    QDateTime dayEndTime() { return m_lifecycle.dayEndTime(); }
    void setDayEndTime(const QDateTime &time) { m_lifecycle.setDayEndTime(time); }
    static qint64 minutesFromMidnight(const QDateTime &time) { return DailyLifecycle::minutesFromMidnight(time); }
    void updateDayPlan(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end)
    {
        m_lifecycle.updateDayPlan(start, end);
    }
    DayCondition dayCondition() { return m_lifecycle.dayCondition(); }
    void setDayCondition(DayCondition condition) { m_lifecycle.setDayCondition(condition); }
    void saveTodayPlan() { m_lifecycle.saveTodayPlan(); }
    void startToday() { m_lifecycle.startToday(); }

    // ---- Closing the day
    // Returns whether the day was closed: false, with nothing changed, when today was not started
    // or is already closed (also when the clock has passed midnight since the review opened).
    bool closeDay(const QString &reviewText, const QString &varianceSummary,
                  const std::vector<ReviewTaskAction> &taskActions)
    {
        return m_lifecycle.closeDay(reviewText, varianceSummary, taskActions);
    }

    // ---- The review history
    void saveReview(DayReview *review, const QString &reviewText, const QString &varianceSummary)
    {
        m_reviewHistory.saveReview(review, reviewText, varianceSummary);
    }

    // ---- Task-list editing
    double nextSortOrder(const std::optional<QDateTime> &day = std::nullopt)
    {
        return m_listEditing.nextSortOrder(day);
    }
    std::unique_ptr<TaskItem> makeTask(const BacklogItem &item, const QDateTime &plannedDate)
    {
        return m_listEditing.makeTask(item, plannedDate);
    }
    void carryOverTomorrow(TaskItem *task) { m_listEditing.carryOverTomorrow(task); }
    void removeFromToday(TaskItem *task) { m_listEditing.removeFromToday(task); }
    void restoreToToday(TaskItem *task) { m_listEditing.restoreToToday(task); }
    void deleteTask(TaskItem *task) { m_listEditing.deleteTask(task); }
    void moveTaskToBacklog(TaskItem *task) { m_listEditing.moveTaskToBacklog(task); }
    void sendSuggestedTaskToTomorrow(const QUuid &id) { m_listEditing.sendSuggestedTaskToTomorrow(id); }
    void removeSuggestedTaskFromToday(const QUuid &id) { m_listEditing.removeSuggestedTaskFromToday(id); }
    void moveSuggestedTaskToBacklog(const QUuid &id) { m_listEditing.moveSuggestedTaskToBacklog(id); }
    void moveSuggestedTaskLater(const QUuid &id) { m_listEditing.moveSuggestedTaskLater(id); }
    void shortenSuggestedTaskEstimate(const QUuid &id);

    // ---- Task entry (from the entry texts, which are reset after an add)
    bool canAddTask()
    {
        return m_taskEntry.canAddTask(m_day.presentation.newTaskTitle(), m_day.presentation.newTaskEstimateText());
    }
    TaskItem *addPlannedTask();

    // ---- Execution order
    bool canMoveSelectedTask(int offset) { return m_order.canMoveSelectedTask(offset); }
    void moveSelectedTask(int offset) { m_order.moveSelectedTask(offset); }
    void moveTask(TaskItem *task, int offset) { m_order.moveTask(task, offset); }
    void reorder(const QString &draggedTaskId, const TaskDropTarget &target) { m_order.reorder(draggedTaskId, target); }

    // ---- Routines
    RoutineItem *selectedRoutine() { return m_routineOperations.selectedRoutine(); }
    RoutineItem *routineWithId(const std::optional<QUuid> &id) { return m_routineOperations.routineWithId(id); }
    void makeRoutine(TaskItem *task, RecurrenceType type) { m_routineOperations.makeRoutine(task, type); }
    void unmakeRoutine(TaskItem *task) { m_routineOperations.unmakeRoutine(task); }
    void deleteRoutine(RoutineItem *routine) { m_routineOperations.deleteRoutine(routine); }
    void toggleRoutine(RoutineItem *routine) { m_routineOperations.toggleRoutine(routine); }
    std::optional<RoutineEstimateAdoption> applyRoutineEstimate(const QUuid &routineID, qint64 minutes)
    {
        return m_routineOperations.applyRoutineEstimate(routineID, minutes);
    }
    bool undoRoutineEstimate(const RoutineEstimateAdoption &adoption)
    {
        return m_routineOperations.undoRoutineEstimate(adoption);
    }

    // ---- Interruptions
    std::optional<InterruptionRecoveryPresentation> interruptionRecovery()
    {
        return m_interruptions.interruptionRecovery();
    }
    // From the entry texts, which are reset after an add.
    void addInterruptionAndStart();
    void resolveInterruptionRecovery(const InterruptionRecoveryProposal &proposal, bool resume)
    {
        m_interruptions.resolveInterruptionRecovery(proposal, resume);
    }

Q_SIGNALS:
    // The tick moved `now`.
    void nowChanged();

private:
    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<CalendarManager> m_calendarManager;
    DayState m_day;
    TaskExecution m_execution;
    ExecutionOrder m_order;
    RoutineOperations m_routineOperations;
    Interruptions m_interruptions;
    TaskListEditing m_listEditing;
    DailyLifecycle m_lifecycle;
    TaskEntry m_taskEntry;
    ReviewHistoryOperations m_reviewHistory;
    std::unique_ptr<ArchiveExport> m_archiveExport;
    std::unique_ptr<ClassificationCatalog> m_classificationCatalog;
    std::unique_ptr<AutomaticBackup> m_automaticBackup;
    std::unique_ptr<ArchiveImportFlow> m_archiveImport;
    std::unique_ptr<BacklogOperations> m_backlog;
    std::unique_ptr<PlanningSession> m_planningSession;
    std::unique_ptr<PlanningEdits> m_planningEdits;
    std::unique_ptr<OnboardingFlow> m_onboarding;

    // Last, so that it goes first: it listens to the calendar manager and writes to the context.
    std::unique_ptr<CalendarIntegration> m_calendarIntegration;
};
