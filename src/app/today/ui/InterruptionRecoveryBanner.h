#pragma once

#include <QWidget>

class ElidedLabel;
class QPushButton;

// `InterruptionRecoveryBanner`: once an interruption has ended, asks whether to go back to the
// task it interrupted: "元のタスクに戻る" resumes it, "このまま進む" carries on. Either answer is
// recorded by the root, so the question does not come back.
class InterruptionRecoveryBanner : public QWidget
{
    Q_OBJECT
public:
    explicit InterruptionRecoveryBanner(QWidget *parent = nullptr);
    void setTaskTitle(const QString &taskTitle);
    QString question() const;
    // "元のタスクに戻る".
    QPushButton *resumeButton() const { return m_resume; }

Q_SIGNALS:
    void resumeRequested();
    void dismissRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ElidedLabel *m_question;
    QPushButton *m_resume;
};
