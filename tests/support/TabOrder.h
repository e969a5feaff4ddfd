#pragma once

#include <QApplication>
#include <QList>
#include <QTest>
#include <QWidget>

// Presses Tab (at most `limit` times) until `target` has the focus; tells whether it got there.
inline bool tabTo(const QWidget *target, int limit = 80)
{
    for (int i = 0; i < limit && QApplication::focusWidget() != target; ++i) {
        QWidget *from = QApplication::focusWidget();
        if (!from)
            return false;
        QTest::keyClick(from, Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

// The widgets Tab goes through from `from` (which takes the focus first) until the focus comes back
// to it, in order and without it; empty when it does not come back within `limit` presses.
inline QList<QWidget *> tabRound(QWidget *from, int limit = 200)
{
    from->setFocus(Qt::TabFocusReason);
    QList<QWidget *> order;
    for (int i = 0; i < limit; ++i) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            return {};
        QTest::keyClick(focused, Qt::Key_Tab);
        if (QApplication::focusWidget() == from)
            return order;
        order << QApplication::focusWidget();
    }
    return {};
}
