/*
 * Paints and measures the small shared controls, moves Tab stops, and builds the style sheets of
 * buttons. The eliding widgets work out the text that fits in one place, and painting and tooltips
 * ask there, so both agree on what is shown. The Tab order functions walk the window's focus
 * chain, compare it with the wanted order and call setTabOrder only on a difference. Colours come
 * from AppTheme: those painted here are read at each paint, while those written into a style sheet
 * or palette stay until the function is called again.
 */
#include "Widgets.h"

#include "ButtonStyle.h"
#include "ControlColors.h"
#include "DesignSystem.h"
#include "SymbolIcons.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyleOptionMenuItem>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// The opacity multiplies the token's own alpha instead of replacing it: a token at 0.5 with
// opacity 0.5 comes out at 0.25.
QColor themeColor(ThemeColor token, double opacity)
{
    QColor color = AppTheme::color(token);
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Qt takes a single "&" in a button or menu text as the mark of a shortcut letter. "R&D" becomes
// "R&&D" here and is drawn as "R&D". Applying it twice would show a doubled sign.
QString plainMnemonicText(const QString &text)
{
    QString plain = text;
    return plain.replace(u'&', QStringLiteral("&&"));
}

void setTextColor(QWidget *widget, const QColor &color)
{
    // Looking at the Active group is enough after an earlier call, since the loop below gives
    // Active and Inactive the same colour. The Disabled group is left alone, so a disabled widget
    // keeps its own look.
    const QPalette &current = widget->palette();
    if (current.color(QPalette::Active, QPalette::WindowText) == color
        && current.color(QPalette::Active, QPalette::Text) == color
        && current.color(QPalette::Active, QPalette::ButtonText) == color)
        return; // redrawn every second with the same colour: nothing to do
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    widget->setPalette(palette);
}

void setSymbol(QLabel *label, const QString &symbolName, int size, const QColor &color)
{
    if (symbolName.isEmpty()) {
        label->clear();
        return;
    }
    // The pixmap is made for the label's present pixel ratio and colour; a change of either needs
    // another call.
    label->setPixmap(symbolPixmap(symbolName, size, color, label->devicePixelRatioF()));
}

void showStoredText(QLineEdit *field, const QString &text)
{
    // The field holds at most maxLength() characters, so the stored text is cut the same way
    // before comparing. With a limit of 5, "abcdef" is held as "abcde"; comparing it whole would
    // differ on each call and throw the cursor back to the start.
    if (field->text() == QStringView(text).left(field->maxLength()))
        return;
    field->setText(text);
    // setText() leaves the cursor at the end, which would scroll a long text to its last
    // characters.
    field->setCursorPosition(0);
}

// ---- ElidedLabel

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
    // A placeholder 100 pixels wide with no text margins asks for 100 + 4 + 1 = 105 pixels, to
    // which the style then adds its frame and padding.
    const int text = fontMetrics().horizontalAdvance(placeholder) + 2 * kLineEditHorizontalMargin + margins.left()
        + margins.right() + 1;
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, fontMetrics().height()), this).width();
}

// Widens the usual hint only where the placeholder needs more; the height stays that of a plain
// line edit.
QSize TextField::sizeHint() const
{
    QSize size = QLineEdit::sizeHint();
    size.setWidth(std::max(size.width(), widthForPlaceholder()));
    return size;
}

// The minimum is raised too, because a layout short of room may go below sizeHint() but not below
// this.
QSize TextField::minimumSizeHint() const
{
    QSize size = QLineEdit::minimumSizeHint();
    size.setWidth(std::max(size.width(), widthForPlaceholder()));
    return size;
}

// Asks the style for the edit field's rectangle, which already leaves out the arrow and the frame.
// A field 120 pixels wide with a 16-pixel icon leaves 120 - 2 - 20 = 98 for the text; a very
// narrow one gives 0, not a negative width.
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
    // Frame and arrow are drawn first and the label separately below, so only the option's text
    // has to change between the two.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    } else if (!isEditable()) {
        // An editable box is left out because its line edit, a child widget, shows the text
        // itself.
        option.currentText = shownText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // Ignored lets a layout make the label narrower than its text, which is what brings shrinking
    // and cutting into play; the height stays at one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// Returns the kept line while text and font are the same, and rebuilds it otherwise. The size
