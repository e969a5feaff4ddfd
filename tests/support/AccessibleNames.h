#pragma once

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

// The widgets under `top` that a user operates and that `top` shows: buttons, text fields and
// editors, spin boxes, combo boxes and sliders; scroll bars and menus speak for themselves, and the
// text field inside a spin box or combo box is spoken as part of it.
inline QList<QWidget *> visibleInteractiveWidgets(QWidget *top)
{
    QList<QWidget *> out;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (qobject_cast<QScrollBar *>(w) || qobject_cast<QMenu *>(w) || !w->isVisibleTo(top))
            continue;
        if (qobject_cast<QAbstractSpinBox *>(w->parentWidget()) || qobject_cast<QComboBox *>(w->parentWidget()))
            continue;
        if (qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
            || qobject_cast<QAbstractSlider *>(w))
            out << w;
    }
    return out;
}

// Expects `w` to give screen readers a name; a failure names its class, object and parent.
inline void expectAccessibleName(QWidget *w)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(w);
    ASSERT_TRUE(accessible) << w->metaObject()->className();
    EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty())
        << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
        << (w->parentWidget() ? w->parentWidget()->objectName().toStdString() : std::string());
}
