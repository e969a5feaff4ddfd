#include "MainWindow.h"

#include "analytics/ui/ClassificationDestination.h"
#include "app/shell/AppRoot.h"
#include "app/shell/SidebarModel.h"
#include "app/shell/ui/CommandKeysAtPress.h"
#include "app/shell/ui/CurrentWorkspace.h"
#include "app/shell/ui/DestinationStack.h"
#include "app/shell/ui/FeedbackToast.h"
#include "app/shell/ui/ImportLockout.h"
#include "app/shell/ui/PaneCycle.h"
#include "app/shell/ui/SheetHost.h"
#include "app/shell/ui/Sidebar.h"
#include "app/shell/ui/SidebarFold.h"
#include "app/shell/ui/WindowClosing.h"
#include "app/today/ui/TodayPane.h"
#include "backlog/ui/BacklogView.h"
#include "inspector/ui/TaskInspectorPanel.h"
#include "integration/CalendarIntegration.h"
#include "kit/AfterPendingRedraws.h"
#include "kit/MotionSystem.h"
#include "kit/WindowState.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/ColumnSlide.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FrameOnScreen.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/QtInternals.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "model/Clock.h"
#include "planning/PlanningSession.h"
#include "platform/Updater.h"
#include "review/ui/ReviewHistoryView.h"
#include "settings/ui/RoutineManagerView.h"
#include "transfer/ArchiveImportFlow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// A destination whose screen belongs to a part of the application this version does not have yet.
QWidget *pendingDestination(TodaySidebarItem item, QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("destination.") + SidebarModel::rawValue(item));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(28, 24, 28, 24);
    auto *title = new QLabel(SidebarModel::title(item), page);
    title->setFont(AppFonts::font(TextStyle::title2, QFont::DemiBold));
    auto *note = new QLabel(QStringLiteral("この画面はまだ利用できません。"), page);
    setTextColor(note, AppTheme::secondaryText());
    layout->addWidget(title);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

// Ctrl+Q from any window of the application. A modal dialog blocks the shortcuts of the windows
// beneath it, and a shortcut added to some dialogs misses those parented elsewhere and the file
// dialogs, so the keys are watched on the application itself and trigger the quit action. The
// shortcut override is taken too, so no field or shortcut of the dialog keeps the keys.
class QuitKeys : public QObject
{
public:
    explicit QuitKeys(QAction *quit)
        : QObject(quit)
        , m_quit(quit)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool press = event->type() == QEvent::KeyPress;
        if ((press || event->type() == QEvent::ShortcutOverride) && watched->isWidgetType()) {
            auto *key = static_cast<QKeyEvent *>(event);
            const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
            if (m_quit->shortcuts().contains(pressed)) {
                event->accept();
                if (press && !key->isAutoRepeat())
                    QMetaObject::invokeMethod(m_quit, &QAction::trigger, Qt::QueuedConnection);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QAction *m_quit;
};

} // namespace

MainWindow::MainWindow(AppRoot &root, WindowState &window, Updater *updater, QWidget *parent)
    : QMainWindow(parent)
    , m_root(root)
    , m_window(window)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Lumenrake"));
    setWindowIcon(appIconImage());
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // Room for the task titles beside an open inspector, where the screen allows it with the
    // window's frame: sized for an estimated frame now, and for the real one once it shows.
    const QSize preferred(1440, 900);
    const QScreen *screen = QGuiApplication::primaryScreen();
    resize(screen ? FrameOnScreen::initialClientSize(preferred, minimumSize(), screen->availableGeometry())
                  : preferred);
    FrameOnScreen::keep(this, preferred);
    setCurrentAppMotionPolicy(systemMotionPolicy());

    m_sheets = new SheetHost(m_root, m_window, *this);
    m_closing = new WindowClosing(*this, m_root.modelContext(), *m_sheets, m_root.archiveImport());
    m_importLockout = new ImportLockout(*this, [this] { return m_root.archiveImport().job(); });
    // A sheet that comes while an import holds the store waits with the rest of the window.
    connect(m_sheets, &SheetHost::opening, m_importLockout, &ImportLockout::holdBack);

    buildToolbar();
    buildMenus(updater);

    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    central->setAutoFillBackground(true);
    QPalette palette = central->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    central->setPalette(palette);
    auto *row = flushRow(central, 0);

