#include "ICalendarRecurrence.h"

#include <algorithm>
#include <limits>

namespace icalendar {

namespace {

using Occurrence = ICalendarFile::Occurrence;
constexpr int kMaxStepsPerSeries = ICalendarFile::kMaxStepsPerSeries;
constexpr int kMaxOccurrencesPerSeries = ICalendarFile::kMaxOccurrencesPerSeries;

// How far back a long event is followed to find occurrences that began before the span.
constexpr qint64 kMaxLookbackSeconds = 366 * kSecondsPerDay;
// How far a count of occurrences is followed from the first one, in the rule's own steps.
constexpr qint64 kMaxCountHorizonSeconds = qint64(100) * 366 * kSecondsPerDay;

bool isSubDaily(icalrecurrencetype_frequency f)
{
    return f == ICAL_SECONDLY_RECURRENCE || f == ICAL_MINUTELY_RECURRENCE || f == ICAL_HOURLY_RECURRENCE;
}

qint64 periodSeconds(const icalrecurrencetype &r)
{
    qint64 base = 0;
    switch (r.freq) {
    case ICAL_SECONDLY_RECURRENCE: base = 1; break;
    case ICAL_MINUTELY_RECURRENCE: base = 60; break;
    case ICAL_HOURLY_RECURRENCE: base = 3600; break;
    case ICAL_DAILY_RECURRENCE: base = kSecondsPerDay; break;
    case ICAL_WEEKLY_RECURRENCE: base = 7 * kSecondsPerDay; break;
    case ICAL_MONTHLY_RECURRENCE: base = 31 * kSecondsPerDay; break;
    default: base = 366 * kSecondsPerDay; break;
    }
    return base * std::max<qint64>(1, r.interval);
}

template<size_t N>
bool anyOf(const short (&list)[N], const auto &matches)
{
    if (list[0] == ICAL_RECURRENCE_ARRAY_MAX)
        return true; // no such part: every value passes
    for (size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (matches(list[i]))
            return true;
    }
    return false;
}

// Whether a date passes the parts of a rule that limit dates. libical steps a frequent rule one
// period at a time through dates these parts reject, so dates that cannot match are never handed
// to it.
bool passesDateParts(const icalrecurrencetype &r, QDate date)
{
    const int monthDays = date.daysInMonth();
    const int yearDays = date.daysInYear();
    const int weekday = date.dayOfWeek() % 7 + 1; // libical counts Sunday as 1
    return anyOf(r.by_month, [&](short v) { return icalrecurrencetype_month_month(v) == date.month(); })
        && anyOf(r.by_month_day, [&](short v) { return v == date.day() || (v < 0 && monthDays + v + 1 == date.day()); })
        && anyOf(r.by_year_day,
                 [&](short v) { return v == date.dayOfYear() || (v < 0 && yearDays + v + 1 == date.dayOfYear()); })
        && anyOf(r.by_day, [&](short v) { return int(icalrecurrencetype_day_day_of_week(v)) == weekday; });
}

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

qint64 floorMod(qint64 a, qint64 b)
{
    return a - floorDiv(a, b) * b;
}

qint64 ceilDiv(qint64 a, qint64 b)
{
    return -floorDiv(-a, b);
}

template<size_t N>
bool contains(const short (&list)[N], int value)
{
    return anyOf(list, [value](short v) { return v == value; });
}

// The values of a rule part from 0 to `max`, or the fallback when the part is absent.
template<size_t N>
std::vector<int> valuesOr(const short (&list)[N], int fallback, int max)
{
    std::vector<int> out;
    for (size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (list[i] >= 0 && list[i] <= max)
            out.push_back(list[i]);
    }
    if (list[0] == ICAL_RECURRENCE_ARRAY_MAX)
        out.push_back(fallback);
    return out;
}

// Whether BYSETPOS keeps the index-th of `count` values (1 is the first, -1 the last).
template<size_t N>
bool inSetPosition(const short (&list)[N], int index, int count)
{
    return anyOf(list, [index, count](short v) { return (v > 0 && v - 1 == index) || (v < 0 && count + v == index); });
}

struct Length
{
    qint64 days = 0;
    qint64 seconds = 0;
    qint64 approximateSeconds() const { return days * kSecondsPerDay + seconds; }
};

// A rule limited by a count cannot jump ahead in libical; its last occurrence is found once
// here, within a bounded horizon, and kept as its end instead.
bool resolveCount(const icalrecurrencetype &recur, Rule &rule, const Series &s)
{
    icalrecurrencetype r = recur;
    const qint64 first = naiveSeconds(s.start.wall);
    const qint64 horizon = std::min(kMaxCountHorizonSeconds, periodSeconds(r) * kMaxStepsPerSeries);
    qint64 limit = first + horizon;
    if (rule.until && !rule.untilIsUtc)
        limit = std::min(limit, naiveSeconds(*rule.until));
    r.until = fromNaive(limit, s.allDay);
    icalrecur_iterator *it = icalrecur_iterator_new(r, s.start.wall);
    if (!it)
        return false;
    const int steps = std::min(r.count, kMaxStepsPerSeries);
    std::optional<icaltimetype> last;
    for (int i = 0; i < steps; ++i) {
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t))
            break;
        last = plain(t);
    }
    icalrecur_iterator_free(it);
    if (!last)
        return false;
    rule.until = *last;
    rule.untilIsUtc = false;
    return true;
}

