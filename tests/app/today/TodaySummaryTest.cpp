/*
 * Hands filled TodaySummaryInput values to presentTodaySummary and compares the texts, colours,
 * buttons and calendar link it returns with literal expectations, without building a widget. Each
 * of these tests starts from one shared base input, changes the fields it is about and calls the
 * function again, since a presentation already returned does not follow later changes to the
 * input. They run with a ScopedUserCalendar for Asia/Tokyo, the zone in which the base input's end
 * time is built. The calendar access title and the table header columns come from functions of
 * their own and are checked directly.
 */
#include "app/today/TodaySummary.h"
#include "app/today/TodayPaneState.h"
#include "model/UserCalendar.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The counters, day flags, estimate and achievement summary are left at their defaults on purpose.
// The tests lean on that: "0分", the two buttons of a day not started and the message for an empty
// record all come from fields nobody set.
TodaySummaryInput baseInput()
{
    TodaySummaryInput input;
    input.dateText = QStringLiteral("2026年12月14日（月）");
    input.projectedEndTime = zonedTime("Asia/Tokyo", 2026, 12, 14, 17, 5);
    input.calendarAccessTitle = QStringLiteral("Calendarを表示");
    return input;
}

// Keeps the buttons' order, so comparing the result checks the order and number of buttons as well
// as their titles.
QStringList buttonTitles(const TodaySummaryPresentation &p)
{
    QStringList out;
    for (const DayButton &b : p.dayButtons)
        out << b.title;
    return out;
}

} // namespace

TEST(TodaySummary, TitleCountersAndProjectedEnd)
{
    ScopedUserCalendar calendar{"Asia/Tokyo"};
    TodaySummaryInput input = baseInput();
    input.notStartedCount = 3;
    input.startedCount = 2;
    input.completedCount = 1;
    const auto p = presentTodaySummary(input);
    EXPECT_EQ(p.titleText, QStringLiteral("今日 - 2026年12月14日（月）"));
    // The kept text is the title without the bracketed weekday. A date that has no weekday, as in
    // the next input, loses nothing.
    EXPECT_EQ(p.titleKeptText, QStringLiteral("今日 - 2026年12月14日"));
    input.dateText = QStringLiteral("12月14日");
    EXPECT_EQ(presentTodaySummary(input).titleKeptText, QStringLiteral("今日 - 12月14日"));
    // Only the input goes back to the base. p was made earlier and still holds the counts 3, 2 and
    // 1 expected below.
    input = baseInput();
    EXPECT_EQ(p.projectedEndText, QStringLiteral("17:05"));
    // The order of the four metrics is part of the check. The first reads "0分" because no estimate
    // was set, and notStartedCount appears under "先送り数".
    const std::array<SummaryMetric, 4> metrics{{
        {QStringLiteral("残り"), QStringLiteral("0分"), ThemeColor::blue},
        {QStringLiteral("先送り数"), QStringLiteral("3"), ThemeColor::secondaryText},
        {QStringLiteral("着手済み"), QStringLiteral("2"), ThemeColor::green},
        {QStringLiteral("完了"), QStringLiteral("1"), ThemeColor::green},
    }};
    EXPECT_EQ(p.metrics, metrics);

    struct Case
    {
        qint64 minutes;
        const char *text;
    };
    // Values around the hour: 59 is the last without an hour part, 60 drops the zero minutes, and
    // 90 splits into 1 hour and 30 minutes.
    for (const Case &c : {Case{0, "0分"}, Case{59, "59分"}, Case{60, "1時間"}, Case{90, "1時間30分"}}) {
        input.remainingEstimate = c.minutes;
        EXPECT_EQ(presentTodaySummary(input).metrics[0].value, QString::fromUtf8(c.text));
    }
}

TEST(TodaySummary, AchievementLineTurnsGreenWithAnyCount)
{
    ScopedUserCalendar calendar{"Asia/Tokyo"};
    TodaySummaryInput input = baseInput();
    auto p = presentTodaySummary(input);
    EXPECT_EQ(p.achievementMessage, QStringLiteral("まだ記録はありません。まず1分だけ触れることから始められます。"));
    EXPECT_EQ(p.achievementColor, ThemeColor::secondaryText);
    EXPECT_EQ(p.achievementAccessibleName, QStringLiteral("今日できたこと、") + p.achievementMessage);

    // Each summary has exactly one of its four counts at 1, so a colour rule that overlooked any
    // one of them would fail here.
    for (AchievementSummary summary : {AchievementSummary{1, 0, 0, 0}, AchievementSummary{0, 1, 0, 0},
                                       AchievementSummary{0, 0, 1, 0}, AchievementSummary{0, 0, 0, 1}}) {
        input.achievementSummary = summary;
        p = presentTodaySummary(input);
        EXPECT_EQ(p.achievementColor, ThemeColor::green);
        // Compared with the summary's own message, so this pins that the text is passed on
        // unchanged, not how it is worded.
        EXPECT_EQ(p.achievementMessage, summary.message());
    }
}

