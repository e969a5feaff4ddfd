#include "RovingFocus.h"

#include <QEvent>
#include <QKeyEvent>
#include <QRect>
#include <QWidget>

#include <cstdlib>
#include <limits>

RovingFocus::RovingFocus(QObject *parent)
    : QObject(parent)
{
}

void RovingFocus::setItems(const QList<QWidget *> &items, int current)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (QWidget *item = m_items[i]) {
            item->removeEventFilter(this);
            item->setFocusPolicy(Qt::FocusPolicy(m_policies[i]));
        }
    }
    m_items.clear();
    m_policies.clear();
    for (QWidget *item : items) {
        m_items.append(item);
        m_policies.append(int(item->focusPolicy()));
        item->installEventFilter(this);
    }
    m_current = current >= 0 && current < items.size() ? current : 0;
    applyStops();
}

void RovingFocus::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_items.size() || index == m_current)
        return;
    m_current = index;
    applyStops();
}

void RovingFocus::applyStops()
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QWidget *item = m_items[i];
        if (!item)
            continue;
        const int own = m_policies[i];
        // The others keep the click's focus, if they had it, and lose only Tab's.
        const int policy = i == m_current ? own : own & Qt::ClickFocus;
        if (item->focusPolicy() != policy)
            item->setFocusPolicy(Qt::FocusPolicy(policy));
    }
}

int RovingFocus::inNextLine(int from, int step) const
{
    const QWidget *origin = m_items[from];
    const QRect start(origin->mapTo(origin->window(), QPoint()), origin->size());
    int best = -1;
    int bestLine = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QWidget *item = m_items[i];
        if (!item || i == from || !item->isVisible() || !item->isEnabled())
            continue;
        const QRect r(item->mapTo(item->window(), QPoint()), item->size());
        // Another line: wholly above or below the start's middle.
        const bool inLine = step < 0 ? r.bottom() < start.center().y() : r.top() > start.center().y();
        if (!inLine)
            continue;
        const int line = step < 0 ? -r.top() : r.top();
        const int distance = std::abs(r.center().x() - start.center().x());
        if (best < 0 || line < bestLine || (line == bestLine && distance < bestDistance)) {
            best = int(i);
            bestLine = line;
            bestDistance = distance;
        }
    }
    return best;
}

int RovingFocus::target(int from, int key) const
{
    const auto usable = [this](int i) {
        return i >= 0 && i < m_items.size() && m_items[i] && m_items[i]->isVisible() && m_items[i]->isEnabled();
    };
    // The nearest usable item from `start` on, walking by `step`.
    const auto walk = [&](int start, int step) {
        for (int i = start; i >= 0 && i < m_items.size(); i += step) {
            if (usable(i))
                return i;
        }
        return from;
    };
    switch (key) {
    case Qt::Key_Left: return walk(from - 1, -1);
    case Qt::Key_Right: return walk(from + 1, 1);
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = key == Qt::Key_Up ? -1 : 1;
        const int line = inNextLine(from, step);
        if (line >= 0)
            return line;
        // Nothing above or below: a single line, where Up and Down go along it as the arrows do.
        // The lines below a wrapped grid's last one hold nothing: the last item stays.
        const bool wrapped = inNextLine(from, -step) >= 0;
        return wrapped ? from : walk(from + step, step);
    }
    case Qt::Key_Home: return walk(0, 1);
    case Qt::Key_End: return walk(int(m_items.size()) - 1, -1);
    default: return from;
    }
}

bool RovingFocus::eventFilter(QObject *watched, QEvent *event)
{
    const int index = int(m_items.indexOf(qobject_cast<QWidget *>(watched)));
    if (index < 0)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        setCurrentIndex(index);
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (!plain)
                break;
            // Taken even where it goes nowhere (the end of the row): a button would otherwise pass
            // the key on as a move to the next Tab stop, out of the group.
            if (const int next = target(index, key->key()); next != index) {
                setCurrentIndex(next);
                m_items[next]->setFocus(Qt::OtherFocusReason);
                Q_EMIT moved(next);
            }
            return true;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}
