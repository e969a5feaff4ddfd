#pragma once

#include "planning/PlanningSheetPresenter.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <array>
#include <vector>

class QPushButton;
class QVBoxLayout;
class TaskItem;
class TaskListEditing;

// The rows of the tasks that came back from the previous day, each with "明日へ", "今日から外す"
// and "バックログへ", named after its task. A row stays the same widget while its task stays a
// candidate, so that the keyboard can stay where it is; when the row that holds it leaves (its
// task was sent on), the keyboard goes to the same button of the row that takes its place: the
// next one, or the one before when it was the last. When the last row leaves, whoever shows the
// rows places it (focusLeftWithLastRow), before the row hides, so that Qt never hands it on to
// whatever comes next in the window.
class CarriedTaskRows : public QWidget
{
    Q_OBJECT
public:
    explicit CarriedTaskRows(QWidget *parent = nullptr);

    void setRows(const std::vector<PlanningSheet::CandidateRow> &rows);
    QList<QUuid> rowIDs() const { return m_order; }
    // The button of `action` on the row of `taskID`; null when no row shows that task.
    QPushButton *button(const QUuid &taskID, PlanningSheet::CarriedAction action) const;

Q_SIGNALS:
    void actionRequested(const QUuid &taskID, PlanningSheet::CarriedAction action);
    // The keyboard was on the last row as it left; it is still there, on a row about to hide.
    void focusLeftWithLastRow();

private:
    struct Row
    {
        QWidget *widget = nullptr;
        std::array<QPushButton *, 3> buttons{};
        PlanningSheet::CandidateRow shown;
    };
    Row makeRow(const PlanningSheet::CandidateRow &candidate);
    void placeFocusLeavingRows(const QList<QUuid> &remaining);

    QVBoxLayout *m_layout = nullptr;
    QHash<QUuid, Row> m_rows;
    QList<QUuid> m_order;
};

// Does `action` to `task` through the day's edits and tells a screen reader what became of it, in
// the words the Today list uses ("「…」を明日へ送りました"), from `speaker`: the row that did it
// leaves with its task. Nothing is said when the edit refused; the return to the backlog is told
// by the window's own message.
void adjustTaskFromPlan(TaskListEditing &editing, TaskItem *task, PlanningSheet::CarriedAction action,
                        QWidget *speaker);