// hint, the font and the drawn text all start from it, so they work from one measurement.
const ElidedLabel::Line &ElidedLabel::line() const
{
    const QString full = text();
    if (m_line.valid && full.constData() == m_lineSource.constData() && full.size() == m_lineSource.size())
        return m_line;
    // The source is kept as it came, while the line breaks are replaced in m_line.text, a separate
    // string; otherwise the address comparison above would fail each time.
    m_lineSource = full;
    qsizetype length = std::min(full.size(), kLongestShownText);
    // If the character at index 4095 is the first half of a surrogate pair, the line keeps 4095
    // characters and drops the pair whole.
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
    // The kept width belongs to the old font. It is dropped before the base class handles the
    // event, so a size hint asked for during that handling already measures anew.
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
        // pixelSize() is -1 for a font set in points; QFontInfo then gives the size actually used.
        const qreal full = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
        const qreal needed = full * width / shownLine.width;
        // Rounded down, since rounding up could make the line too wide again, and kept at 1 or
        // more because setPixelSize() rejects zero.
        font.setPixelSize(qMax(1, int(std::floor(qMax(needed, full * m_minimumScaleFactor)))));
    }
    return font;
}

QFont ElidedLabel::smallestFont() const
{
    QFont font = this->font();
    const qreal full = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    // Rounds the same product as shownFont() does, so a line shrunk to its limit has exactly this
    // size.
    font.setPixelSize(qMax(1, int(std::floor(full * m_minimumScaleFactor))));
    return font;
}

QString ElidedLabel::shownText() const
{
    const Line &shownLine = line();
    // A text cut before the end always ends in an ellipsis, even where its first part fits.
    const QString shown = shownLine.cut ? shownLine.text + QChar(0x2026) : shownLine.text;
    // Measured in the shrunken font, so cutting begins only where shrinking was not enough.
    return QFontMetrics(shownFont()).elidedText(shown, Qt::ElideRight, contentsRect().width());
}

bool ElidedLabel::event(QEvent *event)
{
    // The whole text where the line shows less of it, unless the caller gave a tooltip of its own.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const QString shown = shownText();
        // Line breaks are shown as spaces, so a text of several lines differs from the shown one
        // and gets the tooltip even where it fits.
        if (shown != text()) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this);
            return true;
        }
    }
    return QLabel::event(event);
}

// Replaces QLabel's painting completely, which knows neither the shrinking nor the cut. The text
// is drawn in the Active colour even in an inactive window.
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
    // A hidden widget takes neither room nor spacing in the layout, so a capsule without a symbol
    // has equal padding on both sides.
    m_symbol->hide();
}

// Sets everything the capsule shows in one go. The symbol is drawn one pixel larger than the
// font's real pixel size, so 13-pixel text gets a 14-pixel symbol.
void CapsuleLabel::setContent(const QString &text, const QString &symbol, const QColor &textColor, const QColor &fill,
                              const QFont &font)
{
    m_text->setText(text);
    m_text->setFont(font);
    setTextColor(m_text, textColor);
    m_symbol->setVisible(!symbol.isEmpty());
    if (!symbol.isEmpty())
        setSymbol(m_symbol, symbol, QFontInfo(font).pixelSize() + 1, textColor);
    // The fill belongs to no child label, so changing it repaints nothing by itself; hence the
    // update() that follows.
    m_fill = fill;
    update();
}

void CapsuleLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    // Half the height makes each end a half circle: a capsule 20 pixels high gets a radius of 10.
    const qreal radius = r.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_fill);
    painter.drawRoundedRect(r, radius, radius);
}

// ---- Divider

