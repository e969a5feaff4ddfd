#pragma once

#include "app/today/TodaySummary.h"

#include <QPointer>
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
    // The least width that shows the whole title (weekday included, at its smallest size): the
    // achievement at its heading's width, "保存済み" as its check mark alone and the projected end
    // as narrow as its texts, whatever the bar shows at its present width. Narrower than this, the
    // gaps between the groups narrow, then the title gives up its weekday, never what tells the
    // day.
    int wholeTitleWidth() const;
    // The width at which the bar shows everything whole: the title at its full size with the
    // calendar link or status below it, the achievement as wide as it asks (up to its two lines),
    // "保存済み" with its word, the projected end at its full width and the gaps at theirs.
    int wholeWidth() const;
    // The least width the bar lays out in: as above with the title cut after the day.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void dayActionRequested(DayAction action);
    void calendarAccessRequested();
    // The calendar link held the keyboard as the calendar was asked, and the answer took the link
    // away (the calendar is connected): the keyboard needs a place.
    void calendarLinkWentAway();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr int kDateSpacing = 10;
    static constexpr int kAchievementWidth = 180;
    static constexpr int kSavedSpacing = 4;
    static constexpr int kProjectedWidth = 132;
    // The gaps between the five groups, and the least they narrow to where room is short.
    static constexpr int kGroupGaps = 4;
    static constexpr int kGroupSpacing = 18;
    static constexpr int kLeastGroupSpacing = 10;

    void rebuildDayButtons();
    void keepTheKeyboardWithTheCalendarLink(bool linkHeldTheKeyboard);
    void fitDateAndAchievement();
    // The room the groups beside the date take at their least, and what the date group needs to
    // show the whole title (see fitDateAndAchievement()).
    struct Room
    {
        int fixed = 0;       // margins, counters and day buttons without the word "保存済み"
        int savedText = 0;   // the word "保存済み" and its spacing, while the closed form shows
        int achievement = 0; // the achievement group at its heading's width
        int projectedLeast = 0;
        int wholeTitle = 0; // the date group with the whole title at its smallest size
        int keptTitle = 0;  // the date group with the title cut after the day (titleKeptText)
    };
    Room measureRoom() const;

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
    // The link held the keyboard when it was disabled for the calendar's question, and where Qt put
    // the keyboard then (null when nowhere, or when that control has gone since).
    bool m_keyboardAwayFromTheCalendarLink = false;
    QPointer<QWidget> m_keyboardLeftTheCalendarLinkFor;
};

// `TodayTableHeader`: the column titles above the timeline, as wide as the task row's cells.
class TodayTableHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    // The title column never gets narrower than this many full-width characters of a row's title
    // (and the gap after them): the most that fits beside the fixed columns at the window's
    // minimum size with the inspector open. Where the window cannot keep it, it folds its sidebar.
    static constexpr int kMinimumTitleCharacters = 15;
    static int minimumTitleWidth();
    // The narrowest the header and the rows under it become: the padding, the fixed columns and
    // the title column at its minimum.
    static int minimumRowWidth();
    explicit TodayTableHeader(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
