#pragma once

#include "kit/ui/SoftPanel.h"
#include "planning/PlanningSheetPresenter.h"

#include <QPointer>
#include <QUuid>

#include <optional>

class CarriedTaskRows;
class QLabel;
class QVBoxLayout;

// The panels of the planning sheet that offer candidates for the day; neither changes the plan
// itself, each hands what the user picked to the sheet.

// "昨日の記録から今日を整える": the summary of the previous day's log and the rows of the tasks
// that came back from it, or the line saying none did; hidden while there is no panel to show.
class PlanningPreviousLogView : public SoftPanel
{
    Q_OBJECT
public:
    explicit PlanningPreviousLogView(QWidget *parent = nullptr);

    // The rows of the tasks that came back; the sheet hears their actions and the keyboard that
    // leaves with the last of them.
    CarriedTaskRows *carriedRows() const { return m_carriedRows; }
    void setPanel(const std::optional<PlanningSheet::PreviousLogPanel> &panel);

private:
    QVBoxLayout *m_body = nullptr;
    CarriedTaskRows *m_carriedRows = nullptr;
    QLabel *m_empty = nullptr;
    std::optional<std::optional<PlanningSheet::PreviousLogSummary>> m_shownSummary;
};

// "バックログから今日の候補": backlog items with "今日へ追加"; hidden while there is no panel to
// show.
class PlanningBacklogView : public SoftPanel
{
    Q_OBJECT
public:
    explicit PlanningBacklogView(QWidget *parent = nullptr);

    // The column of sections the keyboard may go to once the panel it was on has gone (never the
    // footer beside them).
    void setLandingScope(QWidget *scope);
    void setPanel(const std::optional<PlanningSheet::BacklogPanel> &panel);

Q_SIGNALS:
    // "今日へ追加" on the row of the backlog item `itemID`.
    void addRequested(const QUuid &itemID);

private:
    // Adds the panel's rows (and its count line) to the empty body.
    void fill(const PlanningSheet::BacklogPanel &panel);

    QVBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_landingScope;
    std::optional<PlanningSheet::BacklogPanel> m_shown;
};
