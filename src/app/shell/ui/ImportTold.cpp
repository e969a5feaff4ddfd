#include "ImportTold.h"

#include "app/shell/ui/ImportLockout.h"
#include "kit/AfterPendingRedraws.h"
#include "kit/ui/AccessibilityEventChain.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Whether a widget must be told even while it is new: what a screen reader speaks by itself (the
// focus moving, a window coming or going, a notification or an alert such as the import's result)
// rather than what it reads when the user asks.
bool toldEvenWhenNew(QAccessibleEvent *event, const QWidget *widget)
{
    switch (event->type()) {
    case QAccessible::Focus:
    case QAccessible::Alert:
    case QAccessible::DialogStart:
    case QAccessible::DialogEnd:
    case QAccessible::PopupMenuStart:
    case QAccessible::PopupMenuEnd: return true;
    case QAccessible::StateChanged: {
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        if (changed.focused || changed.active)
            return true;
        break;
    }
    default: break;
    }
    // A window coming or going; one made meanwhile and not shown (a row's menu) tells nothing yet.
    if (widget->isWindow() && (widget->isVisible() || event->type() == QAccessible::ObjectShow))
        return true;
    const QAccessibleInterface *accessible = event->accessibleInterface();
    return accessible
        && (accessible->role() == QAccessible::Notification || accessible->role() == QAccessible::AlertMessage);
}

