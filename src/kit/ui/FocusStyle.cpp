#include "FocusStyle.h"

#include "kit/ui/FocusRing.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOption>
#include <QTextEdit>

namespace {

// The corner of the ring on a control's own edge: Fusion rounds buttons and fields by about 2-3
// pixels.
constexpr qreal kControlRingRadius = 3;

// The option without the focus, so that Fusion draws the control as it looks unfocused and the
// ring alone marks the focus.
template<typename Option>
Option withoutFocus(const Option &option)
{
    Option copy(option);
    copy.state &= ~(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
    return copy;
}

bool hasFocus(const QStyleOption *option)
{
    return option && (option->state & QStyle::State_HasFocus);
}

} // namespace

FocusStyle::FocusStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    switch (element) {
    case PE_FrameFocusRect:
        // Asked for only while the control has the focus. A push button that a style sheet draws
        // (a link, a section's header) asks for it around its text: the ring goes on its edge, clear
        // of the text.
        if (qobject_cast<const QPushButton *>(widget)) {
            paintFocusRing(*painter, widget->rect(), kControlRingRadius);
            return;
        }
        if (option && option->rect.width() > 4 && option->rect.height() > 4)
            paintFocusRing(*painter, option->rect, kControlRingRadius);
        return;
    case PE_FrameLineEdit:
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option); frame && hasFocus(frame)) {
            const QStyleOptionFrame plain = withoutFocus(*frame);
            QProxyStyle::drawPrimitive(element, &plain, painter, widget);
            paintFocusRing(*painter, frame->rect, kControlRingRadius);
            return;
        }
        break;
    default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element == CE_PushButton) {
        if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
            button && hasFocus(button) && !(button->features & QStyleOptionButton::Flat)) {
            const QStyleOptionButton plain = withoutFocus(*button);
            QProxyStyle::drawControl(element, &plain, painter, widget);
            paintFocusRing(*painter, button->rect, kControlRingRadius);
            return;
        }
    }
    // A text box's frame: Fusion draws it the same with the focus as without.
    if (element == CE_ShapedFrame && hasFocus(option)
        && (qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QTextEdit *>(widget))) {
        if (const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            frame && frame->frameShape != QFrame::NoFrame) {
            QProxyStyle::drawControl(element, option, painter, widget);
            paintFocusRing(*painter, frame->rect, kControlRingRadius);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void FocusStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (hasFocus(option)) {
        // The control as Fusion draws it unfocused, then the ring on its edge.
        const auto ringed = [&]<typename Option>(const Option *typed) {
            if (!typed)
                return false;
            const Option plain = withoutFocus(*typed);
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
            paintFocusRing(*painter, typed->rect, kControlRingRadius);
            return true;
        };
        switch (control) {
        case CC_ComboBox:
            if (ringed(qstyleoption_cast<const QStyleOptionComboBox *>(option)))
                return;
            break;
        case CC_SpinBox:
            if (ringed(qstyleoption_cast<const QStyleOptionSpinBox *>(option)))
                return;
            break;
        case CC_ToolButton:
            if (ringed(qstyleoption_cast<const QStyleOptionToolButton *>(option)))
                return;
            break;
        default: break;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