namespace {

// A line one pixel thick that stretches along its orientation and takes the theme's border colour
// at each paint.
class Divider : public QWidget
{
public:
    Divider(Qt::Orientation orientation, QWidget *parent)
        : QWidget(parent)
        , m_orientation(orientation)
    {
        if (orientation == Qt::Horizontal) {
            setFixedHeight(1);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            setFixedWidth(1);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::border());
    }

private:
    Qt::Orientation m_orientation;
};

} // namespace

// Opens its own painter on the widget, so it must be called from the widget's paintEvent(), with
// no other painter active on it.
void paintOutlinedBox(QWidget *widget, const QColor &fill, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::border(), 1));
    painter.setBrush(fill);
    // A pen is centred on its path, so moving the path in by half a pixel puts the 1-pixel edge
    // exactly on the outermost row of pixels.
    painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

void paintFocusRing(QPainter &painter, const QRect &rect, qreal radius)
{
    // The caller's pen, brush and hints are put back at the end, so it can go on painting with the
    // same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppTheme::focusRing(), 2));
    painter.setBrush(Qt::NoBrush);
    // Half of the 2-pixel pen lies outside the path; moved in by one pixel, the ring stays whole
    // within the rectangle.
    painter.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

QString focusBorderRule(const QString &selectors, const QString &padding)
{
    // The leading space lets the rule be appended to another sheet. The focus colour is written in
    // as text, so a theme change calls for a new rule.
    return QStringLiteral(" %1 { border: 2px solid %2; padding: %3; outline: none; }")
        .arg(selectors, AppTheme::styleSheetColor(AppTheme::focusRing()), padding);
}

// Moves the given widgets, in their order, behind the window's other Tab stops: A, X, B with X as
// the last becomes A, B, X.
void keepLastInTabOrder(QWidget *window, const QList<QWidget *> &last)
{
    QList<QWidget *> order;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // A widget with a focus proxy passes the focus on and is no stop itself. The ancestor test
        // leaves out widgets that belong to another window.
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && window->isAncestorOf(w))
            order << w;
    }
    if (order.size() >= last.size() && order.mid(order.size() - last.size()) == last)
        return;
    for (QWidget *w : last)
        order.removeOne(w);
    order << last;
    // Chaining each neighbouring pair rebuilds the whole order, so the stops not named keep their
    // order among themselves.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Gathers the container's stops in their present order and moves them as a block behind the
// anchor. From anchor, A, c1, c2 it makes anchor, c1, c2, A. Nothing is moved if the stops right
// after the anchor are already these.
void placeTabStopsAfter(QWidget *anchor, QWidget *container)
{
    QWidget *window = container->window();
    QList<QWidget *> inside;
    QList<QWidget *> afterAnchor; // the stops that follow the anchor now, as many as are inside
    bool pastAnchor = false;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // The anchor is noted before the test for Tab stops, so it marks the place even if it
        // takes no Tab focus itself.
        if (w == anchor) {
            pastAnchor = true;
            continue;
        }
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !window->isAncestorOf(w))
            continue;
        if (container->isAncestorOf(w))
            inside << w;
        if (pastAnchor)
            afterAnchor << w;
    }
    if (inside.isEmpty() || afterAnchor.mid(0, inside.size()) == inside)
        return;
    QWidget *previous = anchor;
    for (QWidget *w : std::as_const(inside)) {
        QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

// Walks the focus chain backwards and passes over stops inside the widget. The chain is a ring, so
// from the window's first stop the search goes on to its last one; null means there is no other
// stop.
QWidget *tabStopBefore(QWidget *widget)
{
    QWidget *window = widget->window();
    for (QWidget *w = widget->previousInFocusChain(); w && w != widget; w = w->previousInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && w != window && window->isAncestorOf(w)
            && !widget->isAncestorOf(w))
            return w;
    }
    return nullptr;
}