// The state and the update handler behind ImportTold (ImportTold.h says what it keeps from the
// bridge, and when).
class Told
{
    struct ToldTexts
    {
        QString name;
        QString description;
    };

public:
    // From now on: notes what each control of the windows shown reads as, and which widgets are
    // there.
    static void begin()
    {
        ++s_generation;
        s_before.clear();
        s_noted.clear();
        s_madeBefore.clear();
        s_holding = true;
        s_notYetShown.clear();
        for (QWidget *widget : QApplication::allWidgets())
            s_madeBefore.insert(widget, {widget->accessibleName(), widget->accessibleDescription()});
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible())
                note(window);
        }
        if (!s_installed)
            qWarning("Lumenrake: the accessibility hooks are not installed: an import tells everything");
        s_active = true;
    }

    // Once the event loop has nothing left to do (the window's refresh after the release done), or
    // two turns later in a loop that never waits (one that only processes what is there, as a
    // test's does): tells what changed, and tells everything again as it comes but the widgets made
    // meanwhile that are still to show.
    static void endWhenSettled()
    {
        auto *dispatcher = QAbstractEventDispatcher::instance();
        if (!s_active || !dispatcher)
            return end();
        const int generation = s_generation;
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [connection, generation] {
            QObject::disconnect(*connection);
            if (generation == s_generation)
                end();
        });
        afterPendingRedraws(qApp, [generation] {
            if (generation == s_generation)
                end();
        });
    }

    static void end()
    {
        if (!s_holding)
            return;
        s_holding = false;
        // Told as it comes from now on: a state told here goes to the bridge.
        s_active = false;
        for (const auto &[widget, enabled] : std::exchange(s_before, {})) {
            if (!widget || widget->isEnabled() == enabled)
                continue;
            QAccessible::State changed;
            changed.disabled = true;
            QAccessibleStateChangeEvent event(widget, changed);
            QAccessible::updateAccessibility(&event);
        }
        s_noted.clear();
        // A widget made meanwhile that its parent is still to show (laid out in the last turn, shown
        // in the next) stays untold until it has shown; one on a screen not shown (a page of the
        // window's stack) or kept hidden is told as it comes, whenever it does.
        for (QWidget *widget : QApplication::allWidgets()) {
            if (!s_madeBefore.contains(widget) && !widget->isWindow() && !widget->isVisible()
                && !widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
                s_notYetShown.insert(widget);
        }
        s_madeBefore.clear();
        if (s_notYetShown.isEmpty())
            return;
        s_active = true;
        // Those shown at all show within the turns right after; whatever has not by then (a
        // parent that stays hidden) is told as it comes.
        const int generation = s_generation;
        afterPendingRedraws(qApp, [generation] {
            if (generation == s_generation && !s_holding)
                stopWaitingForShows();
        });
    }

    // Tells everything as it comes from now on, whatever was held.
    static void stop()
    {
        end();
        stopWaitingForShows();
    }

    // Asked for by the application's hooks as they put it in the chain; it tells everything until
    // begin().
    static void markInstalled() { s_installed = true; }

    static bool passesOn(QAccessibleEvent *event) { return !s_active || !isUntold(event); }

private:
    static void stopWaitingForShows()
    {
        s_notYetShown.clear();
        s_active = false;
    }

    static void note(QWidget *widget)
    {
        for (QObject *object : widget->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (!child || child->isWindow())
                continue;
            if (ImportLockout::isControl(child)) {
                s_before.emplace_back(child, child->isEnabled());
                s_noted.insert(child);
                // The controls a control is made of (a spin box's field, a picker's list) follow its
                // state, which is told for the whole once: each of them would tell its own flips.
                for (const QWidget *part : child->findChildren<QWidget *>()) {
                    if (!part->isWindow())
                        s_noted.insert(part);
                }
            } else {
                note(child);
            }
        }
    }

    // Whether the update is one the bridge is not told.
    static bool isUntold(QAccessibleEvent *event)
    {
        const auto *widget = qobject_cast<const QWidget *>(event->object());
        if (!widget)
            return false;
        if (s_holding && event->type() == QAccessible::StateChanged) {
            QAccessible::State enabledOnly;
            enabledOnly.disabled = true;
            if (static_cast<QAccessibleStateChangeEvent *>(event)->changedStates() == enabledOnly
                && (!ImportLockout::isControl(widget) || s_noted.contains(widget)))
                return true;
        }
        const auto before = s_holding ? s_madeBefore.find(widget) : s_madeBefore.end();
        if (before != s_madeBefore.end())
            return isToldAlready(event, widget, *before);
        const bool made = s_holding || s_notYetShown.contains(widget);
        if (!made || toldEvenWhenNew(event, widget))
            return false;
        // Its own coming into view is the last of its making.
        if (!s_holding && event->type() == QAccessible::ObjectShow) {
            s_notYetShown.remove(widget);
            if (s_notYetShown.isEmpty())
                QTimer::singleShot(0, qApp, [generation = s_generation] {
                    if (generation == s_generation && !s_holding && s_notYetShown.isEmpty())
                        stopWaitingForShows();
                });
        }
        return true;
    }

    // Whether a name or a description set on a widget that was there is the one last told, which
    // it then becomes. A name Qt takes from the widget's text (a label's) changes only with it.
    static bool isToldAlready(QAccessibleEvent *event, const QWidget *widget, ToldTexts &told)
    {
        const bool name = event->type() == QAccessible::NameChanged;
        if (!name && event->type() != QAccessible::DescriptionChanged)
            return false;
        const QString now = name ? widget->accessibleName() : widget->accessibleDescription();
        QString &last = name ? told.name : told.description;
        if (!now.isEmpty() && now == last)
            return true;
        last = now;
        return false;
    }

    static inline bool s_installed = false;
    // Whether it keeps anything from the bridge: from begin() until everything is told as it comes.
    static inline bool s_active = false;
    // From begin() to end().
    static inline bool s_holding = false;
    static inline int s_generation = 0;
    static inline std::vector<std::pair<QPointer<QWidget>, bool>> s_before;
    static inline QSet<const QObject *> s_noted;
    // The widgets there at begin(), with the name and description last told of each.
    static inline QHash<const QObject *, ToldTexts> s_madeBefore;
    // After end(): the widgets made meanwhile that are still to show.
    static inline QSet<const QObject *> s_notYetShown;
};

// Told's place in the chain of the accessibility events.
class ImportToldFilter : public AccessibilityEventFilter
{
public:
    void take(QAccessibleEvent *event, const AccessibilityEventRoute &route) override
    {
        if (Told::passesOn(event))
            route.passOn(event);
    }
};

} // namespace

AccessibilityEventFilter &ImportTold::filter()
{
    static ImportToldFilter filter;
    Told::markInstalled();
    return filter;
}

void ImportTold::begin()
{
    Told::begin();
}

void ImportTold::endWhenSettled()
{
    Told::endWhenSettled();
}

void ImportTold::end()
{
    Told::end();
}

void ImportTold::stop()
{
    Told::stop();
}

bool ImportTold::passesOn(QAccessibleEvent *event)
{
    return Told::passesOn(event);
}
