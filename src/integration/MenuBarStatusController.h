#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One entry of the status item's menu.
struct MenuBarMenuEntry
{
    enum class Kind { running, next, separator, compactPanelToggle, showApplication, quitApplication };
    Kind kind = Kind::separator;
    QString text; // as the user reads it; a "&" in a task title is a plain character
    bool enabled = false;
    bool operator==(const MenuBarMenuEntry &) const = default;
};

// What the status item shows. Trays show no text beside their icon, so the elapsed time goes into
// the tool tip, on the line after the running task's title.
struct MenuBarStatusPresentation
{
    QString symbol; // "timer" while a task runs, else "checklist"
    QString toolTip;
    std::vector<MenuBarMenuEntry> menu;
    bool operator==(const MenuBarStatusPresentation &) const = default;
};

// The state of the status item outside the main window: the running task, how long it has run,
// the next task and the floating panel's setting. It only displays what it is handed and knows
// nothing of the data; the tray item draws its presentation and forwards the menu's actions.
class MenuBarStatusController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Stores the values (the new toggle replaces the previous one) and announces the change.
    void update(const std::optional<QString> &runningTitle, qint64 elapsedSeconds,
                const std::optional<QString> &nextTitle, bool compactPanelEnabled,
                std::function<void()> toggleCompactPanel);

    // Nothing is shown before the first update.
    bool hasUpdated() const { return m_hasUpdated; }
    const MenuBarStatusPresentation &presentation() const { return m_presentation; }
    const std::optional<QString> &runningTitle() const { return m_runningTitle; }
    const std::optional<QString> &nextTitle() const { return m_nextTitle; }
    bool compactPanelEnabled() const { return m_compactPanelEnabled; }

    // The panel entry of the menu: runs the stored toggle, if any.
    void toggleCompactPanelFromMenu();

    // Below an hour minutes and seconds ("12:34"), from an hour on hours and minutes ("1:01");
    // a negative value reads as 00:00.
    static QString elapsedText(qint64 seconds);
    static MenuBarStatusPresentation present(const std::optional<QString> &runningTitle, qint64 elapsedSeconds,
                                             const std::optional<QString> &nextTitle, bool compactPanelEnabled);

Q_SIGNALS:
    void updated();

private:
    bool m_hasUpdated = false;
    std::optional<QString> m_runningTitle;
    std::optional<QString> m_nextTitle;
    bool m_compactPanelEnabled = false;
    std::function<void()> m_toggleCompactPanel;
    MenuBarStatusPresentation m_presentation;
};
