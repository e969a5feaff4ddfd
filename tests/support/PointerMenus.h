#pragma once

// A menu opened by the pointer, for tests of where the keyboard is once it has gone.

#include "Waits.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

// A press of the pointer's `button` at the middle of `target` (a secondary one as the context menu
// it asks for), and Escape in the menu it opens as soon as it shows. The menu, which has the
// pointer, takes the press's release first, as the window system hands it over. False when no menu
// showed.
inline bool escapeMenuOpenedByPointer(QWidget *target, Qt::MouseButton button)
{
    const QPoint at = target->rect().center();
    bool opened = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll.stop();
        opened = true;
        QTest::mouseRelease(menu, button, {}, menu->mapFromGlobal(target->mapToGlobal(at)));
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    poll.start();
    if (button == Qt::RightButton) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    } else {
        QTest::mousePress(target, button, {}, at);
    }
    EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, kHangGuardMs));
    return opened;
}
