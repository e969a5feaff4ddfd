#pragma once

#include <QDateTime>

#include <optional>

// Whether today's tasks may run: the day was started and its review is not closed.
struct DailyInteractionPolicy
{
    std::optional<QDateTime> dayStartedAt;
    bool dayClosed = false;

    bool canExecuteTasks() const { return dayStartedAt.has_value() && !dayClosed; }
    bool operator==(const DailyInteractionPolicy &) const = default;
};
