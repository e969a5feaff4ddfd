#pragma once

#include "app/today/TodayFocus.h"

#include <QWidget>

class ElidedLabel;
class QLabel;
class QPushButton;

// `ExecutionFocusBar`: the running task and the task to do next side by side, each with one
// button ("停止", "1分だけ開始"). The Today pane disables the whole bar while tasks cannot be run.
class FocusBar : public QWidget
{
    Q_OBJECT
public:
    explicit FocusBar(QWidget *parent = nullptr);
    void setPresentation(const FocusBarPresentation &presentation);
    const FocusBarPresentation &presentation() const { return m_presentation; }

Q_SIGNALS:
    void actionRequested(const QUuid &taskID, TaskAction action);

private:
    struct Half
    {
        QLabel *label = nullptr;
        ElidedLabel *title = nullptr;
        QPushButton *button = nullptr;
        QWidget *firstActionLine = nullptr;
        ElidedLabel *firstAction = nullptr;
    };
    Half makeHalf(const QString &name);
    void showHalf(Half &half, const FocusItemPresentation &item, const FocusItemPresentation &old, bool first);

    FocusBarPresentation m_presentation;
    bool m_hasPresentation = false;
    Half m_running;
    Half m_next;
};
