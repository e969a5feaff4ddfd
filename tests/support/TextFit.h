#pragma once

#include "app/kit/ui/Widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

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
        } else if (!text.endsWith(QChar(0x2026))) {
            const int needed = label->sizeHint().width();
            if (needed > label->width())
                problem = QStringLiteral("%1 px wide for %2 px").arg(label->width()).arg(needed);
        }
        if (!problem.isEmpty())
            cut << QStringLiteral("%1 \"%2\": %3").arg(label->objectName(), text.left(40), problem);
    }
    return cut;
}

// The visible empty line edits under `top` whose placeholder does not fit the line they lay it
// out in (QLineEdit then cuts it with "…"): the style's contents rectangle less the text margins
// and two pixels on each side.
inline QStringList fieldsCuttingTheirPlaceholder(const QWidget *top)
{
    QStringList cut;
    for (const QLineEdit *edit : top->findChildren<QLineEdit *>()) {
        const QString placeholder = edit->placeholderText();
        if (!edit->isVisible() || !edit->text().isEmpty() || placeholder.isEmpty())
            continue;
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->rect();
        option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                                            : 0;
        const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        const QMargins margins = edit->textMargins();
        const int line = contents.width() - margins.left() - margins.right() - 2 * 2;
        const int needed = edit->fontMetrics().horizontalAdvance(placeholder);
        if (needed > line)
            cut << QStringLiteral("%1 \"%2\": %3 px for %4 px")
                       .arg(edit->objectName(), placeholder)
                       .arg(line)
                       .arg(needed);
    }
    return cut;
}
