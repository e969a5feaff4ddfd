#include "BacklogOperations.h"

#include "engine/DayState.h"
#include "engine/TaskListEditing.h"
#include "model/BacklogItem.h"
#include "model/Clock.h"
#include "model/DateHelpers.h"
#include "model/ModelContext.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

namespace {
constexpr qint64 kNewItemEstimate = 25;
}

BacklogOperations::BacklogOperations(DayState &day, TaskListEditing &listEditing)
    : m_day(day)
    , m_listEditing(listEditing)
{
}

BacklogItem *BacklogOperations::createBacklogItem(const QString &title)
{
    const QString trimmed = trimmedText(title);
    if (trimmed.isEmpty())
        return nullptr;
    BacklogItem *item = m_day.context.insert(
        std::make_unique<BacklogItem>(trimmed, QString(), QString(), kNewItemEstimate, std::nullopt, QList<QUuid>()));
    m_day.saveChanges(QStringLiteral("バックログの追加"));
    return item;
}

void BacklogOperations::moveBacklogItem(BacklogItem *item, const QDateTime &date)
{
    // An item already gone (a second click on a row that is leaving) makes no second task.
    if (!item || !item->isInContext())
        return;
    // One decision picks the label, the switch to Today and the word of the message.
    const bool toToday = UserCalendar::current().isSameDay(date, m_day.now());
    const QString title = item->title();
    TaskItem *task = m_day.context.insert(m_listEditing.makeTask(*item, date));
    const QUuid taskID = task->id();
    m_day.context.remove(item);
    const bool saved = m_day.saveChanges(toToday ? QStringLiteral("バックログから今日へ移動")
                                                 : QStringLiteral("バックログから明日へ移動"));
    // The move stands in memory after a failed save, so the user is taken to the task all the
    // same; the message would contradict the alert, so it is left out.
    if (toToday) {
        m_day.presentation.setSelectedSidebarItem(TodaySidebarItem::today);
        m_day.setSelectedTaskID(taskID);
    }
    if (saved)
        m_day.presentation.showFeedback(u'「' + title + u'」' + u'を'
                                        + (toToday ? QStringLiteral("今日") : QStringLiteral("明日"))
                                        + QStringLiteral("へ移しました"));
}

void BacklogOperations::moveToToday(BacklogItem *item)
{
    moveBacklogItem(item, m_day.now());
}

void BacklogOperations::moveToTomorrow(BacklogItem *item)
{
    moveBacklogItem(item, addingDays(m_day.now(), 1));
}

void BacklogOperations::deleteBacklogItem(BacklogItem *item)
{
    if (!item || !item->isInContext())
        return;
    m_day.context.remove(item);
    m_day.saveChanges(QStringLiteral("バックログの削除"));
}

void BacklogOperations::setTitle(BacklogItem &item, const QString &title)
{
    item.setTitle(title);
}

void BacklogOperations::setEstimate(BacklogItem &item, qint64 minutes, EstimateEntry entry)
{
    writeBacklogEstimate(item, minutes, entry, Clock::now());
}

void BacklogOperations::setFirstAction(BacklogItem &item, const QString &firstAction)
{
    item.setFirstAction(firstAction);
}

void BacklogOperations::setNote(BacklogItem &item, const QString &note)
{
    item.setNote(note);
    item.setUpdatedAt(Clock::now());
}

void BacklogOperations::setProject(BacklogItem &item, const std::optional<QUuid> &projectID)
{
    item.setProjectId(projectID);
    item.setUpdatedAt(Clock::now());
}

void BacklogOperations::toggleTag(BacklogItem &item, const QUuid &tagID)
{
    item.toggleTag(tagID);
}
