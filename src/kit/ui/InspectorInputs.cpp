/*
 * Builds titled rows, number and text inputs, and text displays that size themselves to their
 * wrapped text. Values come in through setters and the user's changes go out as signals. The two
 * are kept apart, either by listening to QLineEdit::textEdited, which program changes do not
 * trigger, or by a flag raised while a setter replaces the text. Most setters leave equal text
 * alone, so a refresh does not disturb the cursor. The widgets that grow with their text measure
 * it at a given width and call updateGeometry when the result may have changed, which makes the
 * surrounding layout ask again.
 */
#include "InspectorInputs.h"

#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include "ControlColors.h"
#include "DesignSystem.h"
#include "model/TextHelpers.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace InspectorStyle {

QLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so a title with characters such as "<" is shown as it stands and not read as
    // markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFonts::font(TextStyle::caption, QFont::DemiBold));
    setTextColor(label, AppTheme::secondaryText());
    return label;
}

QWidget *divider(QWidget *parent)
{
    QWidget *line = makeDivider(Qt::Horizontal, parent);
    line->setObjectName(QStringLiteral("inspector.divider"));
    return line;
}

QString textFieldStyleSheet()
{
    // With the focus the border grows by 1 pixel and the padding shrinks by 1: 1 + 2 = 2 + 1 above
    // and below, 1 + 5 = 2 + 4 at the sides. The text therefore stays put; change one of these
    // numbers and its partner must follow.
    return QStringLiteral("QLineEdit, QTextEdit { border: 1px solid %1; border-radius: 5px; padding: 2px 5px;"
                          " background: %2; selection-background-color: %3; }"
                          " QLineEdit:focus, QTextEdit:focus { border: 2px solid %4; padding: 1px 4px; }"
                          " QLineEdit:disabled, QTextEdit:disabled { color: %5; background: %6; }")
        .arg(AppTheme::styleSheetColor(AppTheme::withAlpha(Qt::black, 0.16f)),
             AppTheme::styleSheetColor(AppTheme::panel()), AppTheme::styleSheetColor(AppTheme::textSelection()),
             AppTheme::styleSheetColor(AppTheme::focusRing()),
             AppTheme::styleSheetColor(AppTheme::withAlpha(Qt::black, 0.3f)),
             AppTheme::styleSheetColor(AppTheme::disabledFieldFill()));
}

} // namespace InspectorStyle

// ---- InspectorValueRow

