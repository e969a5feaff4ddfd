#pragma once

#include "kit/ui/TextWidgets.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QWidget>

#include <algorithm>

// The visible labels under `top` that show less than their text: a word-wrapped label lower than
// its text needs at its width, or a one-line label narrower than its text (unless it ends with
// "…", elided on purpose). An ElidedLabel elides by design and paints the "…" itself.
inline QStringList labelsShowingLessThanTheirText(const QWidget *top)
{
    QStringList cut;
    for (const QLabel *label : top->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || qobject_cast<const ElidedLabel *>(label))
            continue;
        const QString text = label->text();
        QString problem;
        if (label->wordWrap()) {
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                problem = QStringLiteral("%1 px high for %2 px").arg(label->height()).arg(needed);
        } else {
            // The lines as drawn: a Japanese text's fallback font may need taller lines than the
            // label's own font reports.
            const QRect drawn = label->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), int(label->alignment()),
                                                                  text);
            const int neededHeight = drawn.height() + label->contentsMargins().top()
                + label->contentsMargins().bottom();
            const int needed = label->sizeHint().width();
            if (!text.endsWith(QChar(0x2026)) && needed > label->width())
                problem = QStringLiteral("%1 px wide for %2 px").arg(label->width()).arg(needed);
            // boundingRect() counts one pixel more than a label's own size hint does.
            else if (neededHeight > label->height() + 1)
                problem = QStringLiteral("%1 px high for %2 px").arg(label->height()).arg(neededHeight);
        }
        if (!problem.isEmpty())
            cut << QStringLiteral("%1 \"%2\": %3").arg(label->objectName(), text.left(40), problem);
    }
    return cut;
}

// The line a line edit lays its text (or placeholder) out in, in its own coordinates: the style's
// contents rectangle less the text margins and two pixels on each side.
inline QRect lineEditTextLine(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    return contents.adjusted(2, 0, -2, 0);
}

// The visible empty line edits under `top` whose placeholder does not fit the line they lay it
// out in (QLineEdit then cuts it with "…").
inline QStringList fieldsCuttingTheirPlaceholder(const QWidget *top)
{
    QStringList cut;
    for (const QLineEdit *edit : top->findChildren<QLineEdit *>()) {
        const QString placeholder = edit->placeholderText();
        if (!edit->isVisible() || !edit->text().isEmpty() || placeholder.isEmpty())
            continue;
        const int line = lineEditTextLine(edit).width();
        const int needed = edit->fontMetrics().horizontalAdvance(placeholder);
        if (needed > line)
            cut << QStringLiteral("%1 \"%2\": %3 px for %4 px")
                       .arg(edit->objectName(), placeholder)
                       .arg(line)
                       .arg(needed);
    }
    return cut;
}

// A readable name for a widget in a failure message: its object name, else its class, with the
// text it shows where it has one.
inline QString describeFitWidget(const QWidget *widget)
{
    QString name = widget->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(widget->metaObject()->className());
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    else if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        text = combo->currentText();
    if (!text.isEmpty())
        name += QStringLiteral(" \"%1\"").arg(text.left(40));
    return name;
}

