#include "DayEventLimit.h"

#include <algorithm>

namespace {

// Keeps the `count` first of `indexes` by `before` at their front (in no order) and moves the
// rest to `leftOut`; returns how many were moved. Linear: a day of 20,000 events is not sorted.
template<class Before>
qsizetype keepFirst(std::vector<qsizetype> &indexes, qsizetype count, Before before, std::vector<qsizetype> *leftOut)
{
    count = std::max<qsizetype>(count, 0);
    if (qsizetype(indexes.size()) <= count)
        return 0;
    std::nth_element(indexes.begin(), indexes.begin() + count, indexes.end(), before);
    if (leftOut)
        leftOut->insert(leftOut->end(), indexes.begin() + count, indexes.end());
    const qsizetype moved = qsizetype(indexes.size()) - count;
    indexes.resize(size_t(count));
    return moved;
}

} // namespace

DayEventChoice chooseDayEvents(const std::vector<DayEventTimes> &events, qsizetype limit, qint64 nowMs)
{
    std::vector<qsizetype> ahead;
    std::vector<qsizetype> ended;
    std::vector<qsizetype> allDay;
    for (qsizetype i = 0; i < qsizetype(events.size()); ++i) {
        const DayEventTimes &event = events[size_t(i)];
        if (event.isAllDay)
            allDay.push_back(i);
        else if (event.endMs <= nowMs)
            ended.push_back(i);
        else
            ahead.push_back(i);
    }
    // Every order ends with the index, so that the choice never depends on how a sort breaks ties.
    const auto byStart = [&events](qsizetype a, qsizetype b) {
        const qint64 sa = events[size_t(a)].startMs;
        const qint64 sb = events[size_t(b)].startMs;
        return sa != sb ? sa < sb : a < b;
    };
    const auto byLatestEnd = [&events](qsizetype a, qsizetype b) {
        const DayEventTimes &ea = events[size_t(a)];
        const DayEventTimes &eb = events[size_t(b)];
        if (ea.endMs != eb.endMs)
            return ea.endMs > eb.endMs;
        if (ea.startMs != eb.startMs)
            return ea.startMs > eb.startMs;
        return a < b;
    };

    DayEventChoice choice;
    choice.leftOutLater = keepFirst(ahead, limit, byStart, &choice.leftOutTimed);
    choice.leftOutEnded = keepFirst(ended, limit - qsizetype(ahead.size()), byLatestEnd, &choice.leftOutTimed);
    choice.leftOutAllDay = keepFirst(allDay, limit, byStart, nullptr);

    choice.kept.reserve(ahead.size() + ended.size() + allDay.size());
    choice.kept.insert(choice.kept.end(), ahead.begin(), ahead.end());
    choice.kept.insert(choice.kept.end(), ended.begin(), ended.end());
    choice.kept.insert(choice.kept.end(), allDay.begin(), allDay.end());
    std::sort(choice.kept.begin(), choice.kept.end(), byStart);
    return choice;
}
