#pragma once

#include "model/OncePerTurn.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

class CalendarManager;
class QMessageBox;
class QWidget;

// Shows the calendar manager's access problem as an alert over a window, one alert per issue:
// "カレンダーを表示できません" with the issue's message verbatim, and either "システム設定を開く"
// (the consent page) with "閉じる", or "閉じる" alone. Dismissing it by any button clears the
// issue; an issue set meanwhile (opening the consent page may fail and say so) is shown in turn,
// never cleared with the alert that led to it.
class CalendarAccessAlert : public QObject
{
    Q_OBJECT
public:
    CalendarAccessAlert(CalendarManager &manager, QWidget *window);
    ~CalendarAccessAlert() override;

    static const QString kTitle;

    // The alert on screen, if any (tests).
    QMessageBox *box() const;

private:
    void sync();
    void open();
    void dismissed(bool openSettings);

    CalendarManager &m_manager;
    QWidget *m_window;
    QPointer<QMessageBox> m_box;
    QUuid m_shownIssue;
    // The issue may change from inside the alert's own button (opening the consent page fails):
    // the alert is replaced on the next turn of the event loop, once the old one has finished.
    OncePerTurn m_syncTurn{this, [this] { sync(); }};
};