Length resolveLength(const Series &s)
{
    Length length;
    switch (s.length.kind) {
    case LengthSpec::Kind::none: length.days = s.allDay ? 1 : 0; break;
    case LengthSpec::Kind::duration:
        length.days = s.length.nominalDays;
        length.seconds = s.length.seconds;
        break;
    case LengthSpec::Kind::end:
        if (s.allDay) {
            length.days = std::max<qint64>(0, dateOf(s.start.wall).daysTo(dateOf(s.length.end.wall)));
        } else {
            const auto from = toUtc(s.start.wall, s.start.zone);
            const auto to = toUtc(s.length.end.wall, s.length.end.zone);
            if (from && to)
                length.seconds = std::max<qint64>(0, from->secsTo(*to));
        }
        break;
    }
    return length;
}

// The occurrence that starts at a wall-clock time, when it overlaps the span.
std::optional<Span> place(const Stamp &start, bool allDay, const Length &length,
                          const std::optional<QDateTime> &explicitEnd, const Span &span)
{
    Span placed;
    if (allDay) {
        const UserCalendar &calendar = UserCalendar::current();
        const QDate day = dateOf(start.wall);
        placed.start = calendar.startOfDay(day);
        placed.end = calendar.startOfDay(day.addDays(length.days)).addSecs(length.seconds);
    } else {
        const auto from = toUtc(start.wall, start.zone);
        if (!from)
            return std::nullopt;
        placed.start = *from;
        if (length.days > 0) {
            icaltimetype later = start.wall;
            later = fromNaive(naiveSeconds(later) + length.days * kSecondsPerDay, false);
            const auto to = toUtc(later, start.zone);
            placed.end = (to ? *to : *from).addSecs(length.seconds);
        } else {
            placed.end = from->addSecs(length.seconds);
        }
    }
    if (explicitEnd)
        placed.end = *explicitEnd;
    if (!placed.start.isValid() || !placed.end.isValid())
        return std::nullopt;
    if (placed.end < placed.start)
        placed.end = placed.start; // an end before the start gives a zero-length event
    const bool overlaps = placed.start < span.end
        && (placed.end > span.start || (placed.end == placed.start && placed.start >= span.start));
    if (!overlaps)
        return std::nullopt;
    return placed;
}

struct Expansion
{
    const Series &series;
    const Length &length;
    const Span &span;
    int &fileSteps;
    std::vector<Occurrence> &out;
    QSet<QString> seen;
    int count = 0;

    bool full() const { return count >= kMaxOccurrencesPerSeries; }

    void add(const Stamp &start, const std::optional<QDateTime> &explicitEnd = std::nullopt)
    {
        if (full())
            return;
        const Repetition *repetition = series.repetition.get();
        if (repetition && !series.allDay && repetition->excludedDates.contains(dateOf(start.wall)))
            return;
        const QString instant = instantText(start);
        if (seen.contains(instant)
            || (repetition && (repetition->excluded.contains(instant) || repetition->overridden.contains(instant))))
            return;
        const auto placed = place(start, series.allDay, length, explicitEnd, span);
        if (!placed)
            return;
        seen.insert(instant);
        out.push_back({series.event, placed->start, placed->end, series.allDay, instant, series.recurring()});
        ++count;
    }