    m_sidebarColumn = new QWidget(central);
    auto *sidebarRow = flushRow(m_sidebarColumn, 0);
    m_sidebar = new Sidebar(m_root, m_window, m_sidebarColumn);
    sidebarRow->addWidget(m_sidebar);
    sidebarRow->addWidget(makeDivider(Qt::Vertical, m_sidebarColumn));
    row->addWidget(m_sidebarColumn);
    m_sidebarFold = std::make_unique<SidebarFold>(*this, m_window, *central, m_sidebarColumn, kInspectorWidth,
                                                  [this] { return m_todayPane->wholeWidth(); });

    m_destinations = new DestinationStack(
        [this](TodaySidebarItem item, QWidget *parent) { return buildDestination(item, parent); },
        m_window.selectedSidebarItem(), central);
    // Today's list takes the keyboard only with its rows drawn, the new one among them.
    connect(m_destinations, &DestinationStack::focusToPlace, this, [this] {
        if (m_destinations->currentWidget() == m_todayPane->parentWidget())
            m_todayPane->refresh();
        m_panes->refocusScreen();
    });
    row->addWidget(m_destinations, 1);
    setCentralWidget(central);
    m_panes = new PaneCycle(*this, *m_sheets, {m_sidebarColumn, m_sidebar, m_destinations, m_todayPane},
                            [this] { showSidebarForTheKeys(); });
    // Once a sheet is gone (and unless another took its place) the window's focus is placed again.
    connect(m_sheets, &SheetHost::gone, m_panes, &PaneCycle::refocusScreen, Qt::QueuedConnection);

    m_toast = new FeedbackToast(m_root, m_window, central);

    m_tick.setInterval(1000);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, [this] { m_root.lifecycle().handleTick(Clock::now()); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            return;
        setCurrentAppMotionPolicy(systemMotionPolicy());
        m_root.lifecycle().applicationBecameActive();
    });
    // Each part of the window follows only the state it shows.
    const WindowState &state = m_window;
    connect(&state, &WindowState::selectedSidebarItemChanged, this, [this] {
        syncDestination();
        syncSidebar();
        refreshToolbar();
    });
    connect(&state, &WindowState::selectedTaskChanged, this, &MainWindow::refreshToolbar);
    connect(&state, &WindowState::sidebarVisibilityChanged, this, [this] {
        syncSidebar();
        refreshToolbar();
    });
    connect(&state, &WindowState::inspectorVisibilityChanged, this, [this] {
        syncInspector();
        syncSidebar();
        refreshToolbar();
    });
    connect(&state, &WindowState::persistenceErrorMessageChanged, this, &MainWindow::syncAlert);
    connect(&state, &WindowState::sheetsChanged, this, &MainWindow::syncSheets);
    connect(&m_root, &AppRoot::nowChanged, this, &MainWindow::refreshToolbar);
    connect(&m_root.modelContext(), &ModelContext::changed, this, &MainWindow::refreshToolbar);
    connect(&m_root.modelContext(), &ModelContext::savesHeldChanged, this, &MainWindow::syncImportBlock);

    m_destinations->startOn(m_window.selectedSidebarItem());
    m_sidebarColumn->setVisible(m_window.isSidebarVisible());
    m_inspectorColumn->setVisible(m_window.isInspectorVisible());
    refresh();
}

MainWindow::~MainWindow() = default;

QStackedWidget *MainWindow::destinations() const
{
    return m_destinations;
}

bool MainWindow::isSidebarFolded() const
{
    return m_sidebarFold->isFolded();
}

bool MainWindow::isSidebarOverScreen() const
{
    return m_sidebarFold->isOverScreen();
}

QAction *MainWindow::nextPaneAction() const
{
    return m_panes->nextPaneAction();
}

QAction *MainWindow::previousPaneAction() const
{
    return m_panes->previousPaneAction();
}

QMessageBox *MainWindow::quitQuestion() const
{
    return m_closing->quitQuestion();
}

void MainWindow::setKeepsRunningWhenClosed(std::function<bool()> keepsRunning)
{
    m_closing->setKeepsRunningWhenClosed(std::move(keepsRunning));
}

bool MainWindow::isClosedToBackground() const
{
    return m_closing->isClosedToBackground();
}

bool MainWindow::quitApplication()
{
    return m_closing->quitApplication();
}

