#pragma once

#include "engine/Presentation.h"

#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <vector>

class QPropertyAnimation;

// The screens of the sidebar's destinations, one page each in the sidebar's order, with the one
// chosen in front. The backlog and the review history are built afresh each time they are chosen,
// the routine manager the first time it is, so that the window does not open with a row per
// backlog item, review and routine behind the Today screen; every other screen is built at once.
// A screen chosen fades in from lighter where motion is allowed.
class DestinationStack : public QStackedWidget
{
    Q_OBJECT
public:
    // The opacity a chosen destination starts its fade from, where motion is allowed.
    static constexpr double kFadeStart = 0.4;
    // Builds the page of a destination, a child of `parent`.
    using BuildPage = std::function<QWidget *(TodaySidebarItem item, QWidget *parent)>;

    // Every destination's page, built with `buildPage` now or, for those built when chosen, once
    // they are; `shownFirst`, the one the window opens on, is built at once whichever it is.
    DestinationStack(BuildPage buildPage, TodaySidebarItem shownFirst, QWidget *parent = nullptr);

    // Puts the page of `item` in front as the window opens, without a fade or a new page.
    void startOn(TodaySidebarItem item);
    // Puts the page of `item` in front, built afresh where it is built when chosen, and fades it
    // in. A screen that had the keyboard gives it up; focusToPlace() follows.
    void showDestination(TodaySidebarItem item);
    // The page fading in now, if one is.
    QWidget *fadingPage() const { return m_fadingDestination; }

Q_SIGNALS:
    // The keyboard was on the screen that went, and is to be placed on the new one: sent on the
    // next turn, once what sent the user there has finished.
    void focusToPlace();

private:
    enum class Building {
        atOnce,
        whenFirstChosen,
        eachTimeChosen,
    };
    static Building buildingOf(TodaySidebarItem item);
    void fadeInDestination(QWidget *page);
    void endDestinationFade();

    BuildPage m_buildPage;
    // Whether the page at each index is still the empty stand-in for one built when chosen.
    std::vector<bool> m_standIn;
    QPointer<QPropertyAnimation> m_destinationFade;
    QPointer<QWidget> m_fadingDestination;
    int m_shownDestination = -1;
};
