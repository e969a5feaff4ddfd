#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

// Chips (small buttons) in an adaptive grid: as many columns as fit at a minimum width of 64 each,
// 6 apart both ways, each chip centred in its cell. The grid's height follows its width.
class AdaptiveChipGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumCell = 64;
    static constexpr int kSpacing = 6;

    explicit AdaptiveChipGrid(QWidget *parent = nullptr);

    // Takes the chips over; the previous ones are deleted later, since one of them may be the
    // chip whose click led here.
    void setChips(QList<QPushButton *> chips);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Lays the chips out at a width (moving them when `move`); returns the height taken.
    int arrange(int width, bool move) const;

    QList<QPushButton *> m_chips;
};
