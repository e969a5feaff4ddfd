#include "BacklogOperations.h"

#include "model/BacklogItem.h"
#include "model/DateHelpers.h"
#include "model/ModelContext.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

namespace {
constexpr qint64 kNewItemEstimate = 25;
}

BacklogOperations::BacklogOperations(Root root)
    : m_root(std::move(root))
{
}

void BacklogOperations::createBacklogItem(const QString &title)
{
    const QString trimmed = trimmedText(title);
    if (trimmed.isEmpty())
        return;
    m_root.context.insert(
        std::make_unique<BacklogItem>(trimmed, QString(), QString(), kNewItemEstimate, std::nullopt, QList<QUuid>()));
    m_root.saveChanges(QStringLiteral("バックログの追加"));
}

void BacklogOperations::moveBacklogItem(BacklogItem *item, const QDateTime &date)
{
    // An item already gone (a second click on a row that is leaving) makes no second task.
    if (!item || !item->isInContext())
        return;
    // One decision picks the label, the switch to Today and the word of the message.
    const bool toToday = UserCalendar::current().isSameDay(date, m_root.now());
    const QString title = item->title();
    TaskItem *task = m_root.context.insert(m_root.makeTask(*item, date));
    const QUuid taskID = task->id();
    m_root.context.remove(item);
    const bool saved = m_root.saveChanges(toToday ? QStringLiteral("バックログから今日へ移動")
                                                  : QStringLiteral("バックログから明日へ移動"));
    // The move stands in memory after a failed save, so the user is taken to the task all the
    // same; the message would contradict the alert, so it is left out.
    if (toToday)
        m_root.showOnToday(taskID);
    if (saved)
        m_root.showFeedback(u'「' + title + u'」' + u'を' + (toToday ? QStringLiteral("今日") : QStringLiteral("明日"))
                            + QStringLiteral("へ移しました"));
}

void BacklogOperations::moveToToday(BacklogItem *item)
{
    moveBacklogItem(item, m_root.now());
}

void BacklogOperations::moveToTomorrow(BacklogItem *item)
{
    moveBacklogItem(item, addingDays(m_root.now(), 1));
}

void BacklogOperations::deleteBacklogItem(BacklogItem *item)
{
    if (!item || !item->isInContext())
        return;
    m_root.context.remove(item);
    m_root.saveChanges(QStringLiteral("バックログの削除"));
}
