#include "app/shell/ui/CommandKeysAtPress.h"

#include "kit/ui/QtInternals.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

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
    qApp->installEventFilter(keys);
    return keys;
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
    if (event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const QKeyCombination keys(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    QAction *command = commandFor(keys);
    if (!command)
        return QObject::eventFilter(watched, event);
    if (!QtInternals::isBridgeKeyCopy(key)) {
        // A press from the window system, asked first of its window and then of the focused
        // widget: counted once. Without a bridge no copy comes and the memory stays; it can only
        // ever decline a copy, and a copy is a press that no shortcut took when it was made.
        if (watched->isWindowType() && !command->isEnabled()) {
            // The bridge answers within a tenth of a second; more presses than this are not waiting.
            if (m_declined.size() == kMostDeclined)
                m_declined.pop_front();
            m_declined.push_back(keys);
        }
        return QObject::eventFilter(watched, event);
    }
    const auto declined = std::find(m_declined.begin(), m_declined.end(), keys);
    if (declined == m_declined.end())
        return QObject::eventFilter(watched, event);
    m_declined.erase(declined);
    // Taken as the focused widget's own key: no shortcut runs, and the press goes on to the
    // widget as it did when it was made.
    event->accept();
    return true;
}
