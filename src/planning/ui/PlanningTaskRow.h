#pragma once

#include "planning/PlanningSheetPresenter.h"

#include <QWidget>

class ElidedLabel;
class QLabel;
class QLineEdit;
class QToolButton;
class RowMenu;

// One task of the planning sheet's list: its position, title and source, the estimate edited in
// place, the moves one place up and down, and a menu that sends it to tomorrow or takes it off
// today. It draws a `PlanningSheet::TaskRow` and reports what the user asks for; it writes nothing.
class PlanningTaskRow : public QWidget
{
    Q_OBJECT
public:
    explicit PlanningTaskRow(const QUuid &taskID, QWidget *parent = nullptr);

    // Updates the texts in place; a typed estimate is left alone while the field has the focus.
    void setPresentation(const PlanningSheet::TaskRow &row);
    const QUuid &taskID() const { return m_taskID; }
    QLineEdit *estimateField() const { return m_estimate; }
    // Drops what was typed into the estimate field since it last showed an estimate, so that the
    // field's later loss of focus commits nothing.
    void discardTypedEstimate();

Q_SIGNALS:
    // The committed estimate, already at least 1.
    void estimateCommitted(qint64 minutes);
    void moveUpRequested();
    void moveDownRequested();
    void carryToTomorrowRequested();
    void removeFromTodayRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void commitEstimate();
    void showEstimate();

    QUuid m_taskID;
    PlanningSheet::TaskRow m_row;
    // The user has edited the estimate field since it last showed an estimate.
    bool m_estimateTyped = false;
    QLabel *m_position;
    ElidedLabel *m_title;
    QLabel *m_source;
    QLineEdit *m_estimate;
    QToolButton *m_up;
    QToolButton *m_down;
    QToolButton *m_menu;
    RowMenu *m_menuEntries;
};
