#include "engine/Estimates.h"

#include "model/Models.h"

void writeTaskEstimate(TaskItem &task, qint64 minutes, EstimateEntry entry, const QDateTime &changedAt)
{
    switch (entry) {
    case EstimateEntry::submitted:
        task.setEstimatedMinutes(boundedEstimate(minutes));
        task.setUpdatedAt(changedAt);
        return;
    case EstimateEntry::typed: task.setEstimatedMinutes(minutes); return;
    case EstimateEntry::restored:
        task.setEstimatedMinutes(minutes);
        task.setUpdatedAt(changedAt);
        return;
    }
}
