#pragma once

#include "integration/MenuBarStatusController.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <functional>
#include <vector>

// The status item in the desktop's tray: the symbol of what runs, a tool tip with the running
// task and its elapsed time, and the menu (what runs, what is next, the panel's setting, showing
// the window and quitting). It appears with the controller's first
// update. Tray hosts read an exported menu again as a whole whenever it changes, so the menu is
// relabelled only when one of its entries changed, and never while it is open: an open menu keeps
// the values it opened with.
class MenuBarStatusItem : public QObject
{
    Q_OBJECT
public:
    // `showApplication` brings the main window forward: its menu entry and a click on the item
    // call it. `quitApplication` is the menu's last entry: the orderly quit, as Ctrl+Q.
    MenuBarStatusItem(MenuBarStatusController &controller, std::function<void()> showApplication,
                      std::function<void()> quitApplication, QObject *parent = nullptr);
    ~MenuBarStatusItem() override;

    QSystemTrayIcon &trayIcon() { return m_tray; }
    QMenu &menu() { return m_menu; }

    // A menu text (a task's title among them) as an action's text, so that the tray shows it as
    // typed. The menu is never drawn here: Qt exports it over D-Bus (dbusmenu), turning only the
    // first "&" of the text into "_" on the way. A tray reads "__" as one "_", a single "_" as the
    // mark of the next character's mnemonic (not shown), and "&" as itself. So each "_" is doubled
    // and the first "&" written "&&": exported as "_&", a mnemonic on the "&", which shows as "&".
    static QString actionText(const QString &text);

    // The themed icon name of a symbol ("timer", "checklist"): the application id, the symbol and
    // "-symbolic", as the package installs it among the hicolor theme's symbolic icons.
    static QString trayIconName(const QString &symbol);
    // The icon folder of `searchPaths` (as QIcon::themeSearchPaths() lists them) whose hicolor
    // theme holds the icon `name` where the package installs the tray's icons; empty when none
    // does (run from the build). Every panel's icon theme falls back to hicolor.
    static QString iconFolderHolding(const QString &name, const QStringList &searchPaths);
    // The icon the item shows for a symbol: drawn light with a dark rim, which reads on dark and
    // light panels alike, for panels that take the picture, and named as above only where the
    // icon theme holds that name. A panel that looks an advertised name up draws nothing when it
    // finds no icon (lxqt-panel does not fall back to the picture), so without the installed
    // icons the item advertises no name and every panel draws the picture.
    static QIcon trayIcon(const QString &symbol);

private:
    void show();
    void rebuildMenu();

    MenuBarStatusController &m_controller;
    std::function<void()> m_showApplication;
    std::function<void()> m_quitApplication;
    QMenu m_menu;
    QSystemTrayIcon m_tray;
    QString m_symbol;
    std::vector<MenuBarMenuEntry> m_menuEntries;
    std::vector<QAction *> m_actions; // one per entry, separators included
    bool m_menuOpen = false;
    int m_heldUpdates = 0;
    static constexpr int kMaxHeldUpdates = 60;
};
