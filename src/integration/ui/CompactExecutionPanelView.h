#pragma once

#include "integration/CompactExecutionPanel.h"

#include <QWidget>

class ElidedLabel;
class QLabel;
class QPushButton;
class QToolButton;

// The floating panel's content, 360 × 136: the running task's title with its elapsed time and a
// close button, its first action, the next task and when the estimate runs out, and the controls
// to stop or resume, complete, and move the task in today's order. It keeps no state of its own:
// each content update changes its texts and flags in place, so a tick never rebuilds a widget.
class CompactExecutionPanelView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 360;
    static constexpr int kHeight = 136;

    explicit CompactExecutionPanelView(QWidget *parent = nullptr);

    void setContent(const CompactExecutionPanelState &state, const CompactExecutionPanelActions &actions);
    const CompactExecutionPanelPresentation &presentation() const { return m_presentation; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // A caption title and its value; `value` is an elided label unless the value is always short.
    QWidget *makeDetail(const QString &title, QLabel *value);
    QToolButton *makeIconButton(const QString &symbol, const QString &label, const QString &name);
    // Calls a copy of the action: the refresh it causes replaces the stored actions.
    static void run(const std::function<void()> &action);

    CompactExecutionPanelPresentation m_presentation;
    bool m_hasContent = false;
    CompactExecutionPanelActions m_actions;
    ElidedLabel *m_title = nullptr;
    QLabel *m_elapsed = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_firstActionRow = nullptr;
    ElidedLabel *m_firstAction = nullptr;
    ElidedLabel *m_next = nullptr;
    QLabel *m_completion = nullptr; // "超過中", "—" or a time: always shown whole
    QPushButton *m_run = nullptr;
    QPushButton *m_complete = nullptr;
    QToolButton *m_moveEarlier = nullptr;
    QToolButton *m_moveLater = nullptr;
};
