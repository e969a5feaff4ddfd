#pragma once

#include "engine/Estimates.h"
#include "inspector/TaskInspectorPresenter.h"

#include <QDateTime>
#include <QScrollArea>

#include <functional>
#include <vector>

class DirectMinuteField;
class InspectorGrowingTextField;
class InspectorProjectPicker;
class InspectorTagPicker;
class InspectorTextEditor;
class InspectorTextField;
class InspectorValueRow;
class ProjectItem;
class QComboBox;
class QLabel;
class QPushButton;
class RoutineItem;
class StatusPill;
class TagItem;
class TaskItem;

// What the form shows, as the panel hands it over.
struct TaskInspectorFormInputs
{
    TaskItem *task = nullptr;
    const RoutineItem *routine = nullptr;
    std::vector<ProjectItem *> projects; // not archived, in name order
    std::vector<TagItem *> tags;         // all, in name order
    QDateTime now;
    bool executionEnabled = false;
};

// The form's actions on the shown task; the panel binds them to the root's operations.
struct TaskInspectorFormActions
{
    std::function<void()> start;
    std::function<void()> complete;
    std::function<void()> carryOverTomorrow;
    std::function<void(RecurrenceType)> makeRoutine;
    std::function<void()> unmakeRoutine;
    // The estimate field's number when its editing ends: `typed` when the focus left it,
    // `submitted` on Return (also when the text was no number: the shown one is submitted again).
    std::function<void(qint64 minutes, EstimateEntry entry)> setEstimate;
};

// The editable body of the task inspector. Its fields write straight into the shown task as the
// user types (title, project, first action, memo, tags, variance comment) and never save: the
// model context's autosave writes the edits. Title, project and variance comment are plain writes
// that leave the change time alone; the first action, the memo and the tags go through the task's
// typed members, which stamp it. The estimate is the list's estimate operation's to write: the
// field hands it the number when its editing ends, as typed when the focus leaves (kept as it
// is, not stamped) and as submitted on Return (bounded and stamped). The three buttons and the
// repeat picker go through the root's operations. The form keeps no state of its own beyond the
// task it is bound to.
class TaskInspectorForm : public QScrollArea
{
    Q_OBJECT
public:
    explicit TaskInspectorForm(QWidget *parent = nullptr);

    void setActions(TaskInspectorFormActions actions) { m_actions = std::move(actions); }
    // Binds the form to `inputs.task` and shows it; called again on every change and tick.
    void setInputs(TaskInspectorFormInputs inputs);

    TaskItem *task() const { return m_boundTask; }

private:
    void apply();
    void setEstimate(qint64 minutes, EstimateEntry entry);

    TaskInspectorFormInputs m_inputs;
    TaskInspectorFormActions m_actions;
    TaskInspectorFormPresentation m_presentation;
    TaskItem *m_boundTask = nullptr;

    InspectorTextField *m_title = nullptr;
    InspectorProjectPicker *m_project = nullptr;
    DirectMinuteField *m_estimate = nullptr;
    QLabel *m_actual = nullptr;
    InspectorValueRow *m_remainingRow = nullptr;
    QLabel *m_remaining = nullptr;
    StatusPill *m_status = nullptr;
    QLabel *m_startedAt = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_complete = nullptr;
    QPushButton *m_carryOver = nullptr;
    InspectorGrowingTextField *m_firstAction = nullptr;
    InspectorTextEditor *m_note = nullptr;
    InspectorTagPicker *m_tagPicker = nullptr;
    QLabel *m_variance = nullptr;
    InspectorTextEditor *m_varianceComment = nullptr;
    QComboBox *m_recurrence = nullptr;
    QLabel *m_createdAt = nullptr;
    QLabel *m_updatedAt = nullptr;
    QLabel *m_clock = nullptr;
};