InspectorValueRow::InspectorValueRow(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_content(content)
{
    auto *layout = flushRow(this);
    layout->setSpacing(kSpacing);
    m_title->setObjectName(QStringLiteral("inspectorRow.title"));
    m_title->setTextFormat(Qt::PlainText);
    // One width for the titles makes the contents of rows stacked in a column start at the same x.
    m_title->setFixedWidth(kTitleWidth);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_title->setFont(AppFonts::font(TextStyle::caption, QFont::DemiBold));
    setTextColor(m_title, AppTheme::secondaryText());
    m_title->setText(title);
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
    // The row owns `content` from here on, whatever parent it came with; callers may pass a widget
    // without one.
    content->setParent(this);
    // Content that may grow fills the remaining width, up to its own maximum; content of a fixed
    // size sits at the leading edge.
    const bool grows = content->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag;
    // The wrapper takes all the remaining width while the content in it stops at its own maximum.
    // The stretch after it, with factor 0, takes only what the content cannot use, which holds the
    // content at the leading edge.
    if (grows && content->maximumWidth() < QWIDGETSIZE_MAX) {
        auto *bounded = new QWidget(this);
        auto *boundedLayout = flushRow(bounded, 0);
        content->setParent(bounded);
        boundedLayout->addWidget(content, 1);
        boundedLayout->addStretch(0);
        layout->addWidget(bounded, 1, Qt::AlignVCenter);
    } else {
        layout->addWidget(content, 1, grows ? Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void InspectorValueRow::setTitle(const QString &title)
{
    m_title->setText(title);
}

// ---- InspectorTextField

InspectorTextField::InspectorTextField(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_edit(new NameField)
{
    m_edit->setObjectName(QStringLiteral("inspectorTextField.edit"));
    m_edit->setStyleSheet(InspectorStyle::textFieldStyleSheet());
    m_edit->setAccessibleName(title);
    auto *layout = flushColumn(this);
    layout->addWidget(new InspectorValueRow(title, m_edit, this));
    // QLineEdit sends textEdited for the user's edits only, so setText does not come back to the
    // owner as an edit.
    connect(m_edit, &QLineEdit::textEdited, this, &InspectorTextField::textEdited);
}

QString InspectorTextField::text() const
{
    return m_edit->text();
}

void InspectorTextField::setText(const QString &text)
{
    // From its beginning; a text the field already shows is not set again, or every refresh would
    // move the cursor.
    showStoredText(m_edit, text);
}

// ---- DirectMinuteField

DirectMinuteField::DirectMinuteField(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit)
{
    auto *box = new QWidget;
    auto *boxLayout = flushRow(box, 6);
    m_edit->setObjectName(QStringLiteral("directMinuteField.edit"));
    m_edit->setFixedWidth(kFieldWidth);
    m_edit->setPlaceholderText(QStringLiteral("分"));
    m_edit->setAccessibleName(title);
    m_edit->setStyleSheet(InspectorStyle::textFieldStyleSheet());
    // Lets eventFilter see the field lose the focus, which ends an edit just as Return does.
    m_edit->installEventFilter(this);
    auto *unit = new QLabel(QStringLiteral("分"), box);
    unit->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(unit, AppTheme::secondaryText());
    boxLayout->addWidget(m_edit, 0, Qt::AlignVCenter);
    boxLayout->addWidget(unit, 0, Qt::AlignVCenter);
    boxLayout->addStretch(1);

    auto *layout = flushColumn(this);
    layout->addWidget(new InspectorValueRow(title, box, this));

    // Set by typing alone: showValue writes through setText, which does not send textEdited.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { m_editing = true; });
    connect(m_edit, &QLineEdit::returnPressed, this, [this] {
        // The order matters: the value is stored and valueEdited sent before committed, so a slot
        // on committed finds the new value in place. Return in an untouched field sends committed
        // alone.
        endEditing();
        Q_EMIT committed();
    });
    showValue();
}

// Null for empty text, for text the locale does not read as a whole number ("1.5" in an English
// one) and for a number beyond 64 bits. Zero and negative numbers pass, as no range is checked
// here.
std::optional<qint64> DirectMinuteField::parse(const QString &text, const QLocale &locale)
{
    const QString trimmed = trimmedText(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = locale.toLongLong(trimmed, &ok);
    if (!ok)
        return std::nullopt;
    return qint64(value);
}

QString DirectMinuteField::format(qint64 value, const QLocale &locale)
{
    return locale.toString(qlonglong(value));
}

// While the user is typing, the new value is stored but not shown, so a refresh cannot overwrite
// half-typed text. With 30 stored and "x" typed, setValue(45) leaves "x" in the field; when the
// edit ends, "x" does not parse and 45 appears. Had the user typed 50, that would replace the 45.
void DirectMinuteField::setValue(qint64 value)
{
    m_value = value;
    if (!m_editing)
        showValue();
}

// Drops the typed text without a signal and shows the stored value. With the flag cleared, the
// focus loss that may follow finds no edit to end.
void DirectMinuteField::discardEditing()
{
    m_editing = false;
    showValue();
}

void DirectMinuteField::showValue()
{
    const QString text = format(m_value);
    // Setting the text again would move the cursor to the end and clear the undo history.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void DirectMinuteField::endEditing()
{
    if (!m_editing)
        return;
    // Cleared before the signal, so that a slot which moves the focus, and so calls this method
    // again through eventFilter, does not send the value twice. It also lets a setValue made from
    // the slot show at once.
    m_editing = false;
    if (const auto parsed = parse(m_edit->text())) {
        m_value = *parsed;
        Q_EMIT valueEdited(m_value);
    }
    // Runs in both cases: a parsed number is rewritten in its formatted form, and text that does
    // not parse gives way to the stored value.
    showValue();
}

bool DirectMinuteField::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only watched and then goes on to the line edit, which still has to handle its
    // own focus loss.
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        endEditing();
    return QWidget::eventFilter(watched, event);
}

// ---- MinuteInput

MinuteInput::MinuteInput(const QString &title, int width, QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
{
    auto *layout = flushRow(this, 6);
    auto *titleLabel = new QLabel(this);
    titleLabel->setObjectName(QStringLiteral("minuteInput.title"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(title);
    setTextColor(titleLabel, AppTheme::secondaryText());
    m_edit->setObjectName(QStringLiteral("minuteInput.edit"));
    m_edit->setFixedWidth(width);
    m_edit->setAccessibleName(title);
    m_edit->setStyleSheet(InspectorStyle::textFieldStyleSheet());
    auto *unit = new QLabel(QStringLiteral("分"), this);
    setTextColor(unit, AppTheme::secondaryText());
    layout->addWidget(titleLabel, 0, Qt::AlignVCenter);
    layout->addWidget(m_edit, 0, Qt::AlignVCenter);
    layout->addWidget(unit, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    // Hands on the raw text at every edit; unlike DirectMinuteField, this widget neither parses it
    // nor keeps a number.
    connect(m_edit, &QLineEdit::textEdited, this, &MinuteInput::textEdited);
}

QString MinuteInput::text() const
{
    return m_edit->text();
}

void MinuteInput::setText(const QString &text)
{
    // An owner that writes the text back on textEdited would otherwise send the cursor to the end
    // at each keystroke.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

// ---- InspectorTextLabel

namespace {

// Lays out plain text at a width, breaking at word boundaries or, where a word is too long,
// anywhere. Line breaks in the text start new lines.
struct TextLines
{
    // Must live as long as its lines are used: a QTextLine only refers to its layout.
    std::unique_ptr<QTextLayout> layout;
    // Lines that were placed; the extra one that reveals a truncation is not among them.
    int count = 0;
    bool truncated = false;
    qreal height = 0;
};

// A `maximumLines` of 0 means no limit. For text that wraps to five lines with a limit of 3, three
// lines are placed, the fourth is created and sets `truncated`, and `height` covers three. Text of
// exactly three lines gets no valid fourth line, so it is not truncated.
TextLines layoutLines(const QString &text, const QFont &font, qreal width, int maximumLines)
{
    QString prepared = text;
    // The pairs go first, or a carriage return would be left before each separator. QTextLayout
    // breaks lines at the separator character, not at "\n".
    prepared.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    prepared.replace(u'\n', QChar::LineSeparator);
    TextLines result;
    result.layout = std::make_unique<QTextLayout>(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    result.layout->setTextOption(option);
    result.layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = result.layout->createLine();
        if (!line.isValid())
            break;
        if (maximumLines > 0 && result.count == maximumLines) {
            result.truncated = true;
            line.setNumColumns(0);
            break;
        }
        // A widget not yet laid out may have no width; at least 1 keeps the line width positive.
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++result.count;
    }
    result.layout->endLayout();
    result.height = y;
    return result;
}

} // namespace

InspectorTextLabel::InspectorTextLabel(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag a layout does not ask heightForWidth and would give wrapped text the
    // height of the size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

void InspectorTextLabel::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void InspectorTextLabel::setMaximumLines(int lines)
{
    // A negative count becomes 0, which layoutLines takes as no limit.
    m_maximumLines = std::max(0, lines);
    updateGeometry();
    update();
}

void InspectorTextLabel::setClickable(bool clickable)
{
    m_clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

int InspectorTextLabel::heightForWidth(int width) const
{
    const QFontMetrics metrics(font());
    if (m_text.isEmpty())
        return metrics.height();
    const TextLines lines = layoutLines(m_text, font(), width, m_maximumLines);
    return std::max(metrics.height(), int(std::ceil(lines.height)));
}

QSize InspectorTextLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    int natural = 0;
    for (const QString &line : m_text.split(u'\n'))
        natural = std::max(natural, metrics.horizontalAdvance(line));
    // The extra pixel leaves room for rounding, so a line that just fits does not wrap. The cap
    // bounds the wish of a long paragraph: an advance of 300 asks for 301, one of 5200 asks for
    // 4000 and the height of the text wrapped at that width.
    natural = std::min(natural + 1, 4000);
    return QSize(natural, heightForWidth(natural));
}

QSize InspectorTextLabel::minimumSizeHint() const
{
    const QFontMetrics metrics(font());
    // Lets a layout squeeze the label to about four characters and a single line; shorter text
    // asks for no more than its own width.
    return QSize(std::min(sizeHint().width(), metrics.averageCharWidth() * 4), metrics.height());
}

void InspectorTextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   m_clickable ? QPalette::Link : foregroundRole()));
    const TextLines lines = layoutLines(m_text, font(), width(), m_maximumLines);
    for (int i = 0; i < lines.count; ++i) {
        const QTextLine line = lines.layout->lineAt(i);
        if (lines.truncated && i == lines.count - 1) {
            // The last line that fits takes the rest of the text, elided.
            QString rest = lines.layout->text().mid(line.textStart());
            // The rest may run over several line breaks; as spaces they keep it on the one line
            // that is left.
            rest.replace(QChar::LineSeparator, u' ');
            const QString elided = QFontMetrics(font()).elidedText(rest, Qt::ElideRight, width());
            // drawText places the baseline, while QTextLine::y is the top of the line: a top of 32
            // with an ascent of 12 draws at 44.
            painter.drawText(QPointF(0, line.y() + line.ascent()), elided);
        } else {
            line.draw(&painter, QPointF(0, 0));
        }
    }
    if (m_clickable && hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        // A 1-pixel outline reaches one pixel beyond the rectangle's width and height, so a 100 by
        // 20 label is outlined with 99 by 19 to stay inside.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void InspectorTextLabel::mousePressEvent(QMouseEvent *event)
{
    if (m_clickable && event->button() == Qt::LeftButton) {
        // Remembered so that only a release whose press began here counts as a click.
        m_pressed = true;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void InspectorTextLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_clickable && m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        // Dragging off the label before letting go cancels the click, as with a button.
        if (rect().contains(event->position().toPoint()))
            Q_EMIT clicked();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void InspectorTextLabel::keyPressEvent(QKeyEvent *event)
{
    if (m_clickable
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        // Accepted, so that the key does not go on to a parent, such as a dialog that would press
        // its default button.
        event->accept();
        Q_EMIT clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void InspectorTextLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
    QWidget::changeEvent(event);
}

// ---- InspectorAutoHeightText

InspectorAutoHeightText::InspectorAutoHeightText(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    // The space around the text then comes from the frame and the style sheet alone.
    document()->setDocumentMargin(0);
    // Fixed vertically: the layout gives the height the text asks for and neither stretches nor
    // squeezes it.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
}

int InspectorAutoHeightText::heightForWidth(int width) const
{
    // The chrome around the text (frame, padding, viewport margins) does not depend on the size.
    const QRect contents = contentsRect();
    const QMargins viewport = viewportMargins();
    // QRect::right() is left + width - 1, hence the -1. At a width of 200 with contents from 6 to
    // 193 this is 6 + (200 - 1 - 193) = 12, without viewport margins. QTextEdit::width() is
    // spelled out because the parameter hides width().
    const int horizontal = contents.left() + (QTextEdit::width() - 1 - contents.right()) + viewport.left()
        + viewport.right();
    const int vertical = contents.top() + (QTextEdit::height() - 1 - contents.bottom()) + viewport.top()
        + viewport.bottom();
    // Measured on a copy, so probing other widths leaves the shown layout alone.
    std::unique_ptr<QTextDocument> probe(document()->clone());
    // The copy must measure with the widget's font and margin, or its lines would break elsewhere
    // than the shown ones.
    probe->setDefaultFont(font());
    probe->setDocumentMargin(document()->documentMargin());
    probe->setTextWidth(std::max(1, width - horizontal));
    const int lineHeight = QFontMetrics(font()).height() + int(2 * probe->documentMargin());
    // An empty document still gets one line. With 12 of chrome across and 6 down, a width of 200
    // wraps the text at 188; if that comes to 48 high, the result is 54.
    return std::max(lineHeight, int(std::ceil(probe->size().height()))) + vertical;
}

QSize InspectorAutoHeightText::sizeHint() const
{
    const int width = std::max(QTextEdit::width(), 120);
    return QSize(width, heightForWidth(width));
}

QSize InspectorAutoHeightText::minimumSizeHint() const
{
    return QSize(40, heightForWidth(std::max(QTextEdit::width(), 40)));
}

void InspectorAutoHeightText::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    // Another width wraps the text differently. Asking only when the height is off lets the
    // exchange with the layout settle once it fits.
    if (heightForWidth(width()) != height())
        updateGeometry();
}

// ---- InspectorSelectableText

InspectorSelectableText::InspectorSelectableText(const QString &text, QWidget *parent)
    : InspectorAutoHeightText(parent)
{
    setReadOnly(true);
    // Has to follow setReadOnly, which sets the interaction flags itself and would drop selection
    // by keyboard.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    // Takes the focus on a click, for selecting and copying, but is no Tab stop.
    setFocusPolicy(Qt::ClickFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; }"));
    setFont(AppFonts::font(TextStyle::caption));
    setText(text);
}

void InspectorSelectableText::setText(const QString &text)
{
    // Setting the same text again would lose the user's selection.
    if (toPlainText() != text)
        setPlainText(text);
}

// ---- InspectorGrowingTextField

InspectorGrowingTextField::InspectorGrowingTextField(QWidget *parent)
    : InspectorAutoHeightText(parent)
{
    setStyleSheet(InspectorStyle::textFieldStyleSheet());
    // QTextEdit::textChanged also fires for changes made by the program, so the flag that setText
    // raises tells those from the user's.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            Q_EMIT textEdited(toPlainText());
    });
}

void InspectorGrowingTextField::setText(const QString &text)
{
    if (toPlainText() == text)
        return;
    // setPlainText sends textChanged before it returns, so raising the flag just around the call
    // is enough.
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
}

void InspectorGrowingTextField::keyPressEvent(QKeyEvent *event)
{
    // A one-line field: Return ends the line instead of breaking it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Ignored, the key goes on to the parent widget, which may act on it.
        event->ignore();
        return;
    }
    InspectorAutoHeightText::keyPressEvent(event);
}

void InspectorGrowingTextField::insertFromMimeData(const QMimeData *source)
{
    // Pasted or dropped content enters as plain text; what carries no text, such as a bare image,
    // inserts nothing. The insertion counts as the user's edit and sends textEdited.
    if (source && source->hasText())
        insertPlainText(source->text());
}

// ---- InspectorTextEditor

InspectorTextEditor::InspectorTextEditor(int minimumHeight, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_minimumHeight(minimumHeight)
{
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { updateGeometry(); });
    setFont(AppFonts::font(TextStyle::body));
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    document()->setDocumentMargin(0);
    const QColor border = AppTheme::border();
    // As in textFieldStyleSheet, border and padding trade a pixel on focus (1 + 14 = 2 + 13), so
    // the text does not shift. HexArgb keeps a colour's alpha; the selection colour's plain name()
    // leaves it out.
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 6px;"
                                 " padding: 14px 8px 8px 8px; selection-background-color: %3; }"
                                 " QPlainTextEdit:focus { border: 2px solid %4; padding: 13px 7px 7px 7px; }"
                                 " QPlainTextEdit:disabled { color: %5; }")
                      .arg(AppTheme::panel().name(QColor::HexArgb), border.name(QColor::HexArgb),
                           AppTheme::textSelection().name(), AppTheme::focusRing().name(QColor::HexArgb),
                           QColor::fromRgbF(0, 0, 0, 0.3f).name(QColor::HexArgb)));
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_settingText)
            Q_EMIT textEdited(toPlainText());
    });
}

QSize InspectorTextEditor::sizeHint() const
{
    // The heights are summed block by block because a QPlainTextEdit's document gives its height
    // in lines, not pixels.
    qreal content = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        content += blockBoundingRect(block).height();
    // Frame and padding: what the widget has around its viewport.
    const int chrome = height() - viewport()->height();
    // Three blocks of 18 with 24 of chrome need 78: a minimum of 60 gives 78, a minimum of 96
    // gives 96.
    return QSize(QPlainTextEdit::sizeHint().width(), std::max(m_minimumHeight, int(std::ceil(content)) + chrome));
}

void InspectorTextEditor::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // Lines wrap differently at another width.
    if (sizeHint().height() != height())
        updateGeometry();
}

void InspectorTextEditor::setText(const QString &text)
{
    // Equal text is left alone, which keeps the cursor and the undo history when an owner writes
    // back what it was just sent.
    if (toPlainText() == text)
        return;
    m_settingText = true;
    setPlainText(text);
    m_settingText = false;
}