TEST(TodaySummary, DayButtonsFollowTheDaysLife)
{
    ScopedUserCalendar calendar{"Asia/Tokyo"};
    struct Case
    {
        bool dayClosed;
        bool dayStarted;
        DayButtonsForm form;
        bool saved;
        QStringList titles;
        std::vector<DayAction> actions;
    };
    // All four combinations of the two flags. Ending the day and looking at its record both carry
    // DayAction::closeDay, so only the form and the title tell those two buttons apart.
    const std::vector<Case> cases{
        {false,
         false,
         DayButtonsForm::notStarted,
         false,
         {"計画を見直す", "一日を始める"},
         {DayAction::reviewPlan, DayAction::startDay}},
        {false, true, DayButtonsForm::started, false, {"一日を終える"}, {DayAction::closeDay}},
        {true, true, DayButtonsForm::closed, true, {"今日の記録を見る"}, {DayAction::closeDay}},
        // A day closed without having been started shows the closed form.
        {true, false, DayButtonsForm::closed, true, {"今日の記録を見る"}, {DayAction::closeDay}},
    };
    for (const Case &c : cases) {
        TodaySummaryInput input = baseInput();
        input.dayClosed = c.dayClosed;
        input.dayStarted = c.dayStarted;
        const auto p = presentTodaySummary(input);
        EXPECT_EQ(p.dayForm, c.form);
        EXPECT_EQ(p.showsSavedLabel, c.saved);
        EXPECT_EQ(buttonTitles(p), c.titles);
        std::vector<DayAction> actions;
        for (const DayButton &b : p.dayButtons)
            actions.push_back(b.action);
        EXPECT_EQ(actions, c.actions);
    }
    // The base input is a day not started, so index 1 is the start button. Once dayStarted is set
    // there is a single button, and index 0 is the one that ends the day.
    TodaySummaryInput input = baseInput();
    auto p = presentTodaySummary(input);
    EXPECT_EQ(p.dayButtons[1],
              (DayButton{QStringLiteral("一日を始める"), QStringLiteral("play.fill"), true, DayAction::startDay}));
    EXPECT_FALSE(p.dayButtons[0].prominent);
    input.dayStarted = true;
    EXPECT_EQ(presentTodaySummary(input).dayButtons[0].symbol, QStringLiteral("clock"));
}

TEST(TodaySummary, CalendarLinkAndEndCaption)
{
    ScopedUserCalendar calendar{"Asia/Tokyo"};
    struct Case
    {
        bool connected;
        bool inProgress;
        bool stillReading;
        CalendarLinkPresentation link;
        const char *status;
        const char *caption;
    };
    // While connected, the link equals a default-made one even if access is in progress, and only
    // a running read gives a status text. The caption depends on the connection alone.
    const std::vector<Case> cases{
        {true, false, false, {}, "", "予定を含む"},
        {true, true, false, {}, "", "予定を含む"},
        {true, false, true, {}, "カレンダーを読み込んでいます…", "予定を含む"},
        {false, false, false, {true, QStringLiteral("Calendarを表示"), false, true}, "", "タスクから計算"},
        {false, true, false, {true, QStringLiteral("接続を確認中…"), true, false}, "", "タスクから計算"},
        // Not connected, the link speaks, whatever a read still does.
        {false, false, true, {true, QStringLiteral("Calendarを表示"), false, true}, "", "タスクから計算"},
    };
    for (const Case &c : cases) {
        TodaySummaryInput input = baseInput();
        input.calendarConnected = c.connected;
        input.calendarAccessInProgress = c.inProgress;
        input.calendarStillReading = c.stillReading;
        const auto p = presentTodaySummary(input);
        EXPECT_EQ(p.calendarLink, c.link) << c.connected << c.inProgress << c.stillReading;
        EXPECT_EQ(p.calendarStatusText, QString::fromUtf8(c.status)) << c.connected << c.inProgress << c.stillReading;
        EXPECT_EQ(p.projectedEndCaption, QString::fromUtf8(c.caption));
    }

    using Permission = CalendarAccessStatus::Permission;
    // With false as the first argument both permissions tried give the reconnect title. With true,
    // only denied leads to the settings title.
    EXPECT_EQ(calendarAccessTitle(false, Permission::allowed), QStringLiteral("Calendarを再接続"));
    EXPECT_EQ(calendarAccessTitle(false, Permission::denied), QStringLiteral("Calendarを再接続"));
    EXPECT_EQ(calendarAccessTitle(true, Permission::denied), QStringLiteral("カレンダー設定を開く"));
    EXPECT_EQ(calendarAccessTitle(true, Permission::unknown), QStringLiteral("Calendarを表示"));
    EXPECT_EQ(calendarAccessTitle(true, Permission::allowed), QStringLiteral("Calendarを表示"));
}

TEST(TodaySummary, TableHeaderColumnsMatchTheRowCells)
{
    const auto &columns = todayTableHeaderColumns();
    QStringList titles;
    std::vector<int> widths;
    // Gathered into lists so that the number and order of the columns are checked too. The last
    // column has no title but still has a width.
    for (const auto &c : columns) {
        titles << c.title;
        widths.push_back(c.width);
    }
    EXPECT_EQ(titles, (QStringList{"予定", "内容", "見積もり", "実績", "残り", "状態", ""}));
    EXPECT_EQ(widths, (std::vector<int>{112, 0, 92, 92, 92, 118, 78}));
    EXPECT_FALSE(columns[0].centred);
    EXPECT_FALSE(columns[1].centred);
    EXPECT_TRUE(columns[6].centred);
}
