#include "CalendarIntegration.h"

#include "engine/AppSettings.h"
#include "engine/DayState.h"
#include "engine/TaskExecution.h"
#include "engine/TaskListEditing.h"
#include "integration/CalendarManager.h"

class CalendarIntegration::ManagerConnection : public CalendarConnection
{
public:
    explicit ManagerConnection(CalendarManager &manager)
        : m_manager(manager)
    {
    }
    void refresh(const QDateTime &date, const QSet<QString> &ids) override { m_manager.refresh(date, ids); }
    void requestAccess(const QDateTime &date, const QSet<QString> &ids) override { m_manager.requestAccess(date, ids); }
    void disconnect() override { m_manager.disconnect(); }

private:
    CalendarManager &m_manager;
};

namespace {

CalendarTaskMirror::Collaborators collaboratorsOf(DayState &day, TaskExecution &execution, TaskListEditing &listEditing,
                                                  const CalendarIntegration &integration)
{
    CalendarTaskMirror::Collaborators with;
    with.visibleBlocks = [&integration] { return integration.visibleCalendarBlocks(); };
    with.mirroringAllowed = [&day, &integration] {
        return day.settings.calendarIntegrationEnabled() && integration.accessAllowed();
    };
    with.todayTasks = [&day] { return day.todayTasks(); };
    with.nextSortOrder = [&listEditing] { return listEditing.nextSortOrder(); };
    with.saveChanges = [&day](const QString &label) { return day.saveChanges(label); };
    with.stopRunning = [&execution](TaskItem *task, const QDateTime &at) { execution.halt(task, at); };
    return with;
}

} // namespace

CalendarIntegration::CalendarIntegration(DayState &day, CalendarManager &manager, TaskExecution &execution,
                                         TaskListEditing &listEditing)
    : m_day(day)
    , m_manager(manager)
    , m_connection(std::make_unique<ManagerConnection>(manager))
    , m_mirror(day.context, collaboratorsOf(day, execution, listEditing, *this))
    , m_controls(
          day.settings, *m_connection, m_mirror, [&day] { return day.now; },
          [&day](const QString &text) { day.presentation.showFeedback(text); })
{
    m_published = QObject::connect(&manager, &CalendarManager::blocksChanged, &manager,
                                   [this] { m_mirror.syncCalendarTasks(m_day.now); });
}

CalendarIntegration::~CalendarIntegration()
{
    QObject::disconnect(m_published);
}

QList<CalendarBlock> CalendarIntegration::visibleCalendarBlocks() const
{
    QList<CalendarBlock> visible;
    if (!m_day.settings.calendarIntegrationEnabled() || !accessAllowed())
        return visible;
    for (const CalendarBlock &block : m_manager.blocks()) {
        if (!block.isAllDay)
            visible.append(block);
    }
    return visible;
}

bool CalendarIntegration::accessAllowed() const
{
    return m_manager.permissionState() == CalendarManager::PermissionState::allowed;
}
