#include "AdaptiveChipGrid.h"

#include <QPushButton>

#include <algorithm>

AdaptiveChipGrid::AdaptiveChipGrid(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AdaptiveChipGrid::setChips(QList<QPushButton *> chips)
{
    for (QPushButton *chip : std::as_const(m_chips)) {
        chip->hide();
        chip->deleteLater();
    }
    m_chips = std::move(chips);
    for (QPushButton *chip : std::as_const(m_chips)) {
        chip->setParent(this);
        chip->show();
    }
    updateGeometry();
    arrange(width(), true);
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
