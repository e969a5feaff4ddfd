#pragma once

#include "planning/ReplanningBanner.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The Today pane's replanning banner: draws a `ReplanningBanner::Presentation` and reports the
// toggle and the candidate actions by task id; the pane keeps whether it is expanded and carries the
// actions out. Texts change in place; the candidate rows are rebuilt only when they change.
class ReplanningSupportView : public QWidget
{
    Q_OBJECT
public:
    // Rows of candidates in view before the list scrolls, and the space between rows.
    static constexpr double kVisibleCandidateRows = 2.5;
    static constexpr int kCandidateSpacing = 7;

    explicit ReplanningSupportView(QWidget *parent = nullptr);

    void setPresentation(const ReplanningBanner::Presentation &presentation);
    QPushButton *toggleButton() const { return m_toggle; }

Q_SIGNALS:
    void toggleRequested();
    void actionRequested(const QUuid &taskID, ReplanningBanner::Action action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildExpanded(const ReplanningBanner::Presentation &presentation);

    std::optional<ReplanningBanner::Presentation> m_shown;
    QLabel *m_projectedEnd;
    QPushButton *m_toggle;
    QLabel *m_compact;
    QWidget *m_expanded;
    QVBoxLayout *m_expandedLayout;
};
