#pragma once

#include "app/today/TodaySections.h"

#include <QWidget>

class ElidedLabel;
class QAccessibleInterface;
class QLabel;

// `CalendarBlockRow`: one calendar event between the task rows, as a violet band: its time range,
// title, length and calendar. Display only: no actions, no menu, no selection. To a screen reader it
// is an item of the Today list like the task rows around it, named by what it shows, never selected.
class TodayCalendarBlockRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 66;
    explicit TodayCalendarBlockRow(QWidget *parent = nullptr);
    // Qt's accessibility makes a band's object through this factory, which the application's
    // accessibility hooks install (AccessibilityHooks.h).
    static QAccessibleInterface *accessibleFactory(const QString &className, QObject *object);
    void setPresentation(const CalendarBlockRowPresentation &presentation);
    const CalendarBlockRowPresentation &presentation() const { return m_presentation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CalendarBlockRowPresentation m_presentation;
    QLabel *m_timeRange;
    ElidedLabel *m_title;
    QLabel *m_length;
    QLabel *m_calendarName;
};
