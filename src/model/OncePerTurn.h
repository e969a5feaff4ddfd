#pragma once

#include <QObject>

#include <functional>
#include <utility>

// Runs an action once from the event loop, however often it was asked for in the meantime: a
// view that hears several change signals in one turn redraws once, with the last of them. A
// direct run calls done(), so that a run still queued from before it does not repeat its work;
// anything asked for after that direct run is run again.
class OncePerTurn
{
public:
    OncePerTurn(QObject *owner, std::function<void()> action)
        : m_owner(owner)
        , m_action(std::move(action))
    {
    }
    OncePerTurn(const OncePerTurn &) = delete;
    OncePerTurn &operator=(const OncePerTurn &) = delete;

    void schedule()
    {
        if (m_pending)
            return;
        m_pending = true;
        // Queued on the owner, so the call is dropped with it.
        QMetaObject::invokeMethod(
            m_owner,
            [this] {
                if (std::exchange(m_pending, false))
                    m_action();
            },
            Qt::QueuedConnection);
    }

    void done() { m_pending = false; }

private:
    QObject *m_owner;
    std::function<void()> m_action;
    bool m_pending = false;
};
