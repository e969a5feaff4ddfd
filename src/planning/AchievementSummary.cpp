#include "AchievementSummary.h"

#include "model/Models.h"

#include <QStringList>

AchievementSummary AchievementSummary::make(const std::vector<TaskItem *> &tasks)
{
    AchievementSummary summary;
    for (const TaskItem *task : tasks) {
        if (!task || task->isDeleted())
            continue;
        const TaskStatus status = task->status();
        if (task->hasStarted())
            ++summary.startedCount;
        if (status == TaskStatus::completed)
            ++summary.completedCount;
        if (task->isInterruption() && task->hasStarted())
            ++summary.recordedInterruptionCount;
        if (isAdjustedFromToday(status))
            ++summary.adjustedFromTodayCount;
    }
    return summary;
}

bool AchievementSummary::hasAnyCount() const
{
    return startedCount > 0 || completedCount > 0 || recordedInterruptionCount > 0 || adjustedFromTodayCount > 0;
}

QString AchievementSummary::message() const
{
    if (!hasAnyCount())
        return QStringLiteral("まだ記録はありません。まず1分だけ触れることから始められます。");
    QStringList parts;
    if (startedCount > 0)
        parts << QString::number(startedCount) + QStringLiteral("件に着手");
    if (completedCount > 0)
        parts << QString::number(completedCount) + QStringLiteral("件を完了");
    if (recordedInterruptionCount > 0)
        parts << QStringLiteral("割り込み") + QString::number(recordedInterruptionCount) + QStringLiteral("件を記録");
    if (adjustedFromTodayCount > 0)
        parts << QString::number(adjustedFromTodayCount) + QStringLiteral("件を調整");
    return parts.join(QStringLiteral("・"));
}
