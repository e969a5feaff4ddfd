#include "TodayTimeline.h"

#include "DropZone.h"
#include "TaskRow.h"
#include "TodayCalendarBlockRow.h"
#include "app/today/TodaySections.h"
#include "engine/Presentation.h"
#include "kit/ui/Layouts.h"

#include <QVBoxLayout>

#include <algorithm>

TodayTimeline::TodayTimeline(QWidget *list, DayState &day, ExecutionOrder &order, WindowState &window, QObject *parent)
    : QObject(parent)
    , m_list(list)
    , m_day(day)
    , m_order(order)
    , m_window(window)
    , m_listLayout(flushColumn(list, 0))
{
}

bool TodayTimeline::arrange(const std::vector<TodayTimelineItem> &items, bool withEnd, int &newRowBudget)
{
    QStringList ids;
    for (const TodayTimelineItem &item : items)
        ids << item.id;
    if (withEnd)
        ids << QStringLiteral("end");
    if (ids == m_timelineIds)
        return true;
    if (rebuild(items, newRowBudget)) {
        m_timelineIds = ids;
        return true;
    }
    // Compared again next time, so that the rest of the rows follow.
    m_timelineIds.clear();
    return false;
}

void TodayTimeline::present(const std::vector<TodayTimelineItem> &items, const QDateTime &now,
                            const std::optional<QUuid> &selected, RowGates gates)
{
    size_t blockIndex = 0;
    for (const TodayTimelineItem &item : items) {
        if (item.kind == TodayTimelineItem::Kind::task) {
            if (TaskRow *row = m_rows.value(item.task->id())) {
                const bool isSelected = selected == item.task->id();
                row->setPresentation(
                    presentTaskRow(*item.task, now, item.plannedStart, item.plannedEnd, isSelected, gates));
            }
        } else if (blockIndex < m_blockRows.size()) {
            m_blockRows[blockIndex++]->setPresentation(presentCalendarBlockRow(item.block));
        }
    }
}

DropZone *TodayTimeline::dropZone(const TaskDropTarget &target) const
{
    if (target.kind == TaskDropTarget::Kind::end)
        return m_endZone;
    return m_zones.value(target.taskID);
}

QList<QUuid> TodayTimeline::taskIDs() const
{
    QList<QUuid> ids;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        if (auto *row = qobject_cast<TaskRow *>(m_listLayout->itemAt(i)->widget()))
            ids << row->taskID();
    }
    return ids;
}

TaskRow *TodayTimeline::makeRow(const QUuid &taskID)
{
    auto *row = new TaskRow(taskID, m_list);
    row->setDraggable(true);
    connect(row, &TaskRow::selectRequested, this, &TodayTimeline::selectRequested);
    connect(row, &TaskRow::actionRequested, this, &TodayTimeline::actionRequested);
    connect(row, &TaskRow::pointerMenuClosed, this, &TodayTimeline::pointerMenuClosed);
    return row;
}

DropZone *TodayTimeline::makeZone(const TaskDropTarget &target)
{
    auto *zone = new DropZone(m_day, m_order, m_window, target, m_list);
    connect(zone, &DropZone::activeTargetChanged, this, &TodayTimeline::updateDropZones);
    return zone;
}

bool TodayTimeline::rebuild(const std::vector<TodayTimelineItem> &items, int &newRowBudget)
{
    // Take the timeline's widgets out of the list and put them back in the new order, reusing the
    // widgets of tasks that stay.
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;

    QHash<QUuid, TaskRow *> rows;
    QHash<QUuid, DropZone *> zones;
    std::vector<TodayCalendarBlockRow *> blockRows;
    int at = 0;
    bool complete = true;
    for (const TodayTimelineItem &item : items) {
        // Only task rows wait: a block row takes the presentation of its place in the list.
        if (item.kind == TodayTimelineItem::Kind::task && !m_rows.contains(item.task->id())) {
            if (newRowBudget <= 0) {
                complete = false;
                continue;
            }
            --newRowBudget;
        }
        if (item.kind == TodayTimelineItem::Kind::task) {
            const QUuid id = item.task->id();
            DropZone *zone = m_zones.take(id);
            if (!zone)
                zone = makeZone(TaskDropTarget::before(id));
            TaskRow *row = m_rows.take(id);
            if (!row)
                row = makeRow(id);
            zones.insert(id, zone);
            rows.insert(id, row);
            m_listLayout->insertWidget(at++, zone);
            m_listLayout->insertWidget(at++, row);
            zone->show();
            row->show();
        } else {
            TodayCalendarBlockRow *blockRow = nullptr;
            if (!m_blockRows.empty()) {
                blockRow = m_blockRows.back();
                m_blockRows.pop_back();
            } else {
                blockRow = new TodayCalendarBlockRow(m_list);
            }
            blockRows.push_back(blockRow);
            m_listLayout->insertWidget(at++, blockRow);
            blockRow->show();
        }
    }
    const bool hasActive = std::any_of(
        items.begin(), items.end(), [](const TodayTimelineItem &i) { return i.kind == TodayTimelineItem::Kind::task; });
    if (hasActive) {
        if (!m_endZone)
            m_endZone = makeZone(TaskDropTarget::end());
        m_listLayout->insertWidget(at++, m_endZone);
        m_endZone->show();
    } else {
        delete m_endZone;
        m_endZone = nullptr;
    }

    // What no longer stands in the list goes. The pane redraws from the event loop, never from
    // inside a row's own event, so the rows can go at once.
    qDeleteAll(m_rows);
    qDeleteAll(m_zones);
    qDeleteAll(m_blockRows);
    m_rows = rows;
    m_zones = zones;
    m_blockRows = blockRows;
    return complete;
}

void TodayTimeline::updateDropZones()
{
    for (DropZone *zone : std::as_const(m_zones))
        zone->updateHighlight();
    if (m_endZone)
        m_endZone->updateHighlight();
}
