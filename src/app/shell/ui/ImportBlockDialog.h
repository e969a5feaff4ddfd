#pragma once

#include "kit/ProgressPace.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class TransferJob;

// What the window shows while an import holds the store: an application-modal box over every
// window of the application (the main window with its sheets and inspectors, the floating panel),
// so that no edit can be made until the import has ended, with the import's progress and its
// cancel. It cannot be closed: it goes when the import is over.
//
// The keyboard focus starts on the progress bar, which a screen reader reads as the import's
// progress: a key meant for something else (a Space typed into the wrong window) then does
// nothing, while Escape and a deliberate press of "キャンセル" stop the import.
class ImportBlockDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 100;

    // `job` is asked at each refresh for the import's part running now, if any.
    ImportBlockDialog(std::function<TransferJob *()> job, QWidget *parent);

    // Escape stops the import as "キャンセル" does (while it may still be stopped); the box itself
    // stays until the import has ended.
    void reject() override;

protected:
    // The window's own close button neither stops the import nor takes the box away.
    void closeEvent(QCloseEvent *event) override;

private:
    void refresh();
    void cancel();

    std::function<TransferJob *()> m_job;
    QLabel *m_text = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer m_refresh;
    ProgressPace m_pace;
};
