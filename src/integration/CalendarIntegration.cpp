/*
 * Ties the calendar manager to the task mirror in both directions. Commands from the controls
 * reach the manager through a small adapter; each publication of blocks comes back as a signal,
 * runs the mirror, and its result goes to the controls. While saves are held, a publication is
 * only noted, and the release of the hold triggers the pass.
 */
#include "CalendarIntegration.h"

#include "engine/DayState.h"
#include "integration/CalendarManager.h"
#include "model/ModelContext.h"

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
    // The manager is the context object, so destroying this object does not end the connections;
    // the destructor must.
    m_published = QObject::connect(&manager, &CalendarManager::blocksChanged, &manager, [this] { mirrorPublished(); });
    // Blocks published while an import held the store are mirrored once it is done.
    m_released = QObject::connect(&day.context, &ModelContext::savesHeldChanged, &manager, [this] {
        if (m_publishedWhileHeld && !m_day.context.savesHeld())
            mirrorPublished();
    });
}

CalendarIntegration::~CalendarIntegration()
{
    QObject::disconnect(m_published);
    QObject::disconnect(m_released);
}

void CalendarIntegration::mirrorPublished()
{
    // Assigned on every call, so a completed pass also clears the note. Several publications
    // during one hold lead to one pass.
    m_publishedWhileHeld = m_day.context.savesHeld();
    if (!m_publishedWhileHeld)
        m_controls.readPublished(m_mirror.syncCalendarTasks(m_day.now()));
}

QList<CalendarBlock> CalendarIntegration::visibleCalendarBlocks() const
{
    return m_mirror.visibleBlocks();
}