// Gives the stops grouped by container, in the order of the list, and in focus order within each.
// With containers P and Q and the chain q1, p1, p2, the result is p1, p2, q1. The containers must
// share the first one's window, whose chain is the one walked.
QList<QWidget *> tabStopsWithin(const QList<QWidget *> &containers)
{
    if (containers.isEmpty())
        return {};
    QWidget *window = containers.front()->window();
    QList<QList<QWidget *>> inside(containers.size());
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        for (qsizetype i = 0; i < containers.size(); ++i) {
            if (containers[i]->isAncestorOf(w)) {
                inside[i] << w;
                // With nested containers a stop goes to the first in the list that holds it, so it
                // is listed once.
                break;
            }
        }
    }
    QList<QWidget *> stops;
    for (const QList<QWidget *> &part : std::as_const(inside))
        stops << part;
    return stops;
}

void placeTabStopsAfter(QWidget *anchor, const QList<QWidget *> &stops)
{
    if (!anchor || stops.isEmpty())
        return;
    // Already in place: each stop the next Tab stop after the one before it.
    bool inPlace = true;
    QWidget *previous = anchor;
    for (QWidget *stop : stops) {
        QWidget *next = previous->nextInFocusChain();
        // Widgets without Tab focus may lie between two stops without harm. Meeting the anchor
        // again means the ring has been walked through and the stop was not found.
        while (next && next != stop && next != anchor && !(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        if (next != stop) {
            inPlace = false;
            break;
        }
        previous = stop;
    }
    if (inPlace)
        return;
    // The check above may have moved this along the stops, so the chaining starts again from the
    // anchor.
    previous = anchor;
    for (QWidget *stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

// Builds the title on the left and the closing button on the right. The label and button belong to
// `parent`, but the layout has no owner until the caller adds it to one.
QHBoxLayout *sheetHeader(QDialog *dialog, QWidget *parent, const QString &title, const QString &closeName)
{
    auto *header = new QHBoxLayout;
    auto *label = new QLabel(title, parent);
    label->setFont(AppFonts::font(TextStyle::title2, QFont::DemiBold));
    header->addWidget(label);
    header->addStretch();
    auto *close = new QPushButton(QStringLiteral("閉じる"), parent);
    close->setObjectName(closeName);
    // Push buttons in a dialog are auto-default, so Enter in a text field could otherwise press
    // this one and close the dialog.
    close->setAutoDefault(false);
    close->setAccessibleName(close->text());
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    header->addWidget(close);
    return header;
}

QWidget *makeDivider(Qt::Orientation orientation, QWidget *parent)
{
    return new Divider(orientation, parent);
}

// ---- TodayMenu

void TodayMenu::setDestructive(QAction *action, bool destructive)
{
    // The mark is a dynamic property on the action itself, so no separate list of marked actions
    // is needed.
    action->setProperty("destructive", destructive);
}

bool TodayMenu::isDestructive(const QAction *action)
{
    // An action that was never marked gives an invalid variant, which reads as false.
    return action->property("destructive").toBool();
}

void TodayMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    QMenu::initStyleOption(option, action);
    // A disabled action is left as it is, so that red does not hide that it cannot be chosen.
    if (action && isDestructive(action) && action->isEnabled()) {
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
                option->palette.setColor(group, role, AppTheme::red());
        }
    }
}

// ---- Buttons

namespace {

// The keyboard focus on a bordered or prominent button: a 2-pixel edge in the focus colour, its
// extra pixel taken from the padding so that the label stays where it is.
QString focusRule(int vertical, int horizontal)
{
    // With a padding of 12, edge and padding make 1 + 12 = 13 pixels without focus and 2 + 11 = 13
    // with it. A vertical padding of 0 stays 0 instead of going negative.
    return focusBorderRule(QStringLiteral("QPushButton:focus, QToolButton:focus"),
                           QStringLiteral("%1px %2px").arg(std::max(vertical - 1, 0)).arg(horizontal - 1));
}

} // namespace

// Gives the sheet for one look in the present theme. Size decides only the padding here, the same
// for all but small; styleButton() sets font and height. Without a tint the theme's colours are
// used.
QString buttonStyleSheet(ButtonLook look, ControlSize size, const std::optional<QColor> &tint)
{
    const int horizontal = size == ControlSize::small ? 8 : 12;
    const int vertical = size == ControlSize::small ? 3 : 0;
    switch (look) {
    case ButtonLook::bordered: {
        const QColor text = tint ? *tint : AppTheme::primaryText();
        // One tint gives the whole look: full for the text, 16% for the fill, 30% for the edge and
        // 26% while pressed.
        const QColor fill = tint ? AppTheme::withAlpha(*tint, 0.16f) : AppTheme::panel();
        const QColor edge = tint ? AppTheme::withAlpha(*tint, 0.30f) : AppTheme::controlBorder();
        const QColor pressed = tint ? AppTheme::withAlpha(*tint, 0.26f) : AppTheme::controlPressed();
        // Each chained arg() fills the lowest number still open, so the calls must stay in the
        // order of the placeholders.
        return QStringLiteral("QPushButton, QToolButton { background: %1; color: %2; border: 1px solid %3;"
                              " border-radius: 5px; padding: %4px %5px; }"
                              " QPushButton:pressed, QToolButton:pressed { background: %6; }"
                              " QPushButton:disabled, QToolButton:disabled { color: %7; }")
                   .arg(AppTheme::styleSheetColor(fill), AppTheme::styleSheetColor(text),
                        AppTheme::styleSheetColor(edge))
                   .arg(vertical)
                   .arg(horizontal)
                   .arg(AppTheme::styleSheetColor(pressed), AppTheme::styleSheetColor(AppTheme::disabledText()))
            + focusRule(vertical, horizontal);
    }
    // The edge has the fill's colour and so cannot be seen, but it holds the pixel that
    // focusRule() counts on.
    case ButtonLook::prominent: {
        const QColor fill = tint ? *tint : AppTheme::blue();
        const QColor pressed = tint ? tint->darker(115) : AppTheme::accentPressed();
        return QStringLiteral("QPushButton, QToolButton { background: %1; color: %2; border: 1px solid %1;"
                              " border-radius: 5px; padding: %3px %4px; font-weight: 600; }"
                              " QPushButton:pressed, QToolButton:pressed { background: %5; }"
                              " QPushButton:disabled, QToolButton:disabled { background: %6;"
                              " border-color: transparent; }")
                   .arg(AppTheme::styleSheetColor(fill), AppTheme::styleSheetColor(AppTheme::onAccent()))
                   .arg(vertical)
                   .arg(horizontal)
                   .arg(AppTheme::styleSheetColor(pressed), AppTheme::styleSheetColor(AppTheme::disabledFill()))
            + focusRule(vertical, horizontal);
    }
    case ButtonLook::link:
        // The padding keeps the text clear of the focus ring drawn on the button's edge, 2 px wide:
        // with less, the ring ran into the first and last characters and the descenders.
        return QStringLiteral("QPushButton, QToolButton { background: transparent; color: %1; border: none;"
                              " padding: 2px 4px; text-align: left; }"
                              " QPushButton:disabled, QToolButton:disabled { color: %2; }")
            .arg(AppTheme::styleSheetColor(tint ? *tint : AppTheme::link()),
                 AppTheme::styleSheetColor(AppTheme::disabledText()));
    }
    return {};
}

void styleButton(QWidget *button, ButtonLook look, ControlSize size, bool iconOnly)
{
    const int fontSize = size == ControlSize::small ? 11 : 13;
    const int height = size == ControlSize::small ? 22 : size == ControlSize::large ? 30 : 26;
    button->setFont(AppFonts::systemFont(fontSize, QFont::Normal));
    // A link keeps the height of its text, so it can stand in a line with other text.
    if (look != ButtonLook::link)
        button->setMinimumHeight(height);
    // One style sheet, set once: each one set makes the button polish itself again.
    button->setStyleSheet(buttonStyleSheet(look, size)
                          + (iconOnly ? QStringLiteral(" QToolButton { padding: 0; }") : QString()));
}
