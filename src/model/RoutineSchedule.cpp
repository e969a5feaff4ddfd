#include "RoutineSchedule.h"

#include "Clock.h"
#include "UserCalendar.h"

#include <algorithm>

RoutineItem::RoutineItem(QString title, qint64 estimatedMinutes, RecurrenceType recurrenceType, qint64 weekday)
{
    m_id = QUuid::createUuid();
    m_title = std::move(title);
    m_estimatedMinutes = estimatedMinutes;
    m_recurrenceTypeRaw = rawValue(recurrenceType);
    m_weekday = weekday;
    m_weekdayMask = RoutineSchedule::weekdayBit(weekday);
    const QDateTime now = Clock::now();
    m_anchorDate = now;
    m_dayOfMonth = UserCalendar::current().dayOf(now).day();
    m_isActive = true;
    m_createdAt = Clock::now();
    m_updatedAt = Clock::now();
}

RecurrenceType RoutineItem::recurrenceType() const
{
    return fromRawValue<RecurrenceType>(recurrenceTypeRaw()).value_or(RecurrenceType::daily);
}

void RoutineItem::setRecurrenceType(RecurrenceType type)
{
    setRecurrenceTypeRaw(rawValue(type));
    setUpdatedAt(Clock::now());
}

QString RoutineItem::defaultNote() const
{
    return defaultNoteStorage().value_or(QString());
}

void RoutineItem::setDefaultNote(const QString &note)
{
    setDefaultNoteStorage(note.isEmpty() ? OptionalText() : OptionalText(note));
    setUpdatedAt(Clock::now());
}

qint64 RoutineSchedule::weekdayBit(qint64 weekday)
{
    if (weekday <= 1)
        return 1;
    if (weekday >= 65)
        return 0;
    return qint64(1) << (weekday - 1);
}

bool RoutineSchedule::applies(const RoutineItem &routine, const QDateTime &date, const UserCalendar &calendar)
{
    const QDate day = calendar.dayOf(date);
    if (!day.isValid())
        return false;
    const int w = UserCalendar::weekdayOf(day);
    switch (routine.recurrenceType()) {
    case RecurrenceType::daily: return true;
    case RecurrenceType::weekdays: return w >= 2 && w <= 6;
    case RecurrenceType::weekly: return routine.weekday() == w;
    case RecurrenceType::selectedWeekdays: {
        const qint64 mask = routine.weekdayMask().value_or(weekdayBit(routine.weekday()));
        return (mask & weekdayBit(w)) != 0;
    }
    case RecurrenceType::biweekly: {
        if (routine.weekday() != w)
            return false;
        const QDateTime anchor = routine.anchorDate().value_or(routine.createdAt());
        const QDate anchorDay = calendar.dayOf(anchor);
        if (!anchorDay.isValid())
            return true; // no week difference can be taken: counts as week 0
        const qint64 days = calendar.weekStartDay(anchorDay).daysTo(calendar.weekStartDay(day));
        const qint64 weeks = days / 7;
        return weeks >= 0 && weeks % 2 == 0;
    }
    case RecurrenceType::monthly: {
        const qint64 target = routine.dayOfMonth().value_or(calendar.dayOf(routine.createdAt()).day());
        const qint64 days = day.daysInMonth();
        return day.day() == std::clamp<qint64>(target, 1, days);
    }
    }
    return true;
}
