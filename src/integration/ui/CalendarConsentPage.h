#pragma once

#include "integration/CalendarAccessConsent.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The application's own consent page for reading calendars, a window-modal sheet. Asked for
// access it offers "許可しない" and "許可する"; opened as the place where the answer is changed it
// shows the current answer with "閉じる" and the one change that answer allows. It tells which
// folders are read and that nothing is written or sent. Its answer is handed on once: the choice,
// or nothing when it is closed without one.
class CalendarConsentPage : public QDialog
{
    Q_OBJECT
public:
    CalendarConsentPage(CalendarAccessConsent::Page page, QWidget *parent);
    ~CalendarConsentPage() override;

    // Makes the consent page appear over `window` whenever calendar access is asked for or its
    // settings are opened, for as long as the window lives.
    static void install(QWidget *window);

    void reject() override;

private:
    void answer(std::optional<CalendarAccessConsent::Answer> choice);
    QPushButton *addButton(const QString &text, const QString &objectName);

    CalendarAccessConsent::Page m_page;
    bool m_answered = false;
};
