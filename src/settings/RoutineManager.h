#pragma once

#include "model/StoredEnums.h"

#include <QString>
#include <QStringView>

#include <array>

class RoutineItem;

// What the routine manager shows of one routine, as plain values, and the edits its row writes
// straight into the routine. Nothing here saves: the model context's autosave stores the edits.
// Every edit stamps `updatedAt` with the clock's time; showing a routine stamps nothing.

// The recurrence picker's choices, in the order it lists them.
inline constexpr std::array<RecurrenceType, 6> kRoutineRecurrences{
    RecurrenceType::daily,    RecurrenceType::weekdays, RecurrenceType::weekly, RecurrenceType::selectedWeekdays,
    RecurrenceType::biweekly, RecurrenceType::monthly,
};

// The one-character day labels, Sunday first (weekday w is entry w - 1).
inline constexpr std::array<const char16_t *, 7> kRoutineWeekdayLabels{u"日", u"月", u"火", u"水", u"木", u"金", u"土"};

// The label of a recurrence, as every screen names it ("毎日", "平日" …).
QString routineRecurrenceLabel(RecurrenceType type);

// Which day choice the row shows under the recurrence picker.
enum class RoutineDayChoice { none, weekday, dayToggles, dayOfMonth };

struct RoutineRowPresentation
{
    QString title;
    QString defaultNote;
    int recurrenceIndex = 0; // in kRoutineRecurrences
    RoutineDayChoice dayChoice = RoutineDayChoice::none;
    int weekdayIndex = 0;               // 0 (Sunday) … 6; a stored weekday outside 1…7 is brought into range
    std::array<bool, 7> selectedDays{}; // the mask's bits, Sunday first; a missing mask selects none
    qint64 dayOfMonth = 1;              // a missing day shows as 1
    QString dayOfMonthLabel;            // "毎月 N日"
    QString estimateText;               // the stored estimate as a plain decimal number
    bool isActive = true;
    double opacity = 1.0; // 0.54 while inactive

    bool operator==(const RoutineRowPresentation &) const = default;
};

RoutineRowPresentation presentRoutineRow(const RoutineItem &routine);

// The day toggle's day as a screen reader hears it: "水曜日".
QString routineDayToggleName(int weekday);

// The accessible name of a control that every routine's row repeats: the routine's title in quotes
// followed by what the control is (`what` starts with its particle: "の日曜日", "を削除"), so that a
// screen reader tells one row's control from the next one's: 「メールの確認」の日曜日. A routine
// without a title is called "ルーチン" (ルーチンの日曜日).
QString routineControlName(const QString &title, QStringView what);

namespace RoutineEdits {

void setTitle(RoutineItem &routine, const QString &title);
// Through the accessor: an empty note is stored as missing, any other text as typed.
void setDefaultNote(RoutineItem &routine, const QString &note);
void setRecurrence(RoutineItem &routine, RecurrenceType type);
// Weekday 1 (Sunday) … 7 (Saturday); the mask stays as it is.
void setWeekday(RoutineItem &routine, qint64 weekday);
// Inverts the bit of `weekday` (1 … 7) in the mask (0 when missing) and stores the mask present,
// 0 included. The weekday stays as it is.
void toggleDay(RoutineItem &routine, int weekday);
// Stores the day clamped to 1 … 31.
void setDayOfMonth(RoutineItem &routine, qint64 day);
// Stores the minutes of `text` when it reads as a whole number above 0 (`validMinutes`), also when
// they equal the stored estimate; returns false, writing nothing, otherwise.
bool commitEstimate(RoutineItem &routine, QStringView text);

} // namespace RoutineEdits