void MainWindow::quitDiscardingChanges()
{
    m_closing->quitDiscardingChanges();
}

QDialog *MainWindow::openSheet() const
{
    return m_sheets->sheet();
}

QDialog *MainWindow::importBlock() const
{
    return m_importLockout->block();
}

void MainWindow::setNotificationManager(NotificationManager *manager)
{
    m_sheets->setNotificationManager(manager);
}

QWidget *MainWindow::buildDestination(TodaySidebarItem item, QWidget *parent)
{
    switch (item) {
    case TodaySidebarItem::today: return buildTodayPage(parent);
    case TodaySidebarItem::backlog: return new BacklogView(m_root.day(), m_root.backlog(), parent);
    case TodaySidebarItem::review: return new ReviewHistoryView(m_root.day(), m_root.reviewHistory(), m_root, parent);
    case TodaySidebarItem::routines: {
        auto *routines = new RoutineManagerView(m_root.day(), m_root.routineOperations(), false, parent);
        // Deleting the last routine leaves the screen without a control: the focus goes to its
        // entry in the sidebar, as when the window places it on a screen without one.
        connect(routines, &RoutineManagerView::focusLeftWithLastRow, this,
                [this] { m_panes->focusSidebarSelection(); });
        return routines;
    }
    case TodaySidebarItem::projects:
        return new ClassificationDestination(m_root.day(), m_root.classificationCatalog(), m_root, m_window,
                                             ClassificationKind::project, parent);
    case TodaySidebarItem::tags:
        return new ClassificationDestination(m_root.day(), m_root.classificationCatalog(), m_root, m_window,
                                             ClassificationKind::tag, parent);
    }
    return pendingDestination(item, parent);
}

QWidget *MainWindow::buildTodayPage(QWidget *parent)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("destination.today"));
    auto *row = flushRow(page, 0);
    m_todayPane = new TodayPane(m_root.todayOperations(), m_root, m_window, page);
    m_todayPane->setMinimumWidth(560);
    // The calendar link connects the calendar (turning the integration on) and follows the
    // manager's answer.
    CalendarManager &calendar = m_root.calendarManager();
    m_todayPane->setCalendarAccess(
        [&calendar] {
            using Permission = CalendarAccessStatus::Permission;
            const CalendarManager::PermissionState state = calendar.permissionState();
            const Permission permission = state == CalendarManager::PermissionState::allowed ? Permission::allowed
                : state == CalendarManager::PermissionState::denied                          ? Permission::denied
                                                                                             : Permission::unknown;
            return CalendarAccessStatus{permission, calendar.isRequestingAccess(), calendar.isStillReading()};
        },
        [this] { m_root.calendarIntegration().controls().reconnectCalendar(); });
    // "計画を見直す" opens the planning sheet afresh.
    m_todayPane->setReviewPlanAction([this] { m_root.planningSession().presentPlanning(); });
    // The manager notifies every assignment, also of an unchanged value (each calendar refresh, every
    // minute and whenever the application becomes active): one redraw takes them with the rest.
    connect(&calendar, &CalendarManager::permissionStateChanged, m_todayPane, &TodayPane::scheduleRefresh);
    connect(&calendar, &CalendarManager::isRequestingAccessChanged, m_todayPane, &TodayPane::scheduleRefresh);
    connect(&calendar, &CalendarManager::isStillReadingChanged, m_todayPane, &TodayPane::scheduleRefresh);
    row->addWidget(m_todayPane, 1);
    // The day buttons' form and the title decide how much room the pane needs.
    connect(m_todayPane, &TodayPane::refreshed, this, &MainWindow::refoldSidebar);

    m_inspectorColumn = new QWidget(page);
    m_inspectorColumn->setObjectName(QStringLiteral("inspectorColumn"));
    auto *inspectorRow = flushRow(m_inspectorColumn, 0);
    inspectorRow->addWidget(makeDivider(Qt::Vertical, m_inspectorColumn));
    m_inspector = new TaskInspectorPanel(m_root.day(), m_root.execution(), m_root.listEditing(),
                                         m_root.routineOperations(), m_root, m_window, m_inspectorColumn);
    m_inspector->setFixedWidth(kInspectorWidth);
    inspectorRow->addWidget(m_inspector);
    row->addWidget(m_inspectorColumn);
    return page;
}

