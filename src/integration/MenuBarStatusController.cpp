/*
 * Turns the running task, the elapsed time, the next task and the panel setting into one finished
 * presentation. `update` stores its arguments, rebuilds the presentation through `present`, which
 * touches no members, and emits `updated` last, so a slot reading the getters sees one consistent
 * state. The menu's panel entry runs the other way, through the callback stored by the latest
 * `update`.
 */
#include "MenuBarStatusController.h"

#include <algorithm>

void MenuBarStatusController::update(const std::optional<QString> &runningTitle, qint64 elapsedSeconds,
                                     const std::optional<QString> &nextTitle, bool compactPanelEnabled,
                                     std::function<void()> toggleCompactPanel)
{
    m_runningTitle = runningTitle;
    m_nextTitle = nextTitle;
    m_compactPanelEnabled = compactPanelEnabled;
    m_toggleCompactPanel = std::move(toggleCompactPanel);
    m_presentation = present(runningTitle, elapsedSeconds, nextTitle, compactPanelEnabled);
    m_hasUpdated = true;
    Q_EMIT updated();
}

void MenuBarStatusController::toggleCompactPanelFromMenu()
{
    // No callback is stored before the first `update`, and calling an empty std::function throws.
    if (m_toggleCompactPanel)
        m_toggleCompactPanel();
}

QString MenuBarStatusController::elapsedText(qint64 seconds)
{
    const qint64 s = std::max<qint64>(seconds, 0);
    // Minutes and seconds are both padded to two digits: 754 seconds give 754 / 60 = 12 and 754 %
    // 60 = 34, "12:34".
    if (s < 3600)
        return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    // Hours are not padded and leftover seconds are dropped: 3665 seconds give 1 and 65 / 60 = 1,
    // "1:01".
    return QStringLiteral("%1:%2").arg(s / 3600).arg(s % 3600 / 60, 2, 10, QLatin1Char('0'));
}

MenuBarStatusPresentation MenuBarStatusController::present(const std::optional<QString> &runningTitle,
                                                           qint64 elapsedSeconds,
                                                           const std::optional<QString> &nextTitle,
                                                           bool compactPanelEnabled)
{
    using Kind = MenuBarMenuEntry::Kind;
    MenuBarStatusPresentation p;
    if (runningTitle) {
        p.symbol = QStringLiteral("timer");
        p.toolTip = *runningTitle + QLatin1Char('\n') + elapsedText(elapsedSeconds);
    } else {
        p.symbol = QStringLiteral("checklist");
        p.toolTip = QStringLiteral("Lumenrake");
    }
    // The entries and their order stay the same in every state; only texts vary. The two task
    // lines are disabled because they merely inform.
    p.menu = {
        {Kind::running,
         runningTitle ? QStringLiteral("実行中: ") + *runningTitle : QStringLiteral("現在、実行中のタスクはありません"),
         false},
        {Kind::next, nextTitle ? QStringLiteral("次: ") + *nextTitle : QStringLiteral("次のタスクはありません"), false},
        {Kind::separator, QString(), false},
        {Kind::compactPanelToggle,
         compactPanelEnabled ? QStringLiteral("ミニ実行パネルを表示しない")
                             : QStringLiteral("ミニ実行パネルを表示する"),
         true},
        {Kind::showApplication, QStringLiteral("Lumenrakeを表示"), true},
        // A tray is the one place left to quit from while the window is closed and Lumenrake runs
        // on; set apart so that a slip from the entry above does not end the day's timing.
        {Kind::separator, QString(), false},
        {Kind::quitApplication, QStringLiteral("Lumenrakeを終了"), true},
    };
    return p;
}
