#pragma once

#include <QList>
#include <QPushButton>
#include <QString>
#include <QWidget>

class RovingFocus;

// Chips (small buttons) in an adaptive grid: as many columns as fit at a minimum width of 64 each,
// 6 apart both ways, each chip centred in its cell. The grid's height follows its width. The chips
// are one Tab stop, moved among with the arrow keys (RovingFocus).
class AdaptiveChipGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumCell = 64;
    static constexpr int kSpacing = 6;

    explicit AdaptiveChipGrid(QWidget *parent = nullptr);

    // Takes the chips over, in the Tab order where the grid stands; the previous ones are deleted
    // later, since one of them may be the chip whose click led here. The Tab stop stays on the
    // chip of the same object name as before, else it is the first.
    void setChips(QList<QPushButton *> chips);
    // The chip Tab reaches.
    QPushButton *tabStop() const;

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
    RovingFocus *m_roving;
};

// A chip that shows a name (a tag's) as typed, "&" included. Narrower than the name, as a grid's
// cell may make it, it cuts the name at its end with "…" instead of clipping both ends, and then
// carries the whole name in its tooltip; its accessible name is the whole name unless set after.
// Its size hint is the size the whole name needs.
class NameChip : public QPushButton
{
    Q_OBJECT
public:
    explicit NameChip(const QString &name, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    // The tooltip while the name shows whole (what a click does); while it is cut, the tooltip is
    // the whole name with this below it.
    void setWholeNameToolTip(const QString &toolTip);
    // The least width that still shows the name's first character before the "…".
    int leastReadableWidth() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The width of `text` as the button lays it out (its "&&" shown as one "&").
    int textWidth(const QString &text) const;
    // What the style draws around the text (frame and padding).
    int frameWidth() const;
    // Shows as much of the name as the chip's width holds.
    void showName();

    QString m_name;
    QString m_wholeNameToolTip;
};
