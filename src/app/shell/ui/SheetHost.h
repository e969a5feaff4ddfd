#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <optional>

class AppRoot;
class NotificationManager;
class QWidget;
class WindowState;

// The window's sheets: the review, the settings, onboarding, the crash report's feedback and the
// planning sheet, each shown while the window state's flag for it is set, one at a time. It opens
// the sheet the flags ask for over the window, closes the one they no longer ask for, and clears a
// sheet's flag when the user closes it. Where several are due the planning sheet comes first, then
// onboarding, the review, the settings and the feedback; an open review stays until the user
// leaves it. A sheet taking another's place opens before the other closes, and the settings, when
// the window state closes them, stay a moment for the sheet that may follow (the introduction
// opened again from them), so that the window never has the activation between two sheets.
class SheetHost : public QObject
{
    Q_OBJECT
public:
    enum class Kind { review, settings, onboarding, feedback, plan };

    // The sheets open over `window`, as its children.
    SheetHost(AppRoot &root, WindowState &state, QWidget &window);
    ~SheetHost() override;

    // The reminders' manager that the settings sheet switches; without one its switch stays off.
    void setNotificationManager(NotificationManager *manager) { m_notifications = manager; }

    // Shows the sheet the window state asks for. While `windowAway` (the window closed to the
    // background) none opens: one that comes due waits for the window to show again.
    void sync(bool windowAway);
    // The sheet open now, if any: while the settings stay for the sheet after them, they.
    QDialog *sheet() const { return m_sheet ? m_sheet.data() : m_leaving.data(); }
    // Whether the sheet that went last had the activation when it went; asking forgets it.
    bool takeLastSheetWasActive();

signals:
    // A sheet was made and opens now.
    void opening(QDialog *sheet);
    // A sheet is gone (and perhaps another took its place): the window places its focus again.
    void gone();

private:
    AppRoot &m_root;
    WindowState &m_state;
    QWidget &m_window;
    NotificationManager *m_notifications = nullptr;
    // Closes the sheet that is going, if any.
    void closeLeaving();

    QPointer<QDialog> m_sheet;
    // The sheet going, which stays until the one taking its place has opened.
    QPointer<QDialog> m_leaving;
    std::optional<Kind> m_kind;
    // Whether the sheet that went last had the activation when it went.
    bool m_sheetWasActive = false;
};
