#pragma once

#include "kit/ThemeTokens.h"
#include "planning/AchievementSummary.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <vector>

// The top strip of the Today screen (date and calendar link, four counters, what was achieved,
// the projected end of the day, the day buttons) and the column titles of the task table, as
// plain values.

struct TodaySummaryInput
{
    QString dateText;
    QDateTime projectedEndTime;
    bool calendarConnected = false;
    QString calendarAccessTitle;
    bool calendarAccessInProgress = false;
    bool calendarStillReading = false;
    qint64 remainingEstimate = 0;
    qint64 notStartedCount = 0;
    qint64 startedCount = 0;
    qint64 completedCount = 0;
    AchievementSummary achievementSummary;
    bool dayClosed = false;
    bool dayStarted = false;
};

// One counter: a caption title over a value in the counter's colour.
struct SummaryMetric
{
    QString title;
    QString value;
    ThemeColor color = ThemeColor::secondaryText;
    bool operator==(const SummaryMetric &) const = default;
};

// The link that asks for calendar access, shown only while the calendar is not connected.
struct CalendarLinkPresentation
{
    bool visible = false;
    QString text;
    bool showsProgress = false; // a spinner before the text
    bool enabled = false;
    bool operator==(const CalendarLinkPresentation &) const = default;
};

// What the day buttons do.
enum class DayAction { closeDay, reviewPlan, startDay };

struct DayButton
{
    QString title;
    QString symbol; // empty: no symbol
    bool prominent = false;
    DayAction action = DayAction::closeDay;
    bool operator==(const DayButton &) const = default;
};

// The three forms of the day buttons, following the day's life.
enum class DayButtonsForm { notStarted, started, closed };

struct TodaySummaryPresentation
{
    QString titleText; // "今日 - 2026年12月14日（月）"
    // What of the title stays in view however narrow the bar gets: all up to the day of the month
    // ("今日 - 2026年12月14日"); only the weekday may give way to the ellipsis.
    QString titleKeptText;
    CalendarLinkPresentation calendarLink;
    // Below the title while the connected calendar is still being read, else empty (hidden).
    QString calendarStatusText;
    std::array<SummaryMetric, 4> metrics;

    QString achievementMessage;
    ThemeColor achievementColor = ThemeColor::secondaryText;
    QString achievementAccessibleName;

    QString projectedEndText;    // "17:30"
    QString projectedEndCaption; // "予定を含む" or "タスクから計算"

    DayButtonsForm dayForm = DayButtonsForm::notStarted;
    bool showsSavedLabel = false; // "保存済み" before the closed form's button
    std::vector<DayButton> dayButtons;

    bool operator==(const TodaySummaryPresentation &) const = default;
};

TodaySummaryPresentation presentTodaySummary(const TodaySummaryInput &input);

// The widths of the Today table's fixed columns in pixels, which the header and every task row's
// cells share; the title column takes what is left.
struct TodayColumnWidths
{
    static constexpr int time = 112;
    static constexpr int estimate = 92;
    static constexpr int actual = 92;
    static constexpr int remaining = 92;
    static constexpr int status = 118;
    static constexpr int actions = 78;
};

// One column title of the table header with its width; width 0 takes the remaining width.
struct TableHeaderColumn
{
    QString title;
    int width = 0;
    bool centred = false;
    bool operator==(const TableHeaderColumn &) const = default;
};

// The seven columns, matching the task row's cells.
const std::array<TableHeaderColumn, 7> &todayTableHeaderColumns();
