#include "AdaptiveChipGrid.h"

#include "kit/ui/RovingFocus.h"
#include "kit/ui/TabStops.h"
#include "kit/ui/TextAndColor.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

AdaptiveChipGrid::AdaptiveChipGrid(QWidget *parent)
    : QWidget(parent)
    , m_roving(new RovingFocus(this))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveChipGrid::setChips(QList<QPushButton *> chips)
{
    const QPushButton *stop = tabStop();
    const QString stopName = stop ? stop->objectName() : QString();
    for (QPushButton *chip : std::as_const(m_chips)) {
        chip->hide();
        chip->deleteLater();
    }
    m_chips = std::move(chips);
    for (QPushButton *chip : std::as_const(m_chips)) {
        chip->setParent(this);
        chip->show();
    }
    // A widget given a parent joins the end of its window's Tab order, after whatever is drawn below
    // the grid: the chips take the grid's place there instead, in the order they are laid out.
    const QList<QWidget *> stops(m_chips.cbegin(), m_chips.cend());
    placeTabStopsAfter(tabStopBefore(this), stops);
    int current = 0;
    for (qsizetype i = 0; !stopName.isEmpty() && i < m_chips.size(); ++i) {
        if (m_chips[i]->objectName() == stopName)
            current = int(i);
    }
    m_roving->setItems(stops, current);
    updateGeometry();
    arrange(width(), true);
}

QPushButton *AdaptiveChipGrid::tabStop() const
{
    return m_chips.value(m_roving->currentIndex());
}

QSize AdaptiveChipGrid::sizeHint() const
{
    const int width = kMinimumCell * 3 + kSpacing * 2;
    return QSize(width, heightForWidth(width));
}

QSize AdaptiveChipGrid::minimumSizeHint() const
{
    return QSize(kMinimumCell, heightForWidth(kMinimumCell));
}

void AdaptiveChipGrid::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

int AdaptiveChipGrid::arrange(int width, bool move) const
{
    if (m_chips.isEmpty())
        return 0;
    const int columns = std::max(1, (width + kSpacing) / (kMinimumCell + kSpacing));
    const int cell = std::max(1, (width - kSpacing * (columns - 1)) / columns);
    int y = 0;
    for (qsizetype start = 0; start < m_chips.size(); start += columns) {
        const qsizetype end = std::min<qsizetype>(start + columns, m_chips.size());
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, m_chips[i]->sizeHint().height());
        for (qsizetype i = start; move && i < end; ++i) {
            QPushButton *chip = m_chips[i];
            const int chipWidth = std::min(cell, chip->sizeHint().width());
            const int x = int(i - start) * (cell + kSpacing) + (cell - chipWidth) / 2;
            chip->setGeometry(x, y, chipWidth, rowHeight);
        }
        y += rowHeight + kSpacing;
    }
    return y - kSpacing;
}

// ---- NameChip

NameChip::NameChip(const QString &name, QWidget *parent)
    : QPushButton(parent)
    , m_name(name)
{
    setAccessibleName(name);
    setText(plainMnemonicText(name));
}

int NameChip::textWidth(const QString &text) const
{
    return fontMetrics().size(Qt::TextShowMnemonic, text).width();
}

int NameChip::frameWidth() const
{
    // What the style adds around a text, asked for no text: a style may widen a button with a text
    // to a least width of its own (Fusion: 80), which is no frame.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(0, fontMetrics().height()), this).width();
}

QSize NameChip::sizeHint() const
{
    // The button's own measure, widened to what the whole name needs where the text is cut.
    const QSize shown = QPushButton::sizeHint();
    return {std::max(shown.width(), frameWidth() + textWidth(plainMnemonicText(m_name))), shown.height()};
}

QSize NameChip::minimumSizeHint() const
{
    // Room for "…" and the frame at least.
    return {frameWidth() + textWidth(QString(QChar(0x2026))), QPushButton::sizeHint().height()};
}

void NameChip::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    setAccessibleName(name);
    updateGeometry();
    showName();
}

void NameChip::setWholeNameToolTip(const QString &toolTip)
{
    m_wholeNameToolTip = toolTip;
    showName();
}

int NameChip::leastReadableWidth() const
{
    const QString full = plainMnemonicText(m_name);
    const QString first = full.left(full.startsWith(QLatin1String("&&")) ? 2 : 1);
    return std::min(frameWidth() + textWidth(first + QChar(0x2026)), sizeHint().width());
}

void NameChip::showName()
{
    const int room = width() - frameWidth();
    const QString full = plainMnemonicText(m_name);
    const bool cut = textWidth(full) > room;
    QString shown = cut ? plainMnemonicText(fontMetrics().elidedText(m_name, Qt::ElideRight, std::max(0, room))) : full;
    // Never empty: an empty button measures itself for "XXXX", and the chip must still read as cut.
    if (shown.isEmpty())
        shown = QString(QChar(0x2026));
    if (shown != text())
        setText(shown);
    if (!cut)
        setToolTip(m_wholeNameToolTip);
    else if (m_wholeNameToolTip.isEmpty())
        setToolTip(m_name);
    else
        setToolTip(m_name + u'\n' + m_wholeNameToolTip);
}

void NameChip::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    showName();
}

void NameChip::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        showName();
}
