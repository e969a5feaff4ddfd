#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The closed sets of values that records keep as their raw strings. The raw string of a case is
// its name; these strings are part of the store and archive formats and never change.

enum class TaskStatus { planned, running, paused, completed, carriedOver, removedFromToday, closedToday };
enum class TaskSource { planned, routine, interruption, carryOver, calendar };
enum class TimeEntryType { work, pause, interruption };
enum class RecurrenceType { daily, weekdays, weekly, selectedWeekdays, biweekly, monthly };
enum class DayCondition { light, normal, ambitious };

template<class E>
struct EnumNames;

template<>
struct EnumNames<TaskStatus>
{
    static constexpr std::array<const char *, 7> names{"planned",     "running",          "paused",     "completed",
                                                       "carriedOver", "removedFromToday", "closedToday"};
};
template<>
struct EnumNames<TaskSource>
{
    static constexpr std::array<const char *, 5> names{"planned", "routine", "interruption", "carryOver", "calendar"};
};
template<>
struct EnumNames<TimeEntryType>
{
    static constexpr std::array<const char *, 3> names{"work", "pause", "interruption"};
};
template<>
struct EnumNames<RecurrenceType>
{
    static constexpr std::array<const char *, 6> names{"daily",    "weekdays", "weekly", "selectedWeekdays",
                                                       "biweekly", "monthly"};
};
template<>
struct EnumNames<DayCondition>
{
    static constexpr std::array<const char *, 3> names{"light", "normal", "ambitious"};
};

// The raw string of a case.
template<class E>
QString rawValue(E value)
{
    return QString::fromLatin1(EnumNames<E>::names[static_cast<size_t>(value)]);
}

// The case whose name equals the text exactly (no trimming, no case folding); absent otherwise.
template<class E>
std::optional<E> fromRawValue(QStringView text)
{
    const auto &names = EnumNames<E>::names;
    for (size_t i = 0; i < names.size(); ++i) {
        if (text == QLatin1StringView(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Every case, in declaration order.
template<class E>
constexpr auto allCases()
{
    std::array<E, EnumNames<E>::names.size()> cases{};
    for (size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}

// Carried over, removed from today or closed today: the task no longer belongs to its day's work.
constexpr bool isAdjustedFromToday(TaskStatus status)
{
    return status == TaskStatus::carriedOver || status == TaskStatus::removedFromToday
        || status == TaskStatus::closedToday;
}
