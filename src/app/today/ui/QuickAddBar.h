#pragma once

#include "app/today/TodayFocus.h"

#include <QWidget>

class QLineEdit;
class QPushButton;

// `QuickAddBar`: the entry line of the Today screen: a title, a minutes field, "追加" that adds the
// entry to today's plan and "割り込み開始" that starts it at once as an interruption. The two
// texts belong to the window state (the planning sheet edits the same ones); the bar shows them
// and reports every edit.
class QuickAddBar : public QWidget
{
    Q_OBJECT
public:
    explicit QuickAddBar(QWidget *parent = nullptr);

    // Shows the window state's texts (without disturbing an edit that already shows them) and the
    // enablement.
    void setState(const QString &title, const QString &estimateText, const QuickAddPresentation &presentation);

    QLineEdit *titleField() const { return m_title; }
    QLineEdit *minutesField() const { return m_minutes; }

Q_SIGNALS:
    void titleEdited(const QString &text);
    void estimateEdited(const QString &text);
    // "追加", or Return in the title field (also while "追加" is disabled: the add checks again).
    void addRequested();
    void interruptionRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_titleBox;
    QLineEdit *m_title;
    QLineEdit *m_minutes;
    QPushButton *m_add;
    QPushButton *m_interruption;
};
