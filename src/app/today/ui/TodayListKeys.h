#pragma once

#include <QList>
#include <QUuid>

#include <array>
#include <vector>

class DayState;
class QKeyEvent;
class QScrollArea;
class QWidget;
class TaskRow;
class TodaySection;
class TodayTimeline;
class WindowState;

// The keyboard of Today's list, which is one focusable widget however many rows it shows: what the
// keys reach (the timeline's rows, then each shown section's header and, while it is open, its
// rows), the keys the list takes (the arrows, Home, End, Return, Space, the menu key and
// Shift+F10), Up and Down on a section's header, and the chosen row kept among those the keys reach
// as rows leave. A row the keys choose is selected, as a click would, and scrolled into view.
class TodayListKeys
{
public:
    // Over the list that takes the focus for the timeline's rows, the scroll area whose widget holds
    // the list and the sections, and the sections in the order they follow the timeline.
    TodayListKeys(QWidget &list, QScrollArea &scroll, TodayTimeline &timeline,
                  std::array<const TodaySection *, 2> sections, DayState &day, WindowState &window);

    // The list as the keyboard meets it, in the order shown: the timeline's rows, then each shown
    // section's header followed by its rows while it is open.
    std::vector<QWidget *> stops() const;
    // The task rows the arrow keys go through: stops() without the sections' headers.
    std::vector<TaskRow *> rows() const;

    // A key pressed in the list; true when the list took it.
    bool handleKey(QKeyEvent *event);
    // Up (-1) or Down (+1) on a section's header: the row or header before or after it in the list
    // (the section's own rows while it is open); at either end of the list the focus stays.
    void stepFromHeader(const TodaySection *section, int step);
    // Opens the chosen row's menu (the menu key, Shift+F10), when the chosen row is one of rows().
    void openSelectedRowMenu();
    // Called after each redraw: moves the selection off a row that has left rows() since the last
    // call (carried over, finished into a closed section, its section closed) while the focus is in
    // what the scroll area scrolls, to the row that took its place.
    void keepSelectionOnAKeyboardRow();

private:
    // Selects the task and opens the inspector, as a click on its row does.
    void select(const QUuid &taskID);
    // What the scroll area scrolls: the list and the sections.
    QWidget *content() const;

    QWidget &m_list;
    QScrollArea &m_scroll;
    TodayTimeline &m_timeline;
    std::array<const TodaySection *, 2> m_sections;
    DayState &m_day;
    WindowState &m_window;
    // The tasks of rows() as the last keepSelectionOnAKeyboardRow() left them.
    QList<QUuid> m_order;
};
