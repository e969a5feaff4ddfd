#include "app/shell/ui/CommandKeysAtPress.h"

#include "kit/ui/QtInternals.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

CommandKeysAtPress::CommandKeysAtPress(std::vector<QAction *> commands, QObject *parent)
    : QObject(parent)
    , m_commands(commands.begin(), commands.end())
{
}

CommandKeysAtPress *CommandKeysAtPress::watch(QWidget *window, std::vector<QAction *> commands)
{
    auto *keys = new CommandKeysAtPress(std::move(commands), window);
    // Its window system window comes with its first showing (and again if it is ever made anew).
    window->installEventFilter(keys);
    keys->watchWindowHandle();
    return keys;
}

void CommandKeysAtPress::watchWindowHandle()
{
    auto *window = qobject_cast<QWidget *>(parent());
    if (QWindow *handle = window ? window->windowHandle() : nullptr)
        handle->installEventFilter(this); // once, however often it is asked
}

QAction *CommandKeysAtPress::commandFor(QKeyCombination keys) const
{
    for (const QPointer<QAction> &command : m_commands)
        if (command && command->shortcuts().contains(QKeySequence(keys)))
            return command.data();
    return nullptr;
}

bool CommandKeysAtPress::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride && m_copyTo && watched == m_copyTo) {
        // The copy's question to the focused widget: taken as the widget's own key, so that no
        // shortcut runs and the press goes on to the widget as it did when it was made.
        event->accept();
        return true;
    }
    if (watched == parent()) {
        if (type == QEvent::Show || type == QEvent::WinIdChange)
            watchWindowHandle();
        return false;
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeyCombination keys(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    QAction *command = commandFor(keys);
    if (!command)
        return false;
    if (!QtInternals::isBridgeKeyCopy(key)) {
        // A press from the window system, asked of the window before it is delivered. Without a
        // bridge no copy comes and the memory stays; it can only ever decline a copy, and a copy
        // is a press that no shortcut took when it was made.
        if (type == QEvent::ShortcutOverride && !command->isEnabled()) {
            // The bridge answers within a tenth of a second; more presses than this are not waiting.
            if (m_declined.size() == kMostDeclined)
                m_declined.pop_front();
            m_declined.push_back(keys);
        }
        return false;
    }
    const auto declined = std::find(m_declined.begin(), m_declined.end(), keys);
    if (type != QEvent::KeyPress || declined == m_declined.end())
        return false;
    m_declined.erase(declined);
    // The copy comes to the window, which hands it to the focused widget; Qt asks that widget
    // alone whether it takes the key before it tries the shortcuts, so the answer is given there
    // while the copy is delivered.
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return false;
    m_copyTo = focus;
    focus->installEventFilter(this);
    watched->event(event);
    if (m_copyTo)
        m_copyTo->removeEventFilter(this);
    m_copyTo = nullptr;
    return true;
}
