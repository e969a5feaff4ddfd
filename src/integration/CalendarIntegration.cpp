#include "CalendarIntegration.h"

#include "engine/DayState.h"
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
    bool isReading() const override { return m_manager.isReading(); }

private:
    CalendarManager &m_manager;
};

CalendarIntegration::CalendarIntegration(DayState &day, CalendarManager &manager, TaskExecution &execution,
                                         TaskListEditing &listEditing)
    : m_day(day)
    , m_connection(std::make_unique<ManagerConnection>(manager))
    , m_mirror(day, manager, execution, listEditing)
    , m_controls(day, *m_connection, m_mirror)
{
    m_published = QObject::connect(&manager, &CalendarManager::blocksChanged, &manager,
                                   [this] { m_controls.readPublished(m_mirror.syncCalendarTasks(m_day.now)); });
}

CalendarIntegration::~CalendarIntegration()
{
    QObject::disconnect(m_published);
}

QList<CalendarBlock> CalendarIntegration::visibleCalendarBlocks() const
{
    return m_mirror.visibleBlocks();
}
