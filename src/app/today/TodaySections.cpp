/*
 * Prepares the texts of calendar event rows and section headers, and the time spans for task rows
 * in the sections. An event's spoken name is built from its finished row, so it depends on how
 * that row was formatted.
 */
#include "TodaySections.h"

#include "engine/Projection.h"
#include "model/DateHelpers.h"
#include "model/Models.h"
#include "model/Saturating.h"

#include <QStringList>

#include <algorithm>

CalendarBlockRowPresentation presentCalendarBlockRow(const CalendarBlock &block)
{
    const DateFormatter &time = DateFormatter::timeOnly();
    CalendarBlockRowPresentation row;
    row.timeRangeText = time.string(block.startDate) + QStringLiteral(" - ") + time.string(block.endDate);
    row.title = block.title;
    // An event that ends before it starts shows a length of zero.
    const qint64 minutes = std::max<qint64>(0, Projection::wholeMinutesBetween(block.startDate, block.endDate));
    row.lengthText = minutesText(minutes);
    row.calendarName = block.calendarName;
    return row;
}

QString calendarBlockRowAccessibleName(const CalendarBlockRowPresentation &row)
{
    QString span = row.timeRangeText;
    // Relies on the exact separator written by presentCalendarBlockRow: "9:00 - 9:30" becomes
    // "9:00から9:30".
    span.replace(QStringLiteral(" - "), QStringLiteral("から"));
    QStringList parts{row.title, QStringLiteral("予定"), span, row.lengthText};
    if (!row.calendarName.isEmpty())
        parts << row.calendarName;
    return parts.join(u'、');
}

SectionHeaderPresentation presentSectionHeader(const QString &title, qsizetype taskCount, bool isExpanded)
{
    return {isExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), title,
            QString::number(taskCount)};
}

std::pair<QDateTime, QDateTime> sectionPlannedRange(const TaskItem &task, const QDateTime &now, const WorkSpans &worked)
{
    const std::optional<QDateTime> completed = task.completedAt();
    if (!task.scheduledStartAt() && task.isCompleted()) {
        const auto span = worked.constFind(task.id());
        // With no recorded work the start stays invalid, leaving only the completion time.
        if (span == worked.cend())
            return {QDateTime(), completed.value_or(QDateTime())};
        // Work from 9:00 to 9:20 completed at 9:51 gives 9:00 to 9:51; a completion before 9:00 is
        // ignored and 9:20 is the end.
        return {span->start, completed && *completed >= span->start ? *completed : span->end};
    }
    const QDateTime start = task.scheduledStartAt().value_or(task.startedAt().value_or(now));
    if (const auto end = task.scheduledEndAt())
        return {start, *end};
    if (completed && *completed >= start)
        return {start, *completed};
    // Reached without a scheduled end or a usable completion time. A start at 9:00 with 25 minutes
    // ends at 9:25; a negative estimate counts as zero, and an end beyond the date range falls
    // back to now.
    const QDateTime end = start.addMSecs(saturatingMul(std::max<qint64>(task.estimatedMinutes(), 0), 60'000));
    return {start, end.isValid() ? end : now};
}
