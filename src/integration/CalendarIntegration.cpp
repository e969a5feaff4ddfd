#include "CalendarIntegration.h"

#include "app/shell/AppRoot.h"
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

CalendarTaskMirror::Collaborators collaboratorsOf(AppRoot &root, const CalendarIntegration &integration)
{
    CalendarTaskMirror::Collaborators with;
    with.visibleBlocks = [&integration] { return integration.visibleCalendarBlocks(); };
    with.mirroringAllowed = [&root] {
        return root.settings().calendarIntegrationEnabled()
            && root.calendarManager().permissionState() == CalendarManager::PermissionState::allowed;
    };
    with.todayTasks = [&root] { return root.day().todayTasks(); };
    with.nextSortOrder = [&root] { return root.listEditing().nextSortOrder(); };
    with.saveChanges = [&root](const QString &label) { return root.day().saveChanges(label); };
    with.stopRunning = [&root](TaskItem *task, const QDateTime &at) { root.execution().halt(task, at); };
    return with;
}

} // namespace

CalendarIntegration::CalendarIntegration(AppRoot &root)
    : m_settings(root.settings())
    , m_manager(root.calendarManager())
    , m_connection(std::make_unique<ManagerConnection>(root.calendarManager()))
    , m_mirror(root.modelContext(), collaboratorsOf(root, *this))
    , m_controls(
          root.settings(), *m_connection, m_mirror, [&root] { return root.day().now; },
          [&root](const QString &text) { root.presentation().showFeedback(text); })
{
    m_published = QObject::connect(&root.calendarManager(), &CalendarManager::blocksChanged, &root,
                                   [this, &root] { m_mirror.syncCalendarTasks(root.day().now); });
}

CalendarIntegration::~CalendarIntegration()
{
    QObject::disconnect(m_published);
}

QList<CalendarBlock> CalendarIntegration::visibleCalendarBlocks() const
{
    QList<CalendarBlock> visible;
    if (!m_settings.calendarIntegrationEnabled()
        || m_manager.permissionState() != CalendarManager::PermissionState::allowed)
        return visible;
    for (const CalendarBlock &block : m_manager.blocks()) {
        if (!block.isAllDay)
            visible.append(block);
    }
    return visible;
}
