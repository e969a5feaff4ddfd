#include "AppRoot.h"

#include "analytics/ClassificationCatalog.h"
#include "backlog/BacklogOperations.h"
#include "integration/CalendarIntegration.h"
#include "planning/PlanningEdits.h"
#include "planning/PlanningSession.h"
#include "settings/OnboardingFlow.h"
#include "transfer/ArchiveExport.h"
#include "transfer/ArchiveImportFlow.h"
#include "transfer/AutomaticBackup.h"

#include <QTimer>

AppRoot::AppRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings,
                 Presentation &presentation, QObject *parent)
    : AppRoot(std::move(context), std::move(settings), std::make_unique<CalendarManager>(), presentation, parent)
{
}

AppRoot::AppRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings,
                 std::unique_ptr<CalendarManager> calendarManager, Presentation &presentation, QObject *parent)
    : NowSignal(parent)
    , m_context(std::move(context))
    , m_settings(std::move(settings))
    , m_calendarManager(std::move(calendarManager))
    , m_day(*m_context, *m_settings, presentation,
            [this](int delayMs, std::function<void()> work) { QTimer::singleShot(delayMs, this, std::move(work)); })
    , m_operations(m_day, [this] { Q_EMIT nowChanged(); })
    , m_taskEntry(m_day, listEditing())
    , m_reviewHistory(m_day)
    , m_compactPanelSetting(m_day)
    , m_archiveExport(std::make_unique<ArchiveExport>(
          *m_context,
          ArchiveExport::LiveLists{m_day.tasks, m_day.entries, m_day.dayPlans, m_day.dayReviews, m_day.routines,
                                   m_day.projects, m_day.tags, m_day.backlogItems}))
    , m_classificationCatalog(std::make_unique<ClassificationCatalog>(m_day))
    , m_automaticBackup(std::make_unique<AutomaticBackup>(*m_archiveExport, m_day))
    , m_archiveImport(std::make_unique<ArchiveImportFlow>(*m_context, *m_automaticBackup, lifecycle()))
    , m_backlog(std::make_unique<BacklogOperations>(m_day, listEditing()))
    , m_planningSession(std::make_unique<PlanningSession>(m_day))
    , m_planningEdits(std::make_unique<PlanningEdits>(m_day, listEditing(), *m_planningSession))
    , m_onboarding(std::make_unique<OnboardingFlow>(m_day))
    , m_calendarIntegration(
          std::make_unique<CalendarIntegration>(m_day, *m_calendarManager, execution(), listEditing()))
{
    m_day.services.planning = m_planningSession.get();
    // A changed answer on the consent page is read at once, as on returning from the settings.
    connect(m_calendarManager.get(), &CalendarManager::authorizationChanged, this,
            [this] { lifecycle().applicationBecameActive(); });
}

AppRoot::~AppRoot() = default;
