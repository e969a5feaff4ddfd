#pragma once

#include "engine/Presentation.h"

#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class AppRoot;
class DestinationStack;
class WindowState;
class FeedbackToast;
class ImportLockout;
class NotificationManager;
class PaneCycle;
class QAction;
class QDialog;
class QMessageBox;
class QStackedWidget;
class SheetHost;
class Sidebar;
class SidebarFold;
class TaskInspectorPanel;
class TodayPane;
class Updater;
class WindowClosing;

// The application's single window: the toolbar with the sidebar button and the commands on the
// selected task, the sidebar, the destination chosen in it (the Today pane with its inspector, or
// another screen), the save-error alert, the sheets and the confirmation toast. Everything it
// shows comes from the root; everything the user does goes to the root's operations.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1180;
    static constexpr int kMinimumHeight = 720;
    static constexpr int kInspectorWidth = 320;

    explicit MainWindow(AppRoot &root, WindowState &window, Updater *updater = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    QAction *startStopAction() const { return m_startStop; }
    QAction *completeAction() const { return m_complete; }
    QAction *moveUpAction() const { return m_moveUp; }
    QAction *moveDownAction() const { return m_moveDown; }
    QAction *sidebarAction() const { return m_sidebarToggle; }
    QAction *quitAction() const { return m_quit; }
    QAction *closeWindowAction() const { return m_closeWindow; }
    QAction *settingsAction() const { return m_settings; }
    // F6 and Shift+F6: the keyboard focus to the next or the previous of the window's panes.
    QAction *nextPaneAction() const;
    QAction *previousPaneAction() const;
    QStackedWidget *destinations() const;
    TodayPane *todayPane() const { return m_todayPane; }
    QWidget *inspectorColumn() const { return m_inspectorColumn; }
    QWidget *sidebarColumn() const { return m_sidebarColumn; }
    // Whether the sidebar gives its room to the Today screen beside the open inspector (see
    // SidebarFold).
    bool isSidebarFolded() const;
    // Whether the folded sidebar shows over the screen, for the keyboard focus it has (F6).
    bool isSidebarOverScreen() const;
    QMessageBox *alert() const { return m_alert.data(); }
    // The question shown when the window is closed with changes that cannot be saved.
    QMessageBox *quitQuestion() const;
    QDialog *openSheet() const;
    // The box that blocks every window while an import holds the store, while it does.
    QDialog *importBlock() const;
    QTimer &tickTimer() { return m_tick; }
    // The reminders' manager that the settings sheet switches; without one its switch stays off.
    void setNotificationManager(NotificationManager *manager);

    // Quits the application the way a termination signal does (and Ctrl+Q, but during an import,
    // see WindowClosing::quitAsked()): the window closes first, writing what is pending; when that
    // cannot be written the quit question decides, and the application ends once the window has
    // closed ("もう一度保存" that succeeds, "保存せずに終了"). True when the window closed and the
    // application is quitting now.
    bool quitApplication();
    // Closes the window without the changes that could not be saved, and quits.
    void quitDiscardingChanges();

    // Asked at each close of the window (its close button, Ctrl+W, the desktop's close): true
    // when the application has a way back to the window (the tray), in which case closing only
    // hides the window and the day carries on. Without it, or when it answers false, closing quits.
    void setKeepsRunningWhenClosed(std::function<bool()> keepsRunning);
    // Whether the window was closed and the application runs on without it. Showing the window
    // again brings it back as a new one opens: on Today, with the screens' state as at launch.
    bool isClosedToBackground() const;
    // Shows the window in front and active (the tray, a second launch), on the workspace the user
    // is on. A sheet or question that
    // waits over it, or opens as it shows (the new day's planning), takes the activation and the
    // keys instead, as when it opens over a window in front.
    void bringForward();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildToolbar();
    void buildMenus(Updater *updater);
    // The page of a destination, as it starts; the stack decides when each is built.
    QWidget *buildDestination(TodaySidebarItem item, QWidget *parent);
    QWidget *buildTodayPage(QWidget *parent);
    void refresh();
    void refreshToolbar();
    void syncDestination();
    void syncSidebar();
    void refoldSidebar();
    void syncInspector();
    void syncAlert();
    void syncSheets();
    void syncImportBlock();
    // Brings a sidebar out of view back for the keys: a hidden one as its toolbar button does, a
    // folded one over the screen.
    void showSidebarForTheKeys();
    void returnFromBackground();

    AppRoot &m_root;
    WindowState &m_window;
    QTimer m_tick;
    bool m_started = false;

    QAction *m_sidebarToggle = nullptr;
    QWidget *m_sidebarButton = nullptr;
    QAction *m_startStop = nullptr;
    QAction *m_complete = nullptr;
    QAction *m_moveUp = nullptr;
    QAction *m_moveDown = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_closeWindow = nullptr;
    QAction *m_settings = nullptr;

    Sidebar *m_sidebar = nullptr;
    QWidget *m_sidebarColumn = nullptr;
    // A member, so that it goes (and stops following the focus) before the widgets, which move the
    // focus as they go.
    std::unique_ptr<SidebarFold> m_sidebarFold;
    DestinationStack *m_destinations = nullptr;
    TodayPane *m_todayPane = nullptr;
    QWidget *m_inspectorColumn = nullptr;
    TaskInspectorPanel *m_inspector = nullptr;
    FeedbackToast *m_toast = nullptr;
    QPointer<QMessageBox> m_alert;
    SheetHost *m_sheets = nullptr;
    WindowClosing *m_closing = nullptr;
    PaneCycle *m_panes = nullptr;
    ImportLockout *m_importLockout = nullptr;
};
