#include "TimeField.h"

#include "QtInternals.h"

#include <QAccessible>

#include <algorithm>
#include <utility>

namespace {

int minuteOf(QTime time)
{
    return time.hour() * 60 + time.minute();
}

} // namespace

TimeField::TimeField(QWidget *parent)
    : QTimeEdit(parent)
{
}

int TimeField::minuteOfDay() const
{
    return minuteOf(time());
}

void TimeField::setMinuteOfDay(int minute)
{
    const int kept = std::clamp(minute, minimumMinute(), maximumMinute());
    setTime(QTime(kept / 60, kept % 60));
}

int TimeField::minimumMinute() const
{
    return minuteOf(minimumTime());
}

int TimeField::maximumMinute() const
{
    return minuteOf(maximumTime());
}

void TimeField::focusInEvent(QFocusEvent *event)
{
    QTimeEdit::focusInEvent(event);
    // Once a screen reader is there to read it: told once when Qt reads the value otherwise.
    static bool checked = false;
    if (QAccessible::isActive() && !std::exchange(checked, true))
        QtInternals::spinBoxValueReadFromItsProperties(this);
}