// The visible controls under `top` (labels, buttons, pickers, fields) that lie partly outside one
// of their containers where no scroll bar can bring the rest into view: a container cuts what
// overhangs it, and a scroll area whose bar in that direction is off hides it for good. Below and
// right of a scroll area's viewport is fine where its bar can scroll there.
inline QStringList controlsCutByTheirContainers(const QWidget *top)
{
    QStringList cut;
    for (const QWidget *widget : top->findChildren<QWidget *>()) {
        const bool control = qobject_cast<const QLabel *>(widget) || qobject_cast<const QAbstractButton *>(widget)
            || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QLineEdit *>(widget);
        if (!control || !widget->isVisible() || widget->width() <= 0 || widget->height() <= 0)
            continue;
        bool horizontalScrolls = false;
        bool verticalScrolls = false;
        for (const QWidget *container = widget->parentWidget(); container; container = container->parentWidget()) {
            const QRect shown(widget->mapTo(container, QPoint()), widget->size());
            if (const auto *area = qobject_cast<const QAbstractScrollArea *>(container->parentWidget());
                area && area->viewport() == container) {
                horizontalScrolls = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                verticalScrolls = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
                // Scrolled away is not cut; only what no bar can reach is.
                const bool horizontalCut = !horizontalScrolls
                    && (shown.left() < container->rect().left() || shown.right() > container->rect().right());
                const bool verticalCut = !verticalScrolls
                    && (shown.top() < container->rect().top() || shown.bottom() > container->rect().bottom());
                if (horizontalCut || verticalCut) {
                    cut << QStringLiteral("%1: (%2, %3) %4×%5 outside the scroll area %6 (%7×%8, no %9 bar)")
                               .arg(describeFitWidget(widget))
                               .arg(shown.x())
                               .arg(shown.y())
                               .arg(shown.width())
                               .arg(shown.height())
                               .arg(describeFitWidget(area))
                               .arg(container->width())
                               .arg(container->height())
                               .arg(horizontalCut ? QStringLiteral("horizontal") : QStringLiteral("vertical"));
                    break;
                }
                continue;
            }
            if (horizontalScrolls || verticalScrolls)
                break; // what lies inside a scrolled widget is measured against the viewport above
            if (!container->rect().contains(shown)) {
                cut << QStringLiteral("%1: (%2, %3) %4×%5 outside %6 (%7×%8)")
                           .arg(describeFitWidget(widget))
                           .arg(shown.x())
                           .arg(shown.y())
                           .arg(shown.width())
                           .arg(shown.height())
                           .arg(describeFitWidget(container))
                           .arg(container->width())
                           .arg(container->height());
                break;
            }
            if (container == top)
                break;
        }
    }
    return cut;
}

// The visible widgets under `top` that are smaller than the least their own layout needs: the
// layout then squeezes its rows into each other or pushes the last ones out of the widget.
inline QStringList widgetsSmallerThanTheirLayout(const QWidget *top)
{
    QStringList squeezed;
    for (const QWidget *widget : top->findChildren<QWidget *>()) {
        const QLayout *layout = widget->layout();
        if (!layout || !widget->isVisible() || qobject_cast<const QAbstractScrollArea *>(widget))
            continue;
        // A stack of pages asks its hidden pages too, and for their preferred heights at that: the
        // page on show is measured on its own instead.
        if (qobject_cast<const QStackedWidget *>(widget) || !widget->findChildren<QStackedWidget *>().isEmpty())
            continue;
        QSize least = layout->totalMinimumSize();
        // A layout whose height follows its width (a grid of chips that wraps) needs the height for
        // the width it has; its minimum size is the height at its narrowest, more rows than shown.
        if (layout->hasHeightForWidth())
            least.setHeight(layout->totalMinimumHeightForWidth(widget->width()));
        if (widget->width() < least.width() || widget->height() < least.height())
            squeezed << QStringLiteral("%1: %2×%3 for %4×%5")
                            .arg(describeFitWidget(widget))
                            .arg(widget->width())
                            .arg(widget->height())
                            .arg(least.width())
                            .arg(least.height());
    }
    return squeezed;
}

// Pairs of visible widgets that follow each other in a vertical list (a vertical box layout) and
// overlap.
inline QStringList overlappingRows(const QWidget *top)
{
    QStringList overlaps;
    for (const QBoxLayout *list : top->findChildren<QBoxLayout *>()) {
        if (list->direction() != QBoxLayout::TopToBottom || !list->parentWidget() || !list->parentWidget()->isVisible())
            continue;
        const QWidget *previous = nullptr;
        for (int i = 0; i < list->count(); ++i) {
            const QWidget *row = list->itemAt(i)->widget();
            if (!row || !row->isVisible())
                continue;
            if (previous && previous->geometry().intersects(row->geometry()))
                overlaps << QStringLiteral("%1 and %2 overlap by %3 px")
                                .arg(describeFitWidget(previous), describeFitWidget(row))
                                .arg(previous->geometry().bottom() - row->geometry().top() + 1);
            previous = row;
        }
    }
    return overlaps;
}

