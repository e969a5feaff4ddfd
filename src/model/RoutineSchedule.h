#pragma once

#include "Models.h"

class UserCalendar;

// The macro's lines are aligned by hand as a table.
// clang-format off
#define LUMENRAKE_ROUTINE_ITEM_ATTRIBUTES(X)                                                       \
    X(QUuid, id, setId)                                                                            \
    X(QString, title, setTitle)                                                                    \
    X(OptionalText, defaultNoteStorage, setDefaultNoteStorage)                                     \
    X(qint64, estimatedMinutes, setEstimatedMinutes)                                               \
    X(QString, recurrenceTypeRaw, setRecurrenceTypeRaw)                                            \
    X(qint64, weekday, setWeekday)                                                                 \
    X(OptionalInteger, weekdayMask, setWeekdayMask)                                                \
    X(OptionalDate, anchorDate, setAnchorDate)                                                     \
    X(OptionalInteger, dayOfMonth, setDayOfMonth)                                                  \
    X(OptionalUuid, defaultSectionId, setDefaultSectionId)                                         \
    X(OptionalUuid, projectId, setProjectId)                                                       \
    X(OptionalText, tagIDsRaw, setTagIDsRaw)                                                       \
    X(bool, isActive, setIsActive)                                                                 \
    X(QDateTime, createdAt, setCreatedAt)                                                          \
    X(QDateTime, updatedAt, setUpdatedAt)
// clang-format on

// A recurring task template. Weekdays are numbered 1 = Sunday ... 7 = Saturday; a set of weekdays
// is a bit mask with bit n - 1 for weekday n.
class RoutineItem final : public Record
{
    LUMENRAKE_RECORD(RoutineItem, LUMENRAKE_ROUTINE_ITEM_ATTRIBUTES)

public:
    RoutineItem(QString title, qint64 estimatedMinutes, RecurrenceType recurrenceType, qint64 weekday);
    explicit RoutineItem(LoadingRecord) {}

    RecurrenceType recurrenceType() const;
    void setRecurrenceType(RecurrenceType type);
    QString defaultNote() const;
    void setDefaultNote(const QString &note);
};

namespace RoutineSchedule {

// The bit of one weekday: bit w - 1; Sunday's bit for w of 1 or less; no bit for w of 65 or more.
qint64 weekdayBit(qint64 weekday);

// Whether the routine recurs on the calendar day of `date`. Ignores isActive.
bool applies(const RoutineItem &routine, const QDateTime &date, const UserCalendar &calendar);

} // namespace RoutineSchedule
