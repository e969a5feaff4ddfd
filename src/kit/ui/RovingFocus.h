#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Controls that make one Tab stop together, as a tab bar does: Tab and Shift+Tab reach only the
// current one, the arrow keys move the keyboard among them (Left and Right to the one before and
// after; Up and Down to the nearest one in the line above or below where they wrap, else to the
// one before and after), Home and End to the first and the last. The control that takes the
// keyboard by any means (a click, the arrows) becomes the current one. A group of a hundred tags
// is then one stop on the way through a form instead of a hundred.
class RovingFocus : public QObject
{
    Q_OBJECT
public:
    explicit RovingFocus(QObject *parent = nullptr);

    // Takes `items` over, in this order, with the one at `current` (the first when out of range)
    // as the Tab stop; the previous ones are let go as they were given.
    void setItems(const QList<QWidget *> &items, int current = 0);
    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_current; }
    // Makes the item at `index` the Tab stop without moving the keyboard.
    void setCurrentIndex(int index);

Q_SIGNALS:
    // The arrow keys (or Home, End) moved the keyboard to the item at `index`.
    void moved(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Where a key moves the keyboard from the item at `from`: an index, or `from` when nowhere.
    int target(int from, int key) const;
    // The item nearest to `from` in the nearest line above (`step` -1) or below (+1), or -1.
    int inNextLine(int from, int step) const;
    void applyStops();

    QList<QPointer<QWidget>> m_items;
    // Each item's own focus policy, which the Tab stop keeps and the others lose Tab from.
    QList<int> m_policies;
    int m_current = 0;
};
