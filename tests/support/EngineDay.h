#pragma once

#include "engine/AppSettings.h"
#include "engine/DayOperations.h"
#include "engine/DayState.h"
#include "engine/Presentation.h"
#include "model/ModelContext.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What the day's operations show in the window, kept as plain values for a test to read: the
// engine's Presentation without the window's state above it.
struct RecordedPresentation : Presentation
{
    int selectionChanges = 0;
    bool plan = false;
    bool review = false;
    bool settings = false;
    bool onboarding = false;
    QString title;
    QString estimateText = QStringLiteral("25");
    std::optional<TodaySidebarItem> sidebarItem;
    std::optional<TaskDropTarget> dropTarget;
    std::optional<QString> errorMessage;
    std::vector<QString> feedback;

    void selectionChanged() override { ++selectionChanges; }
    bool showingPlan() const override { return plan; }
    void setShowingPlan(bool value) override { plan = value; }
    void setShowingReview(bool value) override { review = value; }
    void setShowingSettings(bool value) override { settings = value; }
    void setShowingOnboarding(bool value) override { onboarding = value; }
    const QString &newTaskTitle() const override { return title; }
    void setNewTaskTitle(const QString &text) override { title = text; }
    const QString &newTaskEstimateText() const override { return estimateText; }
    void setNewTaskEstimateText(const QString &text) override { estimateText = text; }
    void resetNewTaskTexts() override
    {
        title.clear();
        estimateText = QStringLiteral("25");
    }
    void setSelectedSidebarItem(TodaySidebarItem item) override { sidebarItem = item; }
    void setActiveDropTarget(std::optional<TaskDropTarget> target) override { dropTarget = target; }
    const std::optional<QString> &persistenceErrorMessage() const override { return errorMessage; }
    void setPersistenceErrorMessage(std::optional<QString> message) override { errorMessage = std::move(message); }
    void showFeedback(const QString &text) override { feedback.push_back(text); }

    // The latest confirmation, or nothing.
    QString lastFeedback() const { return feedback.empty() ? QString() : feedback.back(); }
};

// The engine's part of the composition root: the day and its operation objects (DayOperations, as
// AppRoot holds them) over a context and settings, and nothing of the subsystems or the window. No planning, backup, calendar or status hooks are plugged in unless
// a test plugs its own, so a test of the engine meets the engine alone; the accessors carry AppRoot's names, so that a test
// reads the same over either.
class EngineDay
{
public:
    EngineDay(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings, Presentation &presentation,
              DayState::Scheduler scheduler)
        : m_context(std::move(context))
        , m_settings(std::move(settings))
        , m_day(*m_context, *m_settings, presentation, std::move(scheduler))
        , m_operations(m_day, [this] { ++m_nowChanges; })
    {
    }

    ModelContext &modelContext() { return *m_context; }
    AppSettings &settings() { return *m_settings; }
    Presentation &presentation() { return m_day.presentation; }
    DayState &day() { return m_day; }
    TaskExecution &execution() { return m_operations.execution(); }
    DailyLifecycle &lifecycle() { return m_operations.lifecycle(); }
    TaskListEditing &listEditing() { return m_operations.listEditing(); }
    ExecutionOrder &executionOrder() { return m_operations.executionOrder(); }
    RoutineOperations &routineOperations() { return m_operations.routineOperations(); }
    Interruptions &interruptions() { return m_operations.interruptions(); }
    // How often the tick moved `now` (AppRoot's nowChanged signal).
    int nowChanges() const { return m_nowChanges; }

    void setNotificationScheduler(NotificationScheduler *s) { m_day.services.notifications = s; }
    void setPlanningHooks(PlanningHooks *h) { m_day.services.planning = h; }
    void setBackupHooks(BackupHooks *h) { m_day.services.backup = h; }
    void setCalendarHooks(CalendarHooks *h) { m_day.services.calendar = h; }
    void setStatusSurfaces(StatusSurfaces *s) { m_day.services.statusSurfaces = s; }
    void setScheduler(DayState::Scheduler scheduler) { m_day.scheduler = std::move(scheduler); }

private:
    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<AppSettings> m_settings;
    DayState m_day;
    int m_nowChanges = 0;
    DayOperations m_operations;
};