    void expand(const Rule &rule, qint64 windowStart, qint64 windowEnd)
    {
        const icaltimetype &first = series.start.wall;
        const qint64 firstAt = naiveSeconds(first);
        qint64 to = windowEnd;
        if (rule.until) {
            const icaltimetype until = rule.untilIsUtc && series.start.zone
                ? toWall(QDateTime(dateOf(*rule.until), timeOf(*rule.until), Qt::UTC), series.start.zone)
                : *rule.until;
            to = std::min(to, naiveSeconds(until));
        }
        const qint64 from = std::max(windowStart, firstAt);
        if (to < from)
            return;
        if (isSubDaily(rule.recur.freq)) {
            expandFrequent(rule.recur, from, to);
            return;
        }
        // libical jumps a daily or longer rule straight to the window; the rule's search
        // never runs past the window's end.
        icalrecurrencetype recur = rule.recur;
        recur.until = fromNaive(to, series.allDay);
        icalrecur_iterator *it = icalrecur_iterator_new(recur, first);
        if (!it)
            return;
        if (from > firstAt)
            icalrecur_iterator_set_start(it, fromNaive(from, series.allDay));
        for (int steps = 0; steps < kMaxStepsPerSeries && fileSteps > 0 && !full(); ++steps) {
            --fileSteps;
            const icaltimetype t = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(t) || naiveSeconds(t) > to)
                break;
            if (naiveSeconds(t) >= from)
                add(Stamp{plain(t), series.start.zone});
        }
        icalrecur_iterator_free(it);
    }

    // Rules that repeat by the hour, minute or second are expanded here rather than by
    // libical: its jump ahead does not keep their grid, and it steps through every period a
    // date part rejects. Periods start on the grid of the first occurrence; a period whose
    // date, hour or minute is rejected is skipped to the next one that can pass; BYMINUTE and
    // BYSECOND fill an hour or a minute, and BYSETPOS picks from each period's set.
    void expandFrequent(const icalrecurrencetype &r, qint64 from, qint64 to)
    {
        const qint64 first = naiveSeconds(series.start.wall);
        const qint64 unit = r.freq == ICAL_SECONDLY_RECURRENCE ? 1 : (r.freq == ICAL_MINUTELY_RECURRENCE ? 60 : 3600);
        const qint64 step = unit * std::max<qint64>(1, r.interval);
        const qint64 origin = first - floorMod(first, unit);
        std::vector<qint64> offsets{0};
        if (unit > 1) {
            const std::vector<int> seconds = valuesOr(r.by_second, int(floorMod(first, 60)), 59);
            const std::vector<int> minutes = unit == 3600 ? valuesOr(r.by_minute, int(floorMod(first, 3600) / 60), 59)
                                                          : std::vector<int>{0};
            offsets.clear();
            for (const int m : minutes) {
                for (const int sec : seconds)
                    offsets.push_back(m * 60 + sec);
            }
            std::sort(offsets.begin(), offsets.end());
            offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
        }
        const auto periodAtOrAfter = [&](qint64 at) { return std::max<qint64>(0, ceilDiv(at - origin, step)); };
        qint64 k = periodAtOrAfter(from - unit + 1);
        qint64 day = std::numeric_limits<qint64>::min();
        bool dayPasses = false;
        std::vector<qint64> set;
        for (int steps = 0; steps < kMaxStepsPerSeries && fileSteps > 0 && !full(); ++steps) {
            --fileSteps;
            const qint64 period = origin + k * step;
            if (period > to)
                return;
            if (floorDiv(period, kSecondsPerDay) != day) {
                day = floorDiv(period, kSecondsPerDay);
                dayPasses = passesDateParts(r, dateOf(fromNaive(day * kSecondsPerDay, true)));
            }
            const qint64 second = period - day * kSecondsPerDay;
            if (!dayPasses) {
                k = periodAtOrAfter((day + 1) * kSecondsPerDay);
                continue;
            }
            if (!contains(r.by_hour, int(second / 3600))) {
                k = periodAtOrAfter(period - second % 3600 + 3600);
                continue;
            }
            if (unit < 3600 && !contains(r.by_minute, int(second / 60 % 60))) {
                k = periodAtOrAfter(period - second % 60 + 60);
                continue;
            }
            ++k;
            if (unit == 1 && !contains(r.by_second, int(second % 60)))
                continue;
            set.clear();
            for (size_t i = 0; i < offsets.size(); ++i) {
                if (inSetPosition(r.by_set_pos, int(i), int(offsets.size())))
                    set.push_back(period + offsets[i]);
            }
            for (const qint64 at : set) {
                if (at > to)
                    return;
                if (at >= from && at >= first)
                    add(Stamp{fromNaive(at, false), series.start.zone});
            }
        }
    }
};

} // namespace

