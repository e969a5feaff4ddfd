#include "TextWidgets.h"

#include "TextAndColor.h"

#include <QEvent>
#include <QFocusEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// ---- Text field

TextField::TextField(QWidget *parent)
    : QLineEdit(parent)
{
}

int TextField::widthForPlaceholder() const
{
    const QString placeholder = placeholderText();
    if (placeholder.isEmpty())
        return 0;
    // What QLineEdit lays its text out in: the style's frame and padding around the text margins
    // and a margin of two pixels on each side, plus the cursor's pixel.
    constexpr int kLineEditHorizontalMargin = 2;
    const QMargins margins = textMargins();
    const int text = fontMetrics().horizontalAdvance(placeholder) + 2 * kLineEditHorizontalMargin + margins.left()
        + margins.right() + 1;
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, fontMetrics().height()), this).width();
}

QSize TextField::sizeHint() const
{
    QSize size = QLineEdit::sizeHint();
    size.setWidth(std::max(size.width(), widthForPlaceholder()));
    return size;
}

QSize TextField::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    size.setWidth(std::max(size.width(), widthForPlaceholder()));
    return size;
}

// ---- Name field

namespace {
// QLineEdit's own margins around the line of text, inside its contents and text margins.
constexpr int kLineEditHorizontalMargin = 2;
constexpr int kLineEditVerticalMargin = 1;
} // namespace

NameField::NameField(QWidget *parent)
    : QLineEdit(parent)
{
}

bool NameField::isBeingEdited() const
{
    return hasFocus() || window()->focusWidget() == this;
}

QRect NameField::lineRect() const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    return contents.adjusted(kLineEditHorizontalMargin, 0, -kLineEditHorizontalMargin, 0);
}

QString NameField::shownText() const
{
    const QString name = text();
    const bool leftAligned = !(QStyle::visualAlignment(layoutDirection(), alignment())
                               & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify));
    if (name.isEmpty() || isBeingEdited() || !leftAligned || echoMode() != QLineEdit::Normal)
        return name;
    // A line never shows more than this of a name, however long it is.
    qsizetype length = std::min(name.size(), ElidedLabel::kLongestShownText);
    if (length < name.size() && name.at(length - 1).isHighSurrogate())
        --length;
    const QString line = name.left(length);
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, lineRect().width()));
    return length < name.size() && shown == line ? line + QChar(0x2026) : shown;
}

void NameField::paintEvent(QPaintEvent *event)
{
    const QString shown = m_paintAsEdited ? text() : shownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // As QLineEdit paints itself, with the cut name in place of the whole one: the same panel,
    // the same line, the same baseline.
    QPainter painter(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, this);
    const QRect contents =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    painter.setClipRect(contents);
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = std::max(metrics.boundingRect(shown).height(), metrics.height());
    int top = contents.y() + (contents.height() - lineHeight + 1) / 2;
    if (alignment() & Qt::AlignTop)
        top = contents.y() + kLineEditVerticalMargin;
    else if (alignment() & Qt::AlignBottom)
        top = contents.y() + contents.height() - lineHeight - kLineEditVerticalMargin;
    painter.setPen(palette().text().color());
    painter.drawText(QPoint(contents.x() + kLineEditHorizontalMargin, top + metrics.ascent()), shown);
}

void NameField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    home(false);
    // QLineEdit works out how far its text is scrolled only as it paints itself, and a click, a
    // drop or the caret's place reads it from there; the field now draws its own picture, so
    // QLineEdit's is painted once, unseen, to scroll the text back to its start as shown.
    m_paintAsEdited = true;
    QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
    render(&scratch, QPoint(), QRegion(0, 0, 1, 1), RenderFlags());
    m_paintAsEdited = false;
    update();
}

int ElidedComboBox::textRoom() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The style draws the label one pixel in from each side of the field, after the icon if any.
    int room = field.width() - 2;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    return std::max(0, room);
}

QString ElidedComboBox::shownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textRoom());
}

void ElidedComboBox::paintEvent(QPaintEvent *)
{
    // As QComboBox paints itself, with the choice cut to the field.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    } else if (!isEditable()) {
        option.currentText = shownText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

const ElidedLabel::Line &ElidedLabel::line() const
{
    const QString full = text();
    if (m_line.valid && full.constData() == m_lineSource.constData() && full.size() == m_lineSource.size())
        return m_line;
    m_lineSource = full;
    qsizetype length = std::min(full.size(), kLongestShownText);
    if (length < full.size() && full.at(length - 1).isHighSurrogate())
        --length; // never half a character
    m_line.cut = length < full.size();
    m_line.text = full.left(length);
    m_line.text.replace(u'\n', u' ');
    m_line.width = QFontMetricsF(font()).horizontalAdvance(m_line.text);
    m_line.valid = true;
    return m_line;
}

void ElidedLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        m_line.valid = false;
    QLabel::changeEvent(event);
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {int(std::ceil(line().width)) + margins.left() + margins.right() + 1,
            metrics.height() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

QFont ElidedLabel::shownFont() const
{
    QFont font = this->font();
    const qreal width = contentsRect().width();
    const Line &shownLine = line();
    if (shownLine.width > width && m_minimumScaleFactor < 1.0) {
        const qreal full = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        const qreal needed = full * width / shownLine.width;
        font.setPixelSize(qMax(1, int(std::floor(qMax(needed, full * m_minimumScaleFactor)))));
    }
    return font;
}

QFont ElidedLabel::smallestFont() const
{
    QFont font = this->font();
    const qreal full = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    font.setPixelSize(qMax(1, int(std::floor(full * m_minimumScaleFactor))));
    return font;
}

QString ElidedLabel::shownText() const
{
    const Line &shownLine = line();
    // A text cut before the end always ends in an ellipsis, even where its first part fits.
    const QString shown = shownLine.cut ? shownLine.text + QChar(0x2026) : shownLine.text;
    return QFontMetrics(shownFont()).elidedText(shown, Qt::ElideRight, contentsRect().width());
}

bool ElidedLabel::event(QEvent *event)
{
    // The whole text where the line shows less of it, unless the caller gave a tooltip of its own.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString shown = shownText();
        if (shown != text()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
            return true;
        }
    }
    return QLabel::event(event);
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(shownFont());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

// ---- CapsuleLabel

CapsuleLabel::CapsuleLabel(int horizontalPadding, int verticalPadding, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_text(new QLabel(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_text->setTextFormat(Qt::PlainText);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->setSpacing(4);
    layout->addWidget(m_symbol, 0, Qt::AlignVCenter);
    layout->addWidget(m_text, 0, Qt::AlignVCenter);
    m_symbol->hide();
}

void CapsuleLabel::setContent(const QString &text, const QString &symbol, const QColor &textColor, const QColor &fill,
                              const QFont &font)
{
    m_text->setText(text);
    m_text->setFont(font);
    setTextColor(m_text, textColor);
    m_symbol->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        setSymbol(m_symbol, symbol, QFontInfo(font).pixelSize() + 1, textColor);
    m_fill = fill;
    update();
}

void CapsuleLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const qreal radius = r.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(r, radius, radius);
}
