#pragma once

#include "engine/AppSettings.h"
#include "engine/DailyLifecycle.h"
#include "engine/DayState.h"
#include "engine/ExecutionOrder.h"
#include "engine/Interruptions.h"
#include "engine/Presentation.h"
#include "engine/RoutineOperations.h"
#include "engine/TaskExecution.h"
#include "engine/TaskListEditing.h"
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

// The engine's part of the composition root: the day and its operation objects over a context and
// settings, built in the order and with the arguments AppRoot gives them, and nothing of the
// subsystems or the window. No planning, backup, calendar or status hooks are plugged in, so a
// test of the engine meets the engine alone; the accessors carry AppRoot's names, so that a test
// reads the same over either.
class EngineDay
{
public:
    EngineDay(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings, Presentation &presentation,
              DayState::Scheduler scheduler)
        : m_context(std::move(context))
        , m_settings(std::move(settings))
        , m_day(*m_context, *m_settings, presentation, std::move(scheduler))
        , m_execution(m_day)
        , m_order(m_day)
        , m_routineOperations(m_day)
        , m_interruptions(m_day, m_execution)
        , m_listEditing(m_day, m_execution, m_order)
        , m_lifecycle(m_day, m_execution, m_routineOperations, [this] { ++m_nowChanges; })
    {
    }

    ModelContext &modelContext() { return *m_context; }
    AppSettings &settings() { return *m_settings; }
    Presentation &presentation() { return m_day.presentation; }
    DayState &day() { return m_day; }
    TaskExecution &execution() { return m_execution; }
    DailyLifecycle &lifecycle() { return m_lifecycle; }
    TaskListEditing &listEditing() { return m_listEditing; }
    ExecutionOrder &executionOrder() { return m_order; }
    RoutineOperations &routineOperations() { return m_routineOperations; }
    Interruptions &interruptions() { return m_interruptions; }
    // How often the tick moved `now` (AppRoot's nowChanged signal).
    int nowChanges() const { return m_nowChanges; }

    void setNotificationScheduler(NotificationScheduler *s) { m_day.services.notifications = s; }
    void setScheduler(DayState::Scheduler scheduler) { m_day.scheduler = std::move(scheduler); }

private:
    std::unique_ptr<ModelContext> m_context;
    std::unique_ptr<AppSettings> m_settings;
    DayState m_day;
    TaskExecution m_execution;
    ExecutionOrder m_order;
    RoutineOperations m_routineOperations;
    Interruptions m_interruptions;
    TaskListEditing m_listEditing;
    DailyLifecycle m_lifecycle;
    int m_nowChanges = 0;
};