void MainWindow::buildToolbar()
{
    auto *toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->setIconSize(QSize(16, 16));
    addToolBar(Qt::TopToolBarArea, toolbar);

    m_sidebarToggle = new QAction(symbolIcon(QStringLiteral("sidebar.left")), QString(), this);
    m_sidebarToggle->setObjectName(QStringLiteral("toolbar.sidebar"));
    connect(m_sidebarToggle, &QAction::triggered, this, [this] {
        // A folded sidebar comes back by closing the inspector it made room for.
        if (m_sidebarFold->isFolded())
            m_window.setInspectorVisible(false);
        else
            m_window.setSidebarVisible(!m_window.isSidebarVisible());
    });
    toolbar->addAction(m_sidebarToggle);
    m_sidebarButton = toolbar->widgetForAction(m_sidebarToggle);
    if (m_sidebarButton)
        m_sidebarButton->setObjectName(QStringLiteral("toolbar.sidebar.button"));

    auto *spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);

    // The tool tip names the shortcut the way this platform writes it, e.g. "（Ctrl+Return）".
    auto command = [this, toolbar](const QString &name, const QString &text, const QString &symbol, const QString &help,
                                   const QKeySequence &keys) {
        auto *action = new QAction(symbolIcon(symbol), text, this);
        action->setObjectName(name);
        action->setToolTip(help + u'（' + keys.toString(QKeySequence::NativeText) + u'）');
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // The button is named by the action's text, and so follows it ("開始" becomes "停止").
        toolbar->addAction(action);
        return action;
    };
    m_startStop = command(QStringLiteral("toolbar.startStop"), QStringLiteral("開始"), QStringLiteral("play.fill"),
                          QStringLiteral("選択したタスクを開始・停止"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    m_complete = command(QStringLiteral("toolbar.complete"), QStringLiteral("完了"), QStringLiteral("checkmark"),
                         QStringLiteral("選択したタスクを完了"), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Return));
    m_moveUp = command(QStringLiteral("toolbar.moveUp"), QStringLiteral("上へ"), QStringLiteral("arrow.up"),
                       QStringLiteral("実行順を上へ"), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_Up));
    m_moveDown = command(QStringLiteral("toolbar.moveDown"), QStringLiteral("下へ"), QStringLiteral("arrow.down"),
                         QStringLiteral("実行順を下へ"), QKeySequence(Qt::ALT | Qt::CTRL | Qt::Key_Down));
    // Each command looks the selected task up again when it runs; the root checks the rest.
    connect(m_startStop, &QAction::triggered, this, [this] { m_root.execution().toggleSelectedTask(); });
    connect(m_complete, &QAction::triggered, this, [this] { m_root.execution().completeSelectedTask(); });
    connect(m_moveUp, &QAction::triggered, this, [this] { m_root.executionOrder().moveSelectedTask(-1); });
    connect(m_moveDown, &QAction::triggered, this, [this] { m_root.executionOrder().moveSelectedTask(1); });
    CommandKeysAtPress::watch(this, {m_startStop, m_complete, m_moveUp, m_moveDown});

    // The desktop's own keys to quit and to close the window; closing the only window ends the
    // application too, unless a tray keeps it running (closeEvent). Both save what is pending on
    // the way out and ask when quitting cannot write it, as a termination signal does.
    m_quit = new QAction(QStringLiteral("終了"), this);
    m_quit->setObjectName(QStringLiteral("window.quit"));
    // Ctrl+Q on every platform plugin: the standard key is empty where the plugin's theme has no
    // key bindings (offscreen, some Wayland sessions).
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        quitKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setShortcuts(quitKeys);
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    connect(m_quit, &QAction::triggered, m_closing, &WindowClosing::quitAsked);
    qApp->installEventFilter(new QuitKeys(m_quit));
    m_closeWindow = new QAction(QStringLiteral("ウインドウを閉じる"), this);
    m_closeWindow->setObjectName(QStringLiteral("window.close"));
    m_closeWindow->setShortcut(QKeySequence::Close);
    m_closeWindow->setShortcutContext(Qt::WindowShortcut);
    connect(m_closeWindow, &QAction::triggered, this, &QWidget::close);
    addActions({m_quit, m_closeWindow});

    // Settings from the keyboard wherever the focus is, as the desktop's preferences key.
    m_settings = new QAction(QStringLiteral("設定"), this);
    m_settings->setObjectName(QStringLiteral("window.settings"));
    QList<QKeySequence> settingsKeys = QKeySequence::keyBindings(QKeySequence::Preferences);
    if (!settingsKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Comma)))
        settingsKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settings->setShortcuts(settingsKeys);
    m_settings->setShortcutContext(Qt::WindowShortcut);
    connect(m_settings, &QAction::triggered, this, [this] { m_window.setShowingSettings(true); });
    addAction(m_settings);

    // The button Qt adds when the toolbar runs out of room.
    if (QToolButton *more = QtInternals::toolBarOverflowButton(toolbar))
        more->setAccessibleName(QStringLiteral("ツールバーのその他の項目"));
}

