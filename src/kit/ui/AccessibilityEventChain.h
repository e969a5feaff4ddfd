#pragma once

#include <cstddef>
#include <functional>
#include <vector>

class QAccessibleEvent;
class AccessibilityEventChain;

// Where an event stands in its chain, handed to the filter that takes it.
class AccessibilityEventRoute
{
public:
    AccessibilityEventRoute(const AccessibilityEventChain &chain, std::size_t next)
        : m_chain(&chain)
        , m_next(next)
    {
    }
    // Hands `event` on to the filter beneath the one that took it (past the last: to the sink).
    void passOn(QAccessibleEvent *event) const;
    const AccessibilityEventChain &chain() const { return *m_chain; }

private:
    const AccessibilityEventChain *m_chain;
    std::size_t m_next;
};

// One step of the chain every accessibility event passes on its way to the bridge. It takes each
// event from the filter above and passes it on (route.passOn), keeps it back, or holds it to send
// it again later from the top of the chain (route.chain().sendFromTop), so that the filters above
// see it as any other event.
class AccessibilityEventFilter
{
public:
    virtual ~AccessibilityEventFilter() = default;
    virtual void take(QAccessibleEvent *event, const AccessibilityEventRoute &route) = 0;
};

// An ordered list of filters, from the top, and the sink that gets what passes them all. Qt has a
// single place for a handler of the process's accessibility events, and a handler that takes it
// for a while and puts the one beneath back to hand an event on leaves an event sent meanwhile to
// the filters beneath it alone; so the process has one chain, installed once at the start
// (installForProcess), which holds that place for good and runs its filters in their order.
class AccessibilityEventChain
{
public:
    using Sink = std::function<void(QAccessibleEvent *)>;

    // `filters` from the top; the chain does not own them, and they outlive it.
    AccessibilityEventChain(std::vector<AccessibilityEventFilter *> filters, Sink sink);

    // Makes a chain of `filters` with the bridge as its sink the handler of every accessibility
    // event of the process, for good. Once: a later call changes nothing and returns false.
    static bool installForProcess(std::vector<AccessibilityEventFilter *> filters);

    // Sends `event` through every filter from the top. The process's chain sends it as Qt sends
    // any (QAccessible::updateAccessibility), so that whatever a test puts above it sees it too.
    void sendFromTop(QAccessibleEvent *event) const;

    // Runs `event` through the filters from the top, whatever holds Qt's place.
    void passThrough(QAccessibleEvent *event) const;

private:
    friend class AccessibilityEventRoute;
    void passFrom(std::size_t index, QAccessibleEvent *event) const;

    std::vector<AccessibilityEventFilter *> m_filters;
    Sink m_sink;
    bool m_process = false;
};
