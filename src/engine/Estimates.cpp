#include "engine/Estimates.h"

#include "model/BacklogItem.h"
#include "model/Models.h"

namespace {
// Tasks and backlog items keep their estimates alike, so one rule writes both.
template<typename Estimated>
void writeEstimate(Estimated &record, qint64 minutes, EstimateEntry entry, const QDateTime &changedAt)
{
    switch (entry) {
    case EstimateEntry::submitted:
        record.setEstimatedMinutes(boundedEstimate(minutes));
        record.setUpdatedAt(changedAt);
        return;
    case EstimateEntry::typed: record.setEstimatedMinutes(minutes); return;
    case EstimateEntry::restored:
        record.setEstimatedMinutes(minutes);
        record.setUpdatedAt(changedAt);
        return;
    }
}
} // namespace

void writeTaskEstimate(TaskItem &task, qint64 minutes, EstimateEntry entry, const QDateTime &changedAt)
{
    writeEstimate(task, minutes, entry, changedAt);
}

void writeBacklogEstimate(BacklogItem &item, qint64 minutes, EstimateEntry entry, const QDateTime &changedAt)
{
    writeEstimate(item, minutes, entry, changedAt);
}
