/*
 * Turns the day's figures and flags into the texts, colours and button descriptions of the Today
 * strip, and supplies the column titles of the task table. The strip is filled in one pass from
 * the input alone, each group of fields from its own few inputs, so no group depends on another
 * having been set. Fields that a case leaves untouched keep the defaults of the presentation
 * struct.
 */
#include "TodaySummary.h"

#include "model/DateHelpers.h"

TodaySummaryPresentation presentTodaySummary(const TodaySummaryInput &input)
{
    TodaySummaryPresentation bar;
    bar.titleText = QStringLiteral("今日 - ") + input.dateText;
    // The cut is made before the full-width bracket that opens the weekday. For a date without
    // one, indexOf gives -1, and left(-1) returns the whole string, so the whole title is kept.
    bar.titleKeptText = bar.titleText.left(bar.titleText.indexOf(QStringLiteral("（")));

    // The link and the reading status exclude each other: without a connection
    // calendarStillReading is ignored, and with one the link keeps its defaults, hidden and
    // disabled.
    if (!input.calendarConnected) {
        bar.calendarLink.visible = true;
        bar.calendarLink.showsProgress = input.calendarAccessInProgress;
        bar.calendarLink.text = input.calendarAccessInProgress ? QStringLiteral("接続を確認中…")
                                                               : input.calendarAccessTitle;
        bar.calendarLink.enabled = !input.calendarAccessInProgress;
    } else if (input.calendarStillReading) {
        // The events shown are those of the read before; a slow read says so.
        bar.calendarStatusText = QStringLiteral("カレンダーを読み込んでいます…");
    }

    bar.metrics = {{
        {QStringLiteral("残り"), minutesText(input.remainingEstimate), ThemeColor::blue},
        {QStringLiteral("先送り数"), QString::number(input.notStartedCount), ThemeColor::secondaryText},
        {QStringLiteral("着手済み"), QString::number(input.startedCount), ThemeColor::green},
        {QStringLiteral("完了"), QString::number(input.completedCount), ThemeColor::green},
    }};

    bar.achievementMessage = input.achievementSummary.message();
    // The message is shown either way; a day with nothing counted only loses the green.
    bar.achievementColor = input.achievementSummary.hasAnyCount() ? ThemeColor::green : ThemeColor::secondaryText;
    bar.achievementAccessibleName = QStringLiteral("今日できたこと、") + bar.achievementMessage;

    bar.projectedEndText = DateFormatter::timeOnly().string(input.projectedEndTime);
    bar.projectedEndCaption = input.calendarConnected ? QStringLiteral("予定を含む") : QStringLiteral("タスクから計算");

    // A day closed without having been started still shows the closed form.
    if (input.dayClosed) {
        bar.dayForm = DayButtonsForm::closed;
        bar.showsSavedLabel = true;
        // Carries the same closeDay action as the started form's button, so a receiver of the
        // action gets the same value in both forms.
        bar.dayButtons = {{QStringLiteral("今日の記録を見る"), {}, false, DayAction::closeDay}};
    } else if (input.dayStarted) {
        bar.dayForm = DayButtonsForm::started;
        bar.dayButtons = {{QStringLiteral("一日を終える"), QStringLiteral("clock"), false, DayAction::closeDay}};
    } else {
        bar.dayForm = DayButtonsForm::notStarted;
        bar.dayButtons = {{QStringLiteral("計画を見直す"), {}, false, DayAction::reviewPlan},
                          {QStringLiteral("一日を始める"), QStringLiteral("play.fill"), true, DayAction::startDay}};
    }
    return bar;
}

const std::array<TableHeaderColumn, 7> &todayTableHeaderColumns()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The fixed columns add up to 112 + 3 * 92 + 118 + 78 = 584 pixels; in a table 1000
    // wide the title column is left 416, less any spacing.
    static const std::array<TableHeaderColumn, 7> columns{{
        {QStringLiteral("予定"), TodayColumnWidths::time, false},
        {QStringLiteral("内容"), 0, false},
        {QStringLiteral("見積もり"), TodayColumnWidths::estimate, true},
        {QStringLiteral("実績"), TodayColumnWidths::actual, true},
        {QStringLiteral("残り"), TodayColumnWidths::remaining, true},
        {QStringLiteral("状態"), TodayColumnWidths::status, true},
        {QString(), TodayColumnWidths::actions, true},
    }};
    return columns;
}
