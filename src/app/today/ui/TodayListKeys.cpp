/*
 * Turns keys into a choice of task, working from the order that stops() reads afresh from the
 * timeline and the sections. rows() narrows that order to task rows for handleKey() and the menu,
 * while stepFromHeader() walks it with the headers included. The choice itself lives in DayState;
 * m_order remembers the last rows, so that keepSelectionOnAKeyboardRow() can tell when the chosen
 * one has left.
 */
#include "TodayListKeys.h"

#include "TaskRow.h"
#include "TodaySection.h"
#include "TodayTimeline.h"
#include "engine/DayState.h"
#include "kit/RowTakingThePlace.h"
#include "kit/WindowState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>
#include <optional>
#include <utility>

TodayListKeys::TodayListKeys(QWidget &list, QScrollArea &scroll, TodayTimeline &timeline,
                             std::array<const TodaySection *, 2> sections, DayState &day, WindowState &window)
    : m_list(list)
    , m_scroll(scroll)
    , m_timeline(timeline)
    , m_sections(sections)
    , m_day(day)
    , m_window(window)
{
}

QWidget *TodayListKeys::content() const
{
    return m_scroll.widget();
}

void TodayListKeys::select(const QUuid &taskID)
{
    m_day.setSelectedTaskID(taskID);
    m_window.setInspectorVisible(true);
}

std::vector<QWidget *> TodayListKeys::stops() const
{
    std::vector<QWidget *> stops;
    for (const QUuid &id : m_timeline.taskIDs())
        stops.push_back(m_timeline.row(id));
    for (const TodaySection *section : m_sections) {
        // Asked relative to the content, so a hidden window doesn't make its sections count as
        // hidden.
        if (!section->isVisibleTo(content()))
            continue;
        stops.push_back(section->headerButton());
        if (!section->isExpanded())
            continue;
        for (const QUuid &id : section->rowIDs())
            stops.push_back(section->row(id));
    }
    return stops;
}

std::vector<TaskRow *> TodayListKeys::rows() const
{
    std::vector<TaskRow *> rows;
    for (QWidget *stop : stops()) {
        if (auto *row = qobject_cast<TaskRow *>(stop))
            rows.push_back(row);
    }
    return rows;
}

bool TodayListKeys::handleKey(QKeyEvent *event)
{
    // The keypad flag is dropped so that the keypad's Enter and arrows pass the no-modifier test
    // below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const std::vector<TaskRow *> rows = this->rows();
    const std::optional<QUuid> selected = m_day.selectedTaskID();
    // Stays at rows.end() when no task is chosen or the chosen one is out of the keys' reach, as
    // in a closed section.
    const auto current = std::find_if(rows.begin(), rows.end(),
                                      [&](const TaskRow *row) { return selected && row->taskID() == *selected; });
    const auto choose = [this](TaskRow *row) {
        select(row->taskID());
        m_scroll.ensureWidgetVisible(row, 0, 0);
    };
    const int key = event->key();
    if (key == Qt::Key_Menu || (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        openSelectedRowMenu();
        return true;
    }
    if (modifiers != Qt::NoModifier || rows.empty())
        return false;
    switch (key) {
    case Qt::Key_Down:
        // Clamped at the last row: with three rows and index 2 current, min(3, 2) stays on 2. The
        // end() case is tested first, since an iterator may not step past it.
        choose(current == rows.end() ? rows.front() : *std::min(current + 1, rows.end() - 1));
        return true;
    case Qt::Key_Up:
        choose(current == rows.end() ? rows.back() : *(current == rows.begin() ? current : current - 1));
        return true;
    case Qt::Key_Home: choose(rows.front()); return true;
    case Qt::Key_End: choose(rows.back()); return true;
    case Qt::Key_Return:
    // Choosing the current row again still opens the inspector and scrolls to the row.
    case Qt::Key_Enter: choose(current == rows.end() ? rows.front() : *current); return true;
    case Qt::Key_Space:
        if (current != rows.end())
            (*current)->triggerPrimary();
        return true;
    default: return false;
    }
}

void TodayListKeys::stepFromHeader(const TodaySection *section, int step)
{
    const std::vector<QWidget *> order = stops();
    const auto at = std::find(order.begin(), order.end(), section->headerButton());
    if (at == order.end())
        return;
    // Signed, so that -1 from position 0 gives -1 and is caught below instead of wrapping around.
    const std::ptrdiff_t target = (at - order.begin()) + step;
    if (target < 0 || target >= std::ptrdiff_t(order.size()))
        return;
    QWidget *next = order[size_t(target)];
    m_scroll.ensureWidgetVisible(next, 0, 0);
    // A row is selected before the list takes the focus, because the pane's focus handler marks
    // the task selected at that moment. A header takes the focus itself and leaves the selection
    // alone.
    if (auto *row = qobject_cast<TaskRow *>(next)) {
        select(row->taskID());
        m_list.setFocus(Qt::OtherFocusReason);
    } else {
        next->setFocus(Qt::OtherFocusReason);
    }
}

void TodayListKeys::openSelectedRowMenu()
{
    const std::optional<QUuid> selected = m_day.selectedTaskID();
    for (TaskRow *row : rows()) {
        if (selected && row->taskID() == *selected) {
            // Scrolled first, since the menu's point is mapped from where the row then stands: 48
            // in and, at a height of 60, 52 down.
            m_scroll.ensureWidgetVisible(row, 0, 0);
            row->execContextMenu(row->mapToGlobal(QPoint(48, row->height() - 8)));
            return;
        }
    }
}

void TodayListKeys::keepSelectionOnAKeyboardRow()
{
    const std::vector<TaskRow *> rows = this->rows();
    QList<QUuid> order;
    for (const TaskRow *row : rows)
        order << row->taskID();
    // Replaced before the early return, so that the next call compares with these rows even when
    // nothing had to move.
    const QList<QUuid> before = std::exchange(m_order, order);
    const std::optional<QUuid> selected = m_day.selectedTaskID();
    QWidget *focused = QApplication::focusWidget();
    const bool focusInList = focused && (focused == content() || content()->isAncestorOf(focused));
    if (!focusInList || !selected || order.isEmpty() || order.contains(*selected) || !before.contains(*selected))
        return;
    // The guard above ensures that `before` holds the selected task and `order` has a front to
    // fall back on. The selection is set directly, not through select(), so the inspector stays as
    // it is.
    const QUuid chosen = rowTakingThePlace(before, before.indexOf(*selected), order).value_or(order.front());
    m_day.setSelectedTaskID(chosen);
    // `order` was filled from `rows` one for one, so a position in it finds the widget.
    m_scroll.ensureWidgetVisible(rows[size_t(order.indexOf(chosen))], 0, 0);
}
