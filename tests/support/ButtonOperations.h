#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <array>

// The ways a user changes a checkable control: the mouse, Space on the keyboard, or an assistive
// technology's action over the accessibility interface (which calls toggle(), and so emits
// `toggled` but never `clicked`).
enum class ButtonOperation {
    mouse,
    keyboard,
    accessibleToggle,
};

inline constexpr std::array kEveryButtonOperation{ButtonOperation::mouse, ButtonOperation::keyboard,
                                                  ButtonOperation::accessibleToggle};

inline const char *buttonOperationName(ButtonOperation how)
{
    switch (how) {
    case ButtonOperation::mouse: return "mouse";
    case ButtonOperation::keyboard: return "keyboard";
    case ButtonOperation::accessibleToggle: return "accessible toggle action";
    }
    return "?";
}

// Operates `button` the given way. A check box is clicked on its indicator, other buttons in their
// middle; the accessible action is the toggle action the control offers.
inline void operateButton(QAbstractButton *button, ButtonOperation how)
{
    ASSERT_TRUE(button);
    switch (how) {
    case ButtonOperation::mouse: {
        QPoint at = button->rect().center();
        if (auto *box = qobject_cast<QCheckBox *>(button)) {
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
        }
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
        break;
    }
    case ButtonOperation::keyboard: QTest::keyClick(button, Qt::Key_Space); break;
    case ButtonOperation::accessibleToggle: {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(accessible);
        QAccessibleActionInterface *actions = accessible->actionInterface();
        ASSERT_TRUE(actions);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
            << button->objectName().toStdString();
        actions->doAction(QAccessibleActionInterface::toggleAction());
        break;
    }
    }
}