std::unique_ptr<Rule> ruleOf(icalrecurrencetype recur, const Series &s)
{
    recur.rscale = nullptr; // other calendar scales are not supported; the text is not ours
    if (recur.freq == ICAL_NO_RECURRENCE || recur.freq > ICAL_YEARLY_RECURRENCE)
        return nullptr;
    if (s.allDay && isSubDaily(recur.freq))
        return nullptr; // hours of a date do not exist
    if (recur.interval < 1)
        recur.interval = 1;
    auto rule = std::make_unique<Rule>();
    if (!icaltime_is_null_time(recur.until) && isUsable(recur.until)) {
        rule->untilIsUtc = icaltime_is_utc(recur.until);
        icaltimetype until = plain(recur.until);
        if (s.allDay) {
            until.is_date = 1;
        } else if (until.is_date) {
            until.is_date = 0; // the whole last day
            until.hour = 23;
            until.minute = 59;
            until.second = 59;
        }
        rule->until = until;
    }
    recur.until = icaltime_null_time();
    if (recur.count > 0 && !resolveCount(recur, *rule, s))
        return nullptr;
    recur.count = 0;
    rule->recur = recur;
    return rule;
}

void expandSeries(const Series &s, const Span &span, int &fileSteps, std::vector<Occurrence> &out)
{
    if (s.cancelled)
        return;
    const Length length = resolveLength(s);
    Expansion expansion{s, length, span, fileSteps, out, {}, 0};
    if (s.repetition && s.repetition->recurrenceInstant) {
        // An override stands for the occurrence it replaces, wherever it was moved.
        const auto placed = place(s.start, s.allDay, length, std::nullopt, span);
        if (placed)
            out.push_back({s.event, placed->start, placed->end, s.allDay, *s.repetition->recurrenceInstant, true});
        return;
    }
    expansion.add(s.start);
    if (!s.recurring())
        return;

    // The wall-clock window of the series' zone that can hold an occurrence overlapping the
    // span, widened by any clock change next to its ends.
    const Zone *zone = s.allDay ? nullptr : s.start.zone;
    qint64 lookback = std::min(length.approximateSeconds(), kMaxLookbackSeconds);
    qint64 windowStart = naiveSeconds(toWall(span.start, zone));
    qint64 windowEnd = naiveSeconds(toWall(span.end, zone));
    const qint64 wide = 48 * 3600;
    windowStart -= std::max(0, offsetAt(span.start, zone) - offsetAt(span.start.addSecs(-wide), zone));
    windowEnd += std::max(0, offsetAt(span.end.addSecs(-wide), zone) - offsetAt(span.end, zone));
    if (s.allDay) {
        lookback += kSecondsPerDay;
        windowEnd += kSecondsPerDay;
    }
    for (const auto &rule : s.repetition->rules) {
        const qint64 back = isSubDaily(rule->recur.freq) ? std::min(lookback, kSecondsPerDay) : lookback;
        expansion.expand(*rule, windowStart - back, windowEnd);
    }
    for (const RDate &rdate : s.repetition->rdates) {
        std::optional<QDateTime> end;
        if (rdate.end) {
            end = toUtc(rdate.end->wall, rdate.end->zone);
        } else if (rdate.durationSeconds) {
            if (const auto start = toUtc(rdate.start.wall, rdate.start.zone))
                end = start->addSecs(*rdate.durationSeconds);
        }
        Stamp start = rdate.start;
        start.wall.is_date = s.allDay ? 1 : 0;
        expansion.add(start, end);
    }
}

} // namespace icalendar