// The visible pickers and buttons under `top` too narrow for the text they show: a picker's
// choice wider than its field, a button narrower than its text and frame.
inline QStringList controlsCuttingTheirText(const QWidget *top)
{
    QStringList cut;
    for (const QComboBox *combo : top->findChildren<QComboBox *>()) {
        if (!combo->isVisible())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = combo->rect();
        option.editable = combo->isEditable();
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                                           combo);
        // A picker of names cuts a long choice at its end with "…" by design: what it draws has to
        // fit, and be the choice or its beginning.
        if (const auto *elided = qobject_cast<const ElidedComboBox *>(combo)) {
            const QString shown = elided->shownText();
            const QString whole = combo->currentText();
            const bool shortened = shown != whole;
            if (combo->fontMetrics().horizontalAdvance(shown) > elided->textRoom()
                || (shortened && !(shown.endsWith(QChar(0x2026)) && whole.startsWith(shown.chopped(1)))))
                cut << QStringLiteral("%1: shows \"%2\" of \"%3\" in %4 px")
                           .arg(describeFitWidget(combo), shown, whole.left(40))
                           .arg(elided->textRoom());
            continue;
        }
        // Whichever choice the user picks has to show whole.
        for (int i = 0; i < combo->count(); ++i) {
            const int needed = combo->fontMetrics().horizontalAdvance(combo->itemText(i));
            if (needed > field.width())
                cut << QStringLiteral("%1: \"%2\" needs %3 px of %4 px")
                           .arg(describeFitWidget(combo), combo->itemText(i))
                           .arg(needed)
                           .arg(field.width());
        }
    }
    for (const QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->text().isEmpty() || button->text().endsWith(QChar(0x2026)))
            continue;
        const int needed = button->minimumSizeHint().width();
        if (needed > button->width())
            cut << QStringLiteral("%1: %2 px for %3 px")
                       .arg(describeFitWidget(button))
                       .arg(button->width())
                       .arg(needed);
    }
    return cut;
}

// The visible labels inside focusable buttons (a section header, a row drawn as one button) that
// reach into the 2-pixel band along the button's edge where the focus ring is drawn: the ring then
// cuts through their text.
inline QStringList labelsUnderTheFocusRing(const QWidget *top)
{
    constexpr int kRing = 2;
    QStringList covered;
    for (const QAbstractButton *button : top->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || !(button->focusPolicy() & Qt::TabFocus))
            continue;
        const QRect inside = button->rect().adjusted(kRing, kRing, -kRing, -kRing);
        for (const QLabel *label : button->findChildren<QLabel *>()) {
            if (!label->isVisible() || (label->text().isEmpty() && label->pixmap().isNull()))
                continue;
            const QRect shown(label->mapTo(button, QPoint()), label->size());
            if (!inside.contains(shown))
                covered << QStringLiteral("%1 in %2: (%3, %4) %5×%6 under the ring of a %7×%8 button")
                               .arg(describeFitWidget(label), describeFitWidget(button))
                               .arg(shown.x())
                               .arg(shown.y())
                               .arg(shown.width())
                               .arg(shown.height())
                               .arg(button->width())
                               .arg(button->height());
        }
    }
    return covered;
}

// Everything above for one screen, each finding on a line of its own.
// The visible widgets of a scroll area's content that lie, wholly or in part, left or right of the
// part in view, and the horizontal scroll bar if it shows: in a list whose rows hold their controls
// at the right end, whatever lies sideways out of view is a control the user cannot see.
inline QStringList widgetsSidewaysOutOfView(const QAbstractScrollArea *area)
{
    QStringList hidden;
    if (area->horizontalScrollBar()->isVisible())
        hidden << QStringLiteral("%1 shows a horizontal scroll bar").arg(describeFitWidget(area));
    const auto *scroll = qobject_cast<const QScrollArea *>(area);
    if (!scroll || !scroll->widget())
        return hidden;
    const QWidget *viewport = area->viewport();
    for (const QWidget *widget : scroll->widget()->findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->width() <= 0)
            continue;
        const int left = widget->mapTo(viewport, QPoint()).x();
        if (left < 0 || left + widget->width() > viewport->width())
            hidden << QStringLiteral("%1: x %2 to %3 outside the view's 0 to %4")
                          .arg(describeFitWidget(widget))
                          .arg(left)
                          .arg(left + widget->width())
                          .arg(viewport->width());
    }
    return hidden;
}

inline QStringList everythingNotFitting(const QWidget *top)
{
    return labelsShowingLessThanTheirText(top) + fieldsCuttingTheirPlaceholder(top) + controlsCuttingTheirText(top)
        + controlsCutByTheirContainers(top) + widgetsSmallerThanTheirLayout(top) + overlappingRows(top)
        + labelsUnderTheFocusRing(top);
}
