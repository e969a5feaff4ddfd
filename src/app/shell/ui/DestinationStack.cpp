#include "DestinationStack.h"

#include "app/shell/SidebarModel.h"
#include "kit/MotionSystem.h"
#include "kit/ui/AccessibleNaming.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

#include <utility>

DestinationStack::DestinationStack(BuildPage buildPage, TodaySidebarItem shownFirst, QWidget *parent)
    : QStackedWidget(parent)
    , m_buildPage(std::move(buildPage))
{
    setObjectName(QStringLiteral("destinations"));
    for (const TodaySidebarItem item : SidebarModel::kItems) {
        const bool standIn = buildingOf(item) != Building::atOnce && item != shownFirst;
        addWidget(standIn ? new QWidget(this) : m_buildPage(item, this));
        m_standIn.push_back(standIn);
    }
}

DestinationStack::Building DestinationStack::buildingOf(TodaySidebarItem item)
{
    switch (item) {
    case TodaySidebarItem::backlog:
    case TodaySidebarItem::review:
        // Both start afresh each time they are chosen (the history with its newest review and
        // no editor).
        return Building::eachTimeChosen;
    case TodaySidebarItem::routines:
        // Built the first time it is chosen, then kept.
        return Building::whenFirstChosen;
    default: return Building::atOnce;
    }
}

void DestinationStack::startOn(TodaySidebarItem item)
{
    m_shownDestination = int(item);
    setCurrentIndex(m_shownDestination);
}

void DestinationStack::showDestination(TodaySidebarItem item)
{
    // Named after the screen it shows: a screen reader says what holds a control reached from
    // another pane (F6 from the sidebar), and the stack would otherwise be heard as nameless.
    setAccessibleNameIfChanged(this, SidebarModel::title(item));
    const int index = int(item);
    if (index == m_shownDestination)
        return;
    m_shownDestination = index;
    const Building building = buildingOf(item);
    if (building == Building::eachTimeChosen || (building == Building::whenFirstChosen && m_standIn[index])) {
        QWidget *previous = widget(index);
        QWidget *fresh = m_buildPage(item, this);
        insertWidget(index, fresh);
        removeWidget(previous);
        previous->deleteLater();
        m_standIn[index] = false;
    }
    // A screen that sends the user to another one (今日へ追加 on a backlog item) has the keyboard:
    // the stack would hand it to the control the new screen had last, or to its first Tab stop,
    // and a screen reader would say that. The keyboard goes where it goes on entering a screen
    // (Today's list, on the row the operation chose) once the operation has finished.
    QWidget *focused = window()->focusWidget();
    const bool focusOnScreen = focused && currentWidget()->isAncestorOf(focused);
    if (focusOnScreen)
        focused->clearFocus();
    setCurrentIndex(index);
    fadeInDestination(currentWidget());
    if (focusOnScreen)
        QMetaObject::invokeMethod(this, &DestinationStack::focusToPlace, Qt::QueuedConnection);
}

void DestinationStack::fadeInDestination(QWidget *page)
{
    endDestinationFade();
    // An effect on the stack itself would stay between every screen and the window: on an X
    // server the screen shown by the stack then reached the window only when something else
    // forced a repaint. So the effect is the chosen page's, for the fade only, and where motion is
    // reduced the screen simply shows at once.
    const AppMotionPolicy policy = currentAppMotionPolicy();
    if (policy.reduceMotion || !isVisible())
        return;
    const MotionAnimation animation = policy.animation(MotionRule::statusChange);
    auto *effect = new QGraphicsOpacityEffect(page);
    // The screen is drawn whole from the first frame, only lighter, and darkens to full.
    effect->setOpacity(kFadeStart);
    page->setGraphicsEffect(effect);
    m_fadingDestination = page;
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(animation.durationMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(kFadeStart);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, this, &DestinationStack::endDestinationFade);
    m_destinationFade = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void DestinationStack::endDestinationFade()
{
    if (m_destinationFade) {
        QPropertyAnimation *fade = m_destinationFade;
        m_destinationFade = nullptr;
        fade->disconnect(this);
        fade->stop();
    }
    // Removing the effect repaints the page as it is.
    if (m_fadingDestination)
        m_fadingDestination->setGraphicsEffect(nullptr);
    m_fadingDestination = nullptr;
}
