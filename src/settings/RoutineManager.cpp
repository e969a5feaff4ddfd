/*
 * Converts a routine into the values its settings row shows and writes the row's edits back into
 * it. Reading and writing share one weekday layout: weekday w is bit w - 1 of the mask and entry w
 * - 1 of the labels. Values are brought into range partly on display and partly on storing, so a
 * change to one side needs a look at the other.
 */
#include "RoutineManager.h"

#include "inspector/TaskInspectorPresenter.h"
#include "model/Clock.h"
#include "model/RoutineSchedule.h"
#include "model/TextHelpers.h"

#include <algorithm>

namespace {

void stamp(RoutineItem &routine)
{
    routine.setUpdatedAt(Clock::now());
}

} // namespace

QString routineRecurrenceLabel(RecurrenceType type)
{
    // The task inspector's repeat picker names the recurrences the same way.
    const int index = inspectorRecurrenceIndex(type);
    return QString::fromUtf16(kInspectorRecurrenceOptions[size_t(index)].title);
}

RoutineRowPresentation presentRoutineRow(const RoutineItem &routine)
{
    RoutineRowPresentation row;
    row.title = routine.title();
    row.defaultNote = routine.defaultNote();
    const RecurrenceType type = routine.recurrenceType();
    // A type missing from `kRoutineRecurrences` yields 6, one past the last choice, so the index
    // must be checked before it is used on the array.
    row.recurrenceIndex = int(std::find(kRoutineRecurrences.begin(), kRoutineRecurrences.end(), type)
                              - kRoutineRecurrences.begin());
    switch (type) {
    case RecurrenceType::weekly:
    case RecurrenceType::biweekly: row.dayChoice = RoutineDayChoice::weekday; break;
    case RecurrenceType::selectedWeekdays: row.dayChoice = RoutineDayChoice::dayToggles; break;
    case RecurrenceType::monthly: row.dayChoice = RoutineDayChoice::dayOfMonth; break;
    default: row.dayChoice = RoutineDayChoice::none; break;
    }
    // A stored 9 is shown as 7, index 6 (Saturday); the routine itself keeps its 9.
    row.weekdayIndex = int(std::clamp<qint64>(routine.weekday(), 1, 7) - 1);
    const qint64 mask = routine.weekdayMask().value_or(0);
    // Bit 0 is Sunday. A mask of 42 has bits 1, 3 and 5 set and selects Monday, Wednesday and
    // Friday.
    for (int d = 0; d < 7; ++d)
        row.selectedDays[size_t(d)] = (mask >> d) & 1;
    row.dayOfMonth = routine.dayOfMonth().value_or(1);
    row.dayOfMonthLabel = QStringLiteral("毎月 %1日").arg(row.dayOfMonth);
    row.estimateText = QString::number(routine.estimatedMinutes());
    row.isActive = routine.isActive();
    row.opacity = row.isActive ? 1.0 : 0.54;
    return row;
}

QString routineDayToggleName(int weekday)
{
    // Clamping keeps the index inside the seven labels: 4 reads entry 3 and gives "水曜日", and 0 is
    // treated as 1.
    return QString::fromUtf16(kRoutineWeekdayLabels[size_t(std::clamp(weekday, 1, 7) - 1)]) + QStringLiteral("曜日");
}

QString routineControlName(const QString &title, QStringView what)
{
    // The quotes mark where the title ends, which a title that itself ends in "の…" would blur.
    QString name = title.isEmpty() ? QStringLiteral("ルーチン") : u'「' + title + u'」';
    return name.append(what);
}

void RoutineEdits::setTitle(RoutineItem &routine, const QString &title)
{
    routine.setTitle(title);
    stamp(routine);
}

void RoutineEdits::setDefaultNote(RoutineItem &routine, const QString &note)
{
    routine.setDefaultNote(note);
}

void RoutineEdits::setRecurrence(RoutineItem &routine, RecurrenceType type)
{
    routine.setRecurrenceType(type);
}

void RoutineEdits::setWeekday(RoutineItem &routine, qint64 weekday)
{
    // Stored as given; `presentRoutineRow` does the clamping when the row is shown.
    routine.setWeekday(weekday);
    stamp(routine);
}

void RoutineEdits::toggleDay(RoutineItem &routine, int weekday)
{
    // Clamping also keeps the shift within 0 to 6. Weekday 4 gives bit 8, so a mask of 10 becomes
    // 2, and a second toggle brings back 10.
    const qint64 bit = qint64(1) << (std::clamp(weekday, 1, 7) - 1);
    routine.setWeekdayMask(routine.weekdayMask().value_or(0) ^ bit);
    stamp(routine);
}

void RoutineEdits::setDayOfMonth(RoutineItem &routine, qint64 day)
{
    // The limit is the same for all months, so 31 is accepted whatever the month; 0 becomes 1 and
    // 40 becomes 31.
    routine.setDayOfMonth(std::clamp<qint64>(day, 1, 31));
    stamp(routine);
}

bool RoutineEdits::commitEstimate(RoutineItem &routine, QStringView text)
{
    // The text is judged before anything is written, so refused input leaves both the estimate and
    // the modification time untouched.
    const std::optional<qint64> minutes = validMinutes(text);
    if (!minutes)
        return false;
    routine.setEstimatedMinutes(*minutes);
    stamp(routine);
    return true;
}
