#include "AccessibilityEventChain.h"

#include "QtInternals.h"

#include <QAccessible>

#include <utility>

namespace {

// Never taken down, not even at exit, where a last event may still come; its filters live as long.
AccessibilityEventChain *s_processChain = nullptr;
// What held Qt's place before the process's chain: nullptr, the bridge itself, but in a test that
// put a handler there first.
QAccessible::UpdateHandler s_beneath = nullptr;

void handleForProcess(QAccessibleEvent *event)
{
    s_processChain->passThrough(event);
}

// Hands an event that passed every filter to the bridge. Qt reaches the bridge only while no
// handler holds the place, so the chain steps aside for the one event and takes it back at once.
void toBridge(QAccessibleEvent *event)
{
    if (s_beneath) {
        s_beneath(event);
        return;
    }
    QtInternals::replaceAccessibilityUpdateHandler(nullptr, &handleForProcess);
    QAccessible::updateAccessibility(event);
    QtInternals::replaceAccessibilityUpdateHandler(&handleForProcess);
}

} // namespace

void AccessibilityEventRoute::passOn(QAccessibleEvent *event) const
{
    m_chain->passFrom(m_next, event);
}

AccessibilityEventChain::AccessibilityEventChain(std::vector<AccessibilityEventFilter *> filters, Sink sink)
    : m_filters(std::move(filters))
    , m_sink(std::move(sink))
{
}

bool AccessibilityEventChain::installForProcess(std::vector<AccessibilityEventFilter *> filters)
{
    if (s_processChain)
        return false;
    s_processChain = new AccessibilityEventChain(std::move(filters), &toBridge);
    s_processChain->m_process = true;
    s_beneath = QtInternals::replaceAccessibilityUpdateHandler(&handleForProcess);
    return true;
}

void AccessibilityEventChain::sendFromTop(QAccessibleEvent *event) const
{
    if (m_process)
        QAccessible::updateAccessibility(event);
    else
        passThrough(event);
}

void AccessibilityEventChain::passThrough(QAccessibleEvent *event) const
{
    passFrom(0, event);
}

void AccessibilityEventChain::passFrom(std::size_t index, QAccessibleEvent *event) const
{
    if (index >= m_filters.size()) {
        m_sink(event);
        return;
    }
    m_filters[index]->take(event, AccessibilityEventRoute(*this, index + 1));
}
