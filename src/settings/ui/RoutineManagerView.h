#pragma once

#include "kit/ui/SoftPanel.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class DayState;
class RoutineOperations;
class QAbstractButton;
class MinuteInput;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class InspectorTextEditor;
class RoutineItem;

// The editor of one routine: the active switch, the name, the default note, the recurrence with
// the day choice it needs, the estimate and the delete button. Every control writes straight into
// the routine (RoutineEdits) for the autosave; nothing asks for a save. An inactive routine's row
// is drawn faded and stays fully editable.
class RoutineManagerRow : public SoftPanel
{
    Q_OBJECT
public:
    static constexpr int kRecurrenceWidth = 220;
    static constexpr int kWeekdayWidth = 150;
    static constexpr int kDayOfMonthWidth = 180;
    static constexpr int kEstimateWidth = 54;
    static constexpr double kInactiveOpacity = 0.54;

    // `routine` finds the routine by id at the moment of an edit (null once it is gone); the
    // estimate field is filled from the stored estimate here, without writing anything.
    RoutineManagerRow(const QUuid &id, std::function<RoutineItem *()> routine, std::function<void()> deleteRoutine,
                      std::function<void()> toggleRoutine, QWidget *parent = nullptr);

    const QUuid &routineID() const { return m_id; }
    // Shows the routine's current values. The estimate field keeps the text the user typed unless
    // the stored estimate has changed since the field last showed or committed one.
    void sync();
    // Fills the estimate field from the stored estimate, without writing anything; done each time
    // the row comes into view.
    void showStoredEstimate();
    // The opacity the row is drawn at.
    double drawnOpacity() const { return m_opacity; }

    QAbstractButton *activeSwitch() const { return m_switch; }
    QLineEdit *titleField() const { return m_title; }
    InspectorTextEditor *noteEditor() const { return m_note; }
    QComboBox *recurrencePicker() const { return m_recurrence; }
    QComboBox *weekdayPicker() const { return m_weekday; }
    QPushButton *dayToggle(int weekday) const { return m_days[size_t(weekday - 1)]; }
    QSpinBox *dayOfMonthStepper() const { return m_dayOfMonth; }
    MinuteInput *estimateInput() const { return m_estimate; }
    QToolButton *deleteButton() const { return m_delete; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void edit(const std::function<void(RoutineItem &)> &change);
    void commitEstimate();

    QUuid m_id;
    std::function<RoutineItem *()> m_routine;
    double m_opacity = 1.0;
    QAbstractButton *m_switch = nullptr;
    QLineEdit *m_title = nullptr;
    InspectorTextEditor *m_note = nullptr;
    QComboBox *m_recurrence = nullptr;
    QComboBox *m_weekday = nullptr;
    QWidget *m_dayRow = nullptr;
    std::array<QPushButton *, 7> m_days{};
    QSpinBox *m_dayOfMonth = nullptr;
    MinuteInput *m_estimate = nullptr;
    // The stored estimate the field last showed or committed.
    std::optional<qint64> m_shownEstimate;
    QToolButton *m_delete = nullptr;
    QWidget *m_veil = nullptr;
};

// The routine manager: a header and one row per routine, oldest first, keyed by id, or the empty
// state when there is none. It follows the day's routines as they change; it creates none.
class RoutineManagerView : public QWidget
{
    Q_OBJECT
public:
    // Over the day's routines and the routine operations.
    RoutineManagerView(DayState &day, RoutineOperations &routines, bool showsCloseButton, QWidget *parent = nullptr);

    void refresh();
    RoutineManagerRow *row(const QUuid &id) const { return m_rows.value(id); }
    const QList<QUuid> &rowOrder() const { return m_rowOrder; }
    bool showsEmptyState() const;

Q_SIGNALS:
    // The close button (or Escape) when the screen shows one; an enclosing dialog is also rejected.
    void closeRequested();
    // The last routine went while a control of its row had the focus, and the screen has no control
    // left to take it (no close button): whoever shows the screen places the focus, at once.
    void focusLeftWithLastRow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    RoutineItem *routine(const QUuid &id) const;
    // Before the rows of routines no longer in `remaining` go: moves the focus out of them.
    void placeFocusLeavingRows(const QList<QUuid> &remaining);

    DayState &m_day;
    RoutineOperations &m_routines;
    QPushButton *m_close = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_empty = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<QUuid, RoutineManagerRow *> m_rows;
    QList<QUuid> m_rowOrder;
};
