#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

// Runs `action` from the event loop two turns from now, unless `context` has gone by then.
//
// What a turn changes (rows taken in, a menu's item chosen and acted on) has the views queue their
// redraws for the next turn (OncePerTurn), and those redraws may queue work of their own as they
// run. Something that must come after all of it (the focus told where it ends up, the window's
// controls coming back once a refresh has passed) cannot be queued for the next turn, since it
// would run among the redraws: it is queued from the next turn instead, behind every redraw queued
// before it, and behind what the redraws already queued before the call queue as they run.
inline void afterPendingRedraws(QObject *context, std::function<void()> action)
{
    QTimer::singleShot(0, context, [context, action = std::move(action)]() mutable {
        QTimer::singleShot(0, context, std::move(action));
    });
}
