#include "TaskStatusAnnouncement.h"

std::optional<QString> taskStatusChangeAnnouncement(const QString &title, TaskStatus from, TaskStatus to)
{
    if (from == to)
        return std::nullopt;
    const QString quoted = u'「' + title + u'」';
    switch (to) {
    case TaskStatus::running: return quoted + QStringLiteral("を開始しました");
    case TaskStatus::paused:
        if (from == TaskStatus::running)
            return quoted + QStringLiteral("を停止しました");
        break;
    case TaskStatus::completed: return quoted + QStringLiteral("を完了しました");
    case TaskStatus::carriedOver: return quoted + QStringLiteral("を明日へ送りました");
    case TaskStatus::removedFromToday: return quoted + QStringLiteral("を今日から外しました");
    case TaskStatus::planned:
        // A stop before the task has counted as started takes it back to not started, which the
        // row shows without a word: say both that it stopped and why it reads as not started.
        if (from == TaskStatus::running)
            return quoted + QStringLiteral("を停止しました（1分未満のため未着手に戻しました）");
        break;
    case TaskStatus::closedToday: break;
    }
    if (isAdjustedFromToday(from) && !isAdjustedFromToday(to))
        return quoted + QStringLiteral("を今日に戻しました");
    return std::nullopt;
}
