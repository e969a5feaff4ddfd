#pragma once

// What the widgets under a window gave a screen reader to speak without showing it (announce(),
// kit/ui/Announcements.h), read from the hidden labels that carry it. Accessibility is off on
// the offscreen platform, so the update itself goes nowhere a test could catch: the label's text
// is what would have been spoken. take() empties the labels, so that the next action's text is
// its own and an action that announces nothing leaves nothing.

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class SentAnnouncements
{
public:
    explicit SentAnnouncements(QWidget *window)
        : m_window(window)
    {
        take();
    }

    // The texts given since the last take(), one a label that carries one.
    QStringList take()
    {
        QStringList texts;
        if (!m_window)
            return texts;
        for (QLabel *label : m_window->findChildren<QLabel *>(QStringLiteral("lumenrake.announcer"))) {
            if (!label->text().isEmpty())
                texts << label->text();
            label->clear();
        }
        return texts;
    }

private:
    QPointer<QWidget> m_window;
};
