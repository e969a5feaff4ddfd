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

CalendarTaskMirror::Collaborators collaboratorsOf(AppRoot &root)
{
    CalendarTaskMirror::Collaborators with;
    with.visibleBlocks = [&root] { return root.visibleCalendarBlocks(); };
    with.mirroringAllowed = [&root] {
        return root.settings().calendarIntegrationEnabled()
            && root.calendarManager().permissionState() == CalendarManager::PermissionState::allowed;
    };
    with.todayTasks = [&root] { return root.todayTasks(); };
    with.nextSortOrder = [&root] { return root.nextSortOrder(); };
    with.saveChanges = [&root](const QString &label) { return root.saveChanges(label); };
    with.stopRunning = [&root](TaskItem *task, const QDateTime &at) { root.halt(task, at); };
    return with;
}

} // namespace

CalendarIntegration::CalendarIntegration(AppRoot &root)
    : m_connection(std::make_unique<ManagerConnection>(root.calendarManager()))
    , m_mirror(root.modelContext(), collaboratorsOf(root))
    , m_controls(
          root.settings(), *m_connection, m_mirror, [&root] { return root.now(); },
          [&root](const QString &text) { root.presentation().showFeedback(text); })
{
    m_published = QObject::connect(&root.calendarManager(), &CalendarManager::blocksChanged, &root,
                                   [this, &root] { m_mirror.syncCalendarTasks(root.now()); });
}

CalendarIntegration::~CalendarIntegration()
{
    QObject::disconnect(m_published);
}
