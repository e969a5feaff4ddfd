#pragma once

#include <QWidget>

class ElidedLabel;

// The foot of the Today pane: the counts of the day's tasks and events, the minutes left and
// worked, and the hint that rows are reordered by dragging.
class TodayPaneFooter : public QWidget
{
    Q_OBJECT
public:
    explicit TodayPaneFooter(QWidget *parent = nullptr);

    // Redraws a text only when it says something new: the pane refreshes every second.
    void setTexts(const QString &count, const QString &minutes);

private:
    ElidedLabel *m_count;
    ElidedLabel *m_minutes;
};
