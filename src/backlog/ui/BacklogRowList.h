#pragma once

#include "BacklogRow.h"
#include "backlog/BacklogListLayout.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class BacklogItem;
class QAccessibleInterface;

// The scrolling list of the backlog screen. Its model is the list of items the search lets
// through, in display order; row widgets exist only for the rows in view and are handed from item
// to item as the list scrolls or the search changes, so a backlog of thousands costs a screenful
// of widgets. Each row's height is estimated from the shape of its item (one or two title lines,
// a first action, a second line) and replaced by the row's own measure once it is built.
//
// The keyboard: Up and Down move between rows, Return asks to open the row, the Menu key and
// Shift+F10 open its context menu, Delete asks to delete it. After a menu closes the focus comes
// back to the list.
//
// To a screen reader it is a list of every item it holds, built or not, whose items are selected
// and focused as the rows show them; each move of the keyboard is a focus event of the row.
class BacklogRowList : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Qt's accessibility makes the list's object and its rows' through this factory, which the
    // application's accessibility hooks install (AccessibilityHooks.h).
    static QAccessibleInterface *accessibleFactory(const QString &className, QObject *object);

    static constexpr int kSpacing = 8;
    static constexpr int kSideInset = 4;
    static constexpr int kEndInset = 1;

    struct Binding
    {
        std::function<BacklogRowPresentation(const BacklogItem &)> present;
        std::function<BacklogRowActions(BacklogItem *)> actions;
        // Whether the item's row shows its project and tag line.
        std::function<bool(const BacklogItem &)> showsSecondLine;
    };

    explicit BacklogRowList(QWidget *parent = nullptr);

    void setBinding(Binding binding) { m_binding = std::move(binding); }
    // The items to list, in order, and the selected one. Rows of items that stay keep their place
    // on the screen as far as the list allows.
    void setItems(std::vector<BacklogItem *> items, const std::optional<QUuid> &selected);
    const std::vector<BacklogItem *> &items() const { return m_items; }

    // The row built for an item, while it is in view.
    BacklogRow *row(const QUuid &itemID) const;
    // Every row widget the list holds, in use or not.
    const QList<BacklogRow *> &rowWidgets() const { return m_pool; }

    const std::optional<QUuid> &selectedItemID() const { return m_selected; }
    const std::optional<QUuid> &currentItemID() const { return m_current; }
    void setCurrentItem(const QUuid &itemID);
    // Scrolls as little as needed to show the item's whole row.
    void scrollToItem(const QUuid &itemID);

Q_SIGNALS:
    void activated(const QUuid &itemID);
    void deleteRequested(const QUuid &itemID);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Shape
    {
        QString title;
        QString estimate;
        bool firstAction = false;
        bool secondLine = false;
        int width = -1;
        int height = 0;
        bool measured = false; // by a built row, not estimated
        bool operator==(const Shape &other) const
        {
            return title == other.title && estimate == other.estimate && firstAction == other.firstAction
                && secondLine == other.secondLine && width == other.width;
        }
    };

    int rowWidth() const;
    Shape shapeOf(const BacklogItem &item, int width) const;
    int estimateHeight(const Shape &shape);
    void measureTemplates(int width);
    void relayout();
    void placeRows();
    BacklogRow *takeRow();
    std::optional<std::size_t> indexOf(const QUuid &itemID) const;
    void moveCurrent(int step);
    void openCurrentMenu();
    // The item whose row holds the keyboard's control (its タグ button, a chip), if any.
    std::optional<QUuid> itemWithFocusedControl() const;
    // Rings the current row while the list has the keyboard and, unless told not to, tells a screen
    // reader the row has the focus.
    void syncCurrent(bool tellTheFocus = true);

    Binding m_binding;
    std::vector<BacklogItem *> m_items;
    std::optional<QUuid> m_selected;
    std::optional<QUuid> m_current;
    BacklogListLayout m_layout{kSpacing, kEndInset, kEndInset};
    QHash<QUuid, Shape> m_shapes;
    QList<BacklogRow *> m_pool;
    QHash<QUuid, BacklogRow *> m_bound;
    BacklogRow *m_sizer = nullptr;
    // The heights of the eight shapes at the width they were measured for, indexed by
    // (two title lines, first action, second line).
    int m_templateWidth = -1;
    bool m_templateTags = false;
    int m_templates[8] = {};
    // A text's width reckoned from its characters, without shaping it.
    struct TextWidths
    {
        qreal narrow = 0;
        qreal wide = 0;
        qreal of(const QString &text) const;
    };
    TextWidths m_titleWidths;
    TextWidths m_estimateWidths;
    bool m_placing = false;
    bool m_stale = true; // laid out while not shown: the heights wait for the showing
};
