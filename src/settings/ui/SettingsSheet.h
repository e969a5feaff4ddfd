#pragma once

#include "kit/ProgressPace.h"
#include "model/OncePerTurn.h"
#include "settings/SettingsSheetPresenter.h"

#include <QDialog>
#include <QPointer>

#include <vector>

class NowSignal;
class CalendarSettingsCard;
class NotificationManager;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimeEdit;
class SentryFeedbackView;
namespace SettingsCards {
class WrappingLabel;
}

// The settings sheet: a window-modal dialog of 640 × 720, or less where the window it covers is
// smaller, whose header (the title and "閉じる") stays put above its cards of one width, which
// scroll when they do not fit (day hours, floating panel, calendar, feedback, the crash-report
// disclosure, onboarding replay, notifications, data). It is built afresh at every opening and keeps nothing but the data
// section's result line and the feedback form over it, both gone when it closes. Every change
// takes effect at once through the presenter; the sheet redraws when the records, the settings, the
// tick, the calendar manager or the notification manager change, once per turn of the event loop
// however many changes it heard.
class SettingsSheet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 720;
    // What the sheet leaves of the window it covers on each side together.
    static constexpr int kWindowMargin = 40;

    // kWidth × kHeight within `parent`'s window less the margin (as the planning sheet sizes
    // itself): the window's own size keeps it on the screen.
    static QSize sizeOver(const QWidget *parent);

    // `notifications` may be null (no notification service): the switch then stays off and disabled.
    // `data` defaults to the operations' export, import and backups.
    SettingsSheet(SettingsOperations operations, NowSignal &now, NotificationManager *notifications,
                  QWidget *parent = nullptr, std::optional<SettingsDataActions> data = std::nullopt);
    ~SettingsSheet() override;

    SettingsSheetPresenter &presenter() { return m_presenter; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QTimeEdit *startTimeEdit() const { return m_start; }
    QTimeEdit *endTimeEdit() const { return m_end; }
    QComboBox *panelPicker() const { return m_panel; }
    CalendarSettingsCard *calendarCard() const { return m_calendar; }
    QCheckBox *notificationSwitch() const { return m_notify; }
    QLabel *notificationStatusLabel() const;
    QLabel *transferMessageLabel() const;
    QLabel *latestBackupLabel() const;
    QWidget *latestBackupRow() const { return m_latestRow; }
    // The running transfer's line, bar and cancel button (hidden while none runs).
    QWidget *transferProgressRow() const { return m_progressRow; }
    QProgressBar *transferProgressBar() const { return m_progress; }
    QPushButton *transferCancelButton() const { return m_progressCancel; }
    // The feedback form over the sheet, while it is open.
    SentryFeedbackView *feedbackForm() const;

    void refresh();
    // Refreshes once at the next turn of the event loop, however often it is asked before then.
    void scheduleRefresh();

private:
    void buildDayHours(QWidget *column);
    void refreshDayHours();
    void refreshDataSection();

    SettingsSheetPresenter m_presenter;
    QScrollArea *m_scroll = nullptr;
    QTimeEdit *m_start = nullptr;
    QTimeEdit *m_end = nullptr;
    QComboBox *m_panel = nullptr;
    CalendarSettingsCard *m_calendar = nullptr;
    QCheckBox *m_notify = nullptr;
    SettingsCards::WrappingLabel *m_notifyStatus = nullptr;
    QWidget *m_latestRow = nullptr;
    QLabel *m_latest = nullptr;
    SettingsCards::WrappingLabel *m_transfer = nullptr;
    std::vector<QPushButton *> m_dataButtons;
    QWidget *m_progressRow = nullptr;
    QLabel *m_progressText = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_progressCancel = nullptr;
    ProgressPace m_progressPace;
    // The data action that had the focus when its transfer began: the focus goes back to it when the
    // actions are enabled again, unless the user has taken it elsewhere meanwhile.
    QPointer<QPushButton> m_focusReturn;
    QPointer<SentryFeedbackView> m_feedback;
    OncePerTurn m_refreshTurn{this, [this] { refresh(); }};
};