void MainWindow::buildMenus(Updater *updater)
{
    if (!updater)
        return;
    QMenu *application = menuBar()->addMenu(QStringLiteral("Lumenrake"));
    QAction *check = application->addAction(QStringLiteral("アップデートを確認..."));
    check->setObjectName(QStringLiteral("menu.checkForUpdates"));
    connect(application, &QMenu::aboutToShow, this,
            [check, updater] { check->setEnabled(updater->canCheckForUpdates()); });
    connect(check, &QAction::triggered, updater, &Updater::checkForUpdates);
    connect(updater, &Updater::checkFinished, this, [this](const UpdateCheckResult &result) {
        auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Lumenrake"), result.message,
                                    QMessageBox::Close, this);
        box->setWindowModality(Qt::WindowModal);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->button(QMessageBox::Close)->setText(QStringLiteral("閉じる"));
        box->open();
    });
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_closing->endBackground())
        returnFromBackground();
    if (m_started)
        return;
    m_started = true;
    m_root.lifecycle().runStartupSequence();
    // The first frame shows the day as the start-up left it (carried-over tasks, today's routines,
    // the selection), drawn once here rather than after the window appears.
    m_todayPane->refresh();
    m_tick.start();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing->allowsClose())
        QMainWindow::closeEvent(event);
    else
        event->ignore();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || QApplication::activeWindow() != this)
        return;
    // The window manager activates the window beneath a sheet or a question when the user clicks
    // it (its close button, say) or a taskbar asks for it; the keys would then go nowhere, since
    // the window takes no input while the dialog waits. The dialog takes the activation back.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (QApplication::activeWindow() == this)
                m_closing->activateWaitingDialog();
        },
        Qt::QueuedConnection);
}

void MainWindow::bringForward()
{
    if (isMinimized())
        showNormal();
    // Left on another workspace, the window comes to the user's, its sheets with it.
    moveToCurrentWorkspace(*this);
    // Showing a window closed to the tray opens the sheet that came due meanwhile.
    show();
    raise();
    if (!m_closing->activateWaitingDialog())
        activateWindow();
}

void MainWindow::returnFromBackground()
{
    // Back as a new window opens: on Today with the running task (or the first open one) chosen,
    // the inspector closed, the sidebar and the sections as at launch. What was typed into quick
    // add stays; it is an entry not yet made. The screens follow at once, not at the state's next
    // signal, so the first frame is right.
    m_root.lifecycle().selectRunningOrFirstActiveTask();
    m_window.setSelectedSidebarItem(TodaySidebarItem::today);
    m_window.setInspectorVisible(false);
    m_window.setSidebarVisible(true);
    m_window.setCompletedExpanded(true);
    m_window.setAdjustedExpanded(false);
    m_window.setActiveDropTarget(std::nullopt);
    // A sheet that came due while the window was away (the new day's planning) opens over it now.
    refresh();
    m_todayPane->refresh();
    // The focus goes on Today's list now, before the window is active again: the activation gives
    // it to the window's focus widget, and a screen reader speaks the first one it hears of (the
    // control that had the focus as the window went, a sidebar's entry, say).
    if (!m_sheets->sheet())
        m_panes->focusScreen();
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Where nothing took the focus while the window was away (no window manager, or one
            // that leaves it on the root window), Qt still counts the window as the focused one and
            // takes the focus coming back for no change: the widgets would never be active again,
            // and the keyboard would reach none of them.
            if (QGuiApplication::focusWindow() == windowHandle() && QApplication::activeWindow() != this) {
                QT_WARNING_PUSH
                QT_WARNING_DISABLE_DEPRECATED
                QApplication::setActiveWindow(this);
                QT_WARNING_POP
            }
            if (!m_sheets->sheet())
                m_panes->focusScreen();
        },
        Qt::QueuedConnection);
}

