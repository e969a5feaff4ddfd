#pragma once

#include "engine/DayWork.h"
#include "model/CalendarBlock.h"

#include <QDateTime>
#include <QString>

#include <utility>

class TaskItem;

// The parts of the Today list that are not timeline task rows: the reserved calendar block row
// and the two collapsible sections (completed and adjusted tasks) below the timeline.

// A calendar event shown as a reserved band: "9:00 - 10:30", the title, the length and the
// calendar's name.
struct CalendarBlockRowPresentation
{
    QString timeRangeText;
    QString title;
    QString lengthText; // "1時間30分"; "0分" for an event that ends before it starts
    QString calendarName;
    bool operator==(const CalendarBlockRowPresentation &) const = default;
};

CalendarBlockRowPresentation presentCalendarBlockRow(const CalendarBlock &block);
// The band as a screen reader names it, from what it shows, title first as a task row's name is:
// "定例会議、予定、9:00から10:30、1時間30分、仕事".
QString calendarBlockRowAccessibleName(const CalendarBlockRowPresentation &row);

// The header of a section: the chevron, the title and the number of tasks.
struct SectionHeaderPresentation
{
    QString chevronSymbol; // "chevron.down" while open, "chevron.right" while closed
    QString title;
    QString countText;
    bool operator==(const SectionHeaderPresentation &) const = default;
};

SectionHeaderPresentation presentSectionHeader(const QString &title, qsizetype taskCount, bool isExpanded);

inline const QString kCompletedSectionTitle = QStringLiteral("完了済み（今日）");
inline const QString kAdjustedSectionTitle = QStringLiteral("今日から調整したタスク");

// The span a section row shows, since its task has no place in the timeline; an invalid time is
// one the row has nothing for, and shows as "-". A calendar task shows its event's times. A
// completed task shows its work of the day from `worked` (its completion clears `startedAt`): from
// the start of its first entry to its completion, or to the end of its last entry when it was
// completed before that; with no entry in the day there is no start to show, only the completion.
// Any other task shows when it was started, else `now`, up to that moment plus its estimate. Only
// an event's stored times may end before they start.
std::pair<QDateTime, QDateTime> sectionPlannedRange(const TaskItem &task, const QDateTime &now,
                                                    const WorkSpans &worked);
