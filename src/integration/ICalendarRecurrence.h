#pragma once

#include "integration/ICalendarFile.h"
#include "integration/ICalendarTime.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <libical/ical.h>

#include <memory>
#include <optional>
#include <vector>

// The series of an iCalendar file (an event with its rules, extra dates, exceptions and overrides)
// and their expansion into the occurrences that overlap a span. A recurrence is never iterated from
// its first occurrence without bound: the iteration jumps to the span where libical allows it, a
// rule's search never runs past the span, and each series and each file has a cap on iteration
// steps and occurrences (ICalendarFile's limits).
namespace icalendar {

struct Rule
{
    icalrecurrencetype recur;          // count resolved into until; until empty
    std::optional<icaltimetype> until; // wall-clock time in the series' zone, or UTC when untilIsUtc
    bool untilIsUtc = false;
};

struct RDate
{
    Stamp start;
    std::optional<Stamp> end;              // a period's end
    std::optional<qint64> durationSeconds; // a period's duration
};

// How long each occurrence lasts, as written.
struct LengthSpec
{
    enum class Kind { none, end, duration };
    Kind kind = Kind::none;
    Stamp end;
    qint64 nominalDays = 0; // days and weeks of a duration: the same wall-clock time days later
    qint64 seconds = 0;     // hours, minutes and seconds of a duration
};

// What only a series that repeats, or an override, has: a file of thousands of one-off events
// would otherwise carry these empty lists and sets for each, more than half of what a series
// takes while the file is read.
struct Repetition
{
    std::vector<std::unique_ptr<Rule>> rules;
    std::vector<RDate> rdates;
    QSet<QString> excluded;                   // instants removed by EXDATE
    QSet<QDate> excludedDates;                // dates removed by a date-valued EXDATE of timed occurrences
    QSet<QString> overridden;                 // instants replaced by an override of the same UID
    std::optional<Stamp> recurrenceId;        // set on an override (RECURRENCE-ID)
    std::optional<QString> recurrenceInstant; // its text, once resolved against the master
};

struct Series
{
    int event = 0;
    Stamp start;
    bool allDay = false;
    bool cancelled = false;
    LengthSpec length;
    std::unique_ptr<Repetition> repetition; // absent while it would be empty

    Repetition &repetitionToFill()
    {
        if (!repetition)
            repetition = std::make_unique<Repetition>();
        return *repetition;
    }
    bool recurring() const { return repetition && (!repetition->rules.empty() || !repetition->rdates.empty()); }
    bool isOverride() const { return repetition && repetition->recurrenceId; }
};

struct Span
{
    QDateTime start;
    QDateTime end;
};

// The rule of an RRULE for the series, in the bounded form its expansion iterates: a count is
// resolved into the last occurrence it reaches. None for a rule that cannot be expanded (no or an
// unknown frequency, hours of an all-day series, a count that reaches nothing).
std::unique_ptr<Rule> ruleOf(icalrecurrencetype recur, const Series &series);

// Appends the series' occurrences that overlap the span to `out`; every iteration step counts
// against `fileSteps`, the budget of the whole file.
void expandSeries(const Series &series, const Span &span, int &fileSteps, std::vector<ICalendarFile::Occurrence> &out);

} // namespace icalendar