void MainWindow::refresh()
{
    syncDestination();
    syncSidebar();
    syncInspector();
    refreshToolbar();
    syncAlert();
    syncSheets();
}

void MainWindow::refreshToolbar()
{
    const QString sidebarHelp = m_window.isSidebarVisible() && !m_sidebarFold->isFolded()
        ? QStringLiteral("サイドバーを閉じる")
        : QStringLiteral("サイドバーを開く");
    m_sidebarToggle->setToolTip(sidebarHelp);
    if (m_sidebarButton)
        setAccessibleNameIfChanged(m_sidebarButton, sidebarHelp);
    const bool onToday = m_window.selectedSidebarItem() == TodaySidebarItem::today;
    const TaskItem *task = onToday ? m_root.day().selectedTask() : nullptr;
    const bool calendarTask = task && task->isCalendarTask();
    m_startStop->setVisible(onToday && !calendarTask);
    m_complete->setVisible(onToday && !calendarTask);
    m_moveUp->setVisible(onToday);
    m_moveDown->setVisible(onToday);
    const bool running = task && task->isRunning();
    m_startStop->setText(running ? QStringLiteral("停止") : QStringLiteral("開始"));
    m_startStop->setIcon(symbolIcon(running ? QStringLiteral("stop.fill") : QStringLiteral("play.fill")));
    m_startStop->setEnabled(onToday && m_root.execution().canToggleSelectedTask());
    m_complete->setEnabled(onToday && m_root.execution().canCompleteSelectedTask());
    m_moveUp->setEnabled(onToday && m_root.executionOrder().canMoveSelectedTask(-1));
    m_moveDown->setEnabled(onToday && m_root.executionOrder().canMoveSelectedTask(1));
}

void MainWindow::syncDestination()
{
    m_destinations->showDestination(m_window.selectedSidebarItem());
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    refoldSidebar();
}

void MainWindow::refoldSidebar()
{
    if (m_sidebarFold->refold())
        refreshToolbar();
}

void MainWindow::syncSidebar()
{
    m_sidebarFold->sync();
}

void MainWindow::syncInspector()
{
    SidebarFold::animateWidth(m_inspectorColumn, kInspectorWidth + 1, m_window.isInspectorVisible(), *this);
}

void MainWindow::syncAlert()
{
    const bool wanted = m_window.persistenceErrorMessage().has_value();
    if (!wanted) {
        if (m_alert)
            m_alert->close();
        return;
    }
    if (m_alert) {
        // A newer error replaces the text of the one on screen.
        m_alert->setText(m_window.persistenceAlertText());
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("保存できませんでした"),
                                QStringLiteral("保存できませんでした"), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("alert.persistence"));
    box->setWindowModality(Qt::WindowModal);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(QString());
    box->setText(m_window.persistenceAlertText());
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *close = box->addButton(QStringLiteral("閉じる"), QMessageBox::RejectRole);
    close->setObjectName(QStringLiteral("alert.close"));
    connect(box, &QMessageBox::finished, this, [this] { m_window.setPersistenceErrorMessage(std::nullopt); });
    m_alert = box;
    box->open();
}

void MainWindow::syncImportBlock()
{
    if (m_root.modelContext().savesHeld()) {
        m_importLockout->hold();
        return;
    }
    // The turn that gives the store back has just taken the import's rows in, and the views'
    // redraws of what changed are queued for the next. The box goes and the controls come back in
    // the turn after those: each control that comes back tells an assistive technology its new
    // state, hundreds of them at once, and together with either the window held far longer than
    // with each alone.
    afterPendingRedraws(this, [this] {
        if (m_root.modelContext().savesHeld()) // held again meanwhile: the block stays
            return;
        if (!m_importLockout->release())
            m_panes->refocusScreen();
        refreshToolbar();
    });
}

void MainWindow::syncSheets()
{
    m_sheets->sync(m_closing->isClosedToBackground());
}

void MainWindow::showSidebarForTheKeys()
{
    if (m_sidebarFold->showForTheKeys())
        refreshToolbar();
}
