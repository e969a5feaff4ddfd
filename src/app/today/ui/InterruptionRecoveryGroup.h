#pragma once

#include <QWidget>

#include <optional>

class InterruptionRecoveryBanner;

// The Today pane's interruption banner with the divider below it, shown only while an ended
// interruption offers to go back to the task it interrupted. It is named by the banner's question
// before it comes into view, where a screen reader speaks it, and spoken again when the question
// changes while it shows.
class InterruptionRecoveryGroup : public QWidget
{
    Q_OBJECT
public:
    explicit InterruptionRecoveryGroup(QWidget *parent = nullptr);

    InterruptionRecoveryBanner *banner() const { return m_banner; }
    // Asks about `taskTitle`, or hides without one.
    void setTaskTitle(const std::optional<QString> &taskTitle);

private:
    InterruptionRecoveryBanner *m_banner;
};
