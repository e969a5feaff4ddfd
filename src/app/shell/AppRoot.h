#pragma once

#include "app/today/TodayOperations.h"
#include "engine/AppSettings.h"
#include "engine/DayOperations.h"
#include "engine/DayState.h"
#include "integration/CalendarManager.h"
#include "integration/CompactPanelSetting.h"
#include "kit/NowSignal.h"
#include "planning/PlanningOperations.h"
#include "planning/TaskEntry.h"
#include "review/ReviewHistoryOperations.h"
#include "settings/SettingsOperations.h"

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

// The composition root: it owns the model context, the settings and the calendar manager, the
// day's shared state (DayState: live queries, `now`, the selection, today's lists and gates, the
// labelled save), the engine's operation objects (DayOperations: TaskExecution, DailyLifecycle,
// TaskListEditing, ExecutionOrder, RoutineOperations, Interruptions) and one object per capability
// of the other subsystems (such as TaskEntry), builds each with only the state and the other
// operations it needs, wires them together and gives access to them. It forwards no operation:
// callers reach an operation through its object (`root.execution().start(task)`, `root.day().todayTasks()`).
// It lives in the application layer because it knows every subsystem. What the operations change in the window (sheets,
// entry texts, the drop highlight, the alert and the toast) goes to the Presentation the root is
// given: the window's state, which the application layer owns, keeps for the root's life and makes
// anew for each new root. It is the screens' NowSignal, emitted when the tick moved `now`.
// Everything runs on the main thread.
class AppRoot : public NowSignal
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
    // The one calendar manager, kept for the root's life.
    CalendarManager &calendarManager() { return *m_calendarManager; }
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
    // The day and the operations the planning sheet reads and calls.
    PlanningOperations planningOperations()
    {
        return {m_day,       lifecycle(),        listEditing(),    routineOperations(),
                m_taskEntry, *m_planningSession, *m_planningEdits, *m_calendarIntegration};
    }
    // The automatic backups and the latest-backup line; the application plugs it in as the backup
    // hook.
    AutomaticBackup &automaticBackup() { return *m_automaticBackup; }
    // The user's import of an archive file (its importData() is the settings sheet's action).
    ArchiveImportFlow &archiveImport() { return *m_archiveImport; }
    // When onboarding shows and what follows it.
    OnboardingFlow &onboarding() { return *m_onboarding; }
    // The day and the operations the settings sheet reads and calls.
    SettingsOperations settingsOperations()
    {
        return {m_day,         lifecycle(),      m_compactPanelSetting, *m_calendarManager, *m_calendarIntegration,
                *m_onboarding, *m_archiveExport, *m_archiveImport,      *m_automaticBackup};
    }

    // ---- What the operations change in the window, and the operation objects
    Presentation &presentation() { return m_day.presentation; }
    const Presentation &presentation() const { return m_day.presentation; }
    DayState &day() { return m_day; }
    TaskExecution &execution() { return m_operations.execution(); }
    DailyLifecycle &lifecycle() { return m_operations.lifecycle(); }
    TaskListEditing &listEditing() { return m_operations.listEditing(); }
    ExecutionOrder &executionOrder() { return m_operations.executionOrder(); }
    RoutineOperations &routineOperations() { return m_operations.routineOperations(); }
    Interruptions &interruptions() { return m_operations.interruptions(); }
    TaskEntry &taskEntry() { return m_taskEntry; }
    // The day and the operations the Today pane reads and calls.
    TodayOperations todayOperations()
    {
        return {m_day, execution(), executionOrder(), listEditing(), interruptions(), lifecycle(), m_taskEntry};
    }
    // The review history's reads (the closed reviews, the weekly comparison) and its save.
    ReviewHistoryOperations &reviewHistory() { return m_reviewHistory; }
    // Adding, moving and deleting backlog items.
    BacklogOperations &backlog() { return *m_backlog; }

    // The floating panel's setting (the settings sheet's picker and the tray item's toggle).
    CompactPanelSetting &compactPanelSetting() { return m_compactPanelSetting; }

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

private:
    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<CalendarManager> m_calendarManager;
    DayState m_day;
    DayOperations m_operations;
    TaskEntry m_taskEntry;
    ReviewHistoryOperations m_reviewHistory;
    CompactPanelSetting m_compactPanelSetting;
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
