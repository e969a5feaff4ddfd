#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <vector>

class QAction;

// Holds the toolbar's command keys to the state their command had when the key went down.
//
// While a screen reader listens, Qt's accessibility bridge holds every key press that no shortcut
// took, asks the accessibility registry whether the screen reader wants it, and delivers a copy
// afterwards. Qt tries the shortcuts again for that copy, so a key pressed while its command was
// disabled could still run it once the command had become enabled in between (完了 at the
// 60-second mark). Each such press is remembered, and its copy is delivered as a plain key press,
// as the press itself was: the command runs only where its button showed it could.
class CommandKeysAtPress : public QObject
{
public:
    // Watches the keys of `commands`, shortcuts of `window`, as they reach `window` (a press made
    // in another window is no press of these commands); the watcher is a child of `window`.
    static CommandKeysAtPress *watch(QWidget *window, std::vector<QAction *> commands);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CommandKeysAtPress(std::vector<QAction *> commands, QObject *parent);

    static constexpr size_t kMostDeclined = 64;

    QAction *commandFor(QKeyCombination keys) const;
    void watchWindowHandle();

    std::vector<QPointer<QAction>> m_commands;
    // Presses made while their command was disabled, oldest first, each until its copy comes.
    std::deque<QKeyCombination> m_declined;
    // The focused widget while a declined press's copy is delivered to it.
    QPointer<QWidget> m_copyTo;
};
