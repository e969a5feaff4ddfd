#pragma once

#include "app/today/TodaySummary.h"

#include <QWidget>

#include <array>

class ElidedLabel;
class QLabel;
class QPushButton;
class QHBoxLayout;

// `TodayTopSummaryBar`: the top strip of the Today screen: the day's title with the calendar
// link, four counters, what was achieved, the projected end of the day and the day buttons.
// It draws a TodaySummaryPresentation and reports button presses.
class SummaryBar : public QWidget
{
    Q_OBJECT
public:
    explicit SummaryBar(QWidget *parent = nullptr);

    void setPresentation(const TodaySummaryPresentation &presentation);
    const TodaySummaryPresentation &presentation() const { return m_presentation; }
    // Which day actions have something behind them; the others' buttons are disabled.
    void setAvailableActions(bool reviewPlan, bool requestCalendarAccess);
    // The least width: the title up to the day, the achievement at its heading's width and
    // "保存済み" as its check mark alone, whatever the bar shows at its present width.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void dayActionRequested(DayAction action);
    void calendarAccessRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kDateSpacing = 10;
    static constexpr int kAchievementWidth = 180;
    static constexpr int kSavedSpacing = 4;

    void rebuildDayButtons();
    void fitDateAndAchievement();

    TodaySummaryPresentation m_presentation;
    bool m_hasPresentation = false;
    bool m_reviewPlanAvailable = false;
    bool m_calendarRequestAvailable = false;

    QWidget *m_dateGroup;
    QLabel *m_calendarSymbol;
    ElidedLabel *m_title;
    QPushButton *m_calendarLink;
    QLabel *m_calendarStatus;
    std::array<QLabel *, 4> m_metricTitles{};
    std::array<QLabel *, 4> m_metricValues{};
    QWidget *m_metrics;
    QWidget *m_achievementGroup;
    QLabel *m_achievement;
    QWidget *m_projected;
    QLabel *m_projectedEnd;
    QLabel *m_projectedEndCaption;
    QWidget *m_dayButtons;
    // "保存済み" while the closed form shows: its check mark and its text.
    QWidget *m_saved = nullptr;
    QLabel *m_savedCheck = nullptr;
    QLabel *m_savedText = nullptr;
    QHBoxLayout *m_dayButtonsLayout;
};

// `TodayTableHeader`: the column titles above the timeline, as wide as the task row's cells.
class TodayTableHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    // The title column never gets narrower than this (room for about ten characters of a title);
    // a narrower list scrolls sideways instead.
    static constexpr int kMinimumTitleWidth = 160;
    // The narrowest the header and the rows under it become: the padding, the fixed columns and
    // the title column at its minimum.
    static int minimumRowWidth();
    explicit TodayTableHeader(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
