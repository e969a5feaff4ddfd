/*
 * Builds the labels, buttons and header rows that sheets share, and paints a filled box that can
 * mark focus held inside it. The factory functions configure new objects once and keep no state of
 * their own. symbolLine gets its text from sheetLabel, so its wording is shown as plain text too.
 * FilledShape does keep state: its paint handler asks focusWithin afresh each time, and
 * application focus changes only trigger the repaint.
 */
#include "SheetParts.h"

#include "kit/ui/FocusRing.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

QLabel *sheetLabel(const QString &text, TextStyle style, const QColor &color, QWidget *parent, QFont::Weight weight)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFonts::font(style, weight));
    setTextColor(label, color);
    return label;
}

ElidedLabel *sheetTitle(const QString &text, TextStyle style, QFont::Weight weight, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFonts::font(style, weight));
    label->setText(text);
    // Ignoring the width hint lets a layout squeeze the title below its full text width, which
    // leaves the eliding something to do.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

// The returned line owns both labels, so the pointer handed out through `textLabel` is valid only
// as long as the line lives.
QWidget *symbolLine(const QString &symbol, const QString &text, TextStyle style, const QColor &color, QWidget *parent,
                    QFont::Weight weight, QLabel **textLabel)
{
    auto *line = new QWidget(parent);
    auto *row = flushRow(line, 5);
    auto *icon = new QLabel(line);
    setSymbol(icon, symbol, AppFonts::pixelSize(style) + 1, color);
    QLabel *label = sheetLabel(text, style, color, line, weight);
    // As tall as the text's first line and centred in it, so that the symbol stands on the line's
    // middle whether the text wraps or not. The line is measured as the label measures its text,
    // with the glyphs of a fallback font (taller than the family's own metrics say) included.
    icon->setFixedHeight(QFontMetrics(label->font()).boundingRect(QRect(), 0, QStringLiteral("目標")).height());
    icon->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Pinned to the top, the symbol stays beside the first line when a wrapped text makes the row
    // taller.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    if (textLabel)
        *textLabel = label;
    return line;
}

QPushButton *sheetButton(const QString &text, const QString &objectName, QWidget *parent, const QString &accessibleName)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and would then answer
    // Return.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setAccessibleName(accessibleName.isEmpty() ? text : accessibleName);
    return button;
}

FilledShape::FilledShape(const QColor &fill, qreal radius, bool outlined, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
    , m_outlined(outlined)
{
}

void FilledShape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, a 1-pixel pen covers whole pixels: at width 100 the outline
    // runs from 0.5 to 99.5, filling columns 0 and 99 without blur.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(m_outlined ? QPen(AppTheme::border(), 1) : Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(box, m_radius, m_radius);
    if (m_marksFocusWithin && focusWithin())
        paintFocusRing(painter, rect(), m_radius);
}

void FilledShape::setMarksFocusWithin(bool marks)
{
    if (m_marksFocusWithin == marks)
        return;
    m_marksFocusWithin = marks;
    if (marks) {
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
            // Both ends count: focus leaving must erase the ring, focus arriving must draw it.
            // Either pointer may be null, as when the application gains or loses the keyboard.
            if ((old && isAncestorOf(old)) || (now && isAncestorOf(now)))
                update();
        });
    }
    update();
}

bool FilledShape::focusWithin() const
{
    const QWidget *focused = QApplication::focusWidget();
    // A widget is not its own ancestor, so focus on the shape itself does not count.
    return focused && isAncestorOf(focused);
}

// The layout comes back without a parent, so the caller must add it to one; the label and button
// already belong to `parent`.
QHBoxLayout *sheetHeader(QDialog *dialog, QWidget *parent, const QString &title, const QString &closeName)
{
    auto *header = new QHBoxLayout;
    auto *label = new QLabel(title, parent);
    label->setFont(AppFonts::font(TextStyle::title2, QFont::DemiBold));
    header->addWidget(label);
    header->addStretch();
    auto *close = new QPushButton(QStringLiteral("閉じる"), parent);
    close->setObjectName(closeName);
    close->setAutoDefault(false);
    close->setAccessibleName(close->text());
    // `reject` is virtual, so a dialog's own override runs here as well.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    header->addWidget(close);
    return header;
}
