#pragma once

#include "app/today/TodaySections.h"

#include <QWidget>

class ElidedLabel;
class QLabel;

// `CalendarBlockRow`: one calendar event between the task rows, as a violet band: its time range,
// title, length and calendar. Display only: no actions, no menu, no selection.
class TodayCalendarBlockRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 66;
    explicit TodayCalendarBlockRow(QWidget *parent = nullptr);
    void setPresentation(const CalendarBlockRowPresentation &presentation);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_timeRange;
    ElidedLabel *m_title;
    QLabel *m_length;
    QLabel *m_calendarName;
};
