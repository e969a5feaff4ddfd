#include "BacklogRowList.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/TabStops.h"
#include "model/BacklogItem.h"
#include "model/DateHelpers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

namespace {

// The list as a screen reader meets it: a list named "バックログの項目" whose items are every item the
// search lets through, in display order, so that an item's index and the list's child count say
// "3 of 30". The list builds rows only for what is in view: an item in view is its row, an item out
// of view an object of its own that names the item and is not showing. Nothing else the list holds
// (its viewport, its scroll bar, the rows it keeps spare) is in the tree.

// An item of the list whose row is not built: it says what the item is and whether it is selected.
class BacklogUnbuiltItemAccessible : public QAccessibleInterface
{
public:
    BacklogUnbuiltItemAccessible(BacklogRowList *list, const QUuid &itemID)
        : m_list(list)
        , m_itemID(itemID)
    {
    }
    const QUuid &itemID() const { return m_itemID; }
    const BacklogItem *item() const
    {
        if (!m_list)
            return nullptr;
        for (const BacklogItem *item : m_list->items())
            if (item->id() == m_itemID)
                return item;
        return nullptr;
    }

    bool isValid() const override { return item() != nullptr; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        const BacklogItem *shown = item();
        return shown && t == QAccessible::Name ? shown->title() : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.invisible = true;
        s.offscreen = true;
        s.selectable = true;
        s.selected = m_list->selectedItemID() == m_itemID;
        s.focusable = true;
        return s;
    }

private:
    QPointer<BacklogRowList> m_list;
    QUuid m_itemID;
};

// A built row: an item of the list, selected while its item is the selected one and focused while
// the keyboard is on it. Its widget lies in the list's viewport; its parent is the list.
class BacklogRowAccessible : public QAccessibleWidget
{
public:
    explicit BacklogRowAccessible(BacklogRow *row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {
    }
    BacklogRow *row() const { return static_cast<BacklogRow *>(widget()); }
    BacklogRowList *list() const
    {
        QWidget *viewport = row()->parentWidget();
        return viewport ? qobject_cast<BacklogRowList *>(viewport->parentWidget()) : nullptr;
    }
    QAccessibleInterface *parent() const override
    {
        if (BacklogRowList *owner = list())
            return QAccessible::queryAccessibleInterface(owner);
        return QAccessibleWidget::parent();
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->isSelected();
        s.focusable = true;
        s.focused = row()->isCurrent();
        return s;
    }
};

class BacklogListAccessible : public QAccessibleWidget
{
public:
    explicit BacklogListAccessible(BacklogRowList *list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }
    ~BacklogListAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_unbuilt))
            QAccessible::deleteAccessibleInterface(id);
    }
    BacklogRowList *list() const { return static_cast<BacklogRowList *>(widget()); }

    int childCount() const override { return int(list()->items().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const std::vector<BacklogItem *> &items = list()->items();
        if (index < 0 || std::size_t(index) >= items.size())
            return nullptr;
        const QUuid id = items[std::size_t(index)]->id();
        if (BacklogRow *row = list()->row(id); row && !row->isHidden())
            return QAccessible::queryAccessibleInterface(row);
        if (const auto known = m_unbuilt.constFind(id); known != m_unbuilt.cend())
            return QAccessible::accessibleInterface(*known);
        auto *unbuilt = new BacklogUnbuiltItemAccessible(list(), id);
        m_unbuilt.insert(id, QAccessible::registerAccessibleInterface(unbuilt));
        return unbuilt;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        QUuid id;
        if (const auto *row = qobject_cast<const BacklogRow *>(child->object())) {
            // A spare row, or one of an item out of view, is no item of the list.
            if (row->isHidden() || list()->row(row->itemID()) != row)
                return -1;
            id = row->itemID();
        } else if (const auto *unbuilt = dynamic_cast<const BacklogUnbuiltItemAccessible *>(child)) {
            id = unbuilt->itemID();
        } else {
            return -1;
        }
        const std::vector<BacklogItem *> &items = list()->items();
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&id](const BacklogItem *item) { return item->id() == id; });
        return found == items.end() ? -1 : int(found - items.begin());
    }
    QAccessibleInterface *focusChild() const override
    {
        const std::optional<QUuid> &current = list()->currentItemID();
        BacklogRow *row = current && list()->hasFocus() ? list()->row(*current) : nullptr;
        return row ? QAccessible::queryAccessibleInterface(row) : nullptr;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (BacklogRow *row : list()->rowWidgets()) {
            if (!row->isHidden() && QRect(row->mapToGlobal(QPoint()), row->size()).contains(x, y))
                return QAccessible::queryAccessibleInterface(row);
        }
        return nullptr;
    }

    // Lets go of the objects of items the list no longer holds.
    void forgetItemsNotListed()
    {
        QSet<QUuid> listed;
        for (const BacklogItem *item : list()->items())
            listed.insert(item->id());
        for (auto it = m_unbuilt.begin(); it != m_unbuilt.end();) {
            if (listed.contains(it.key())) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_unbuilt.erase(it);
        }
    }

private:
    mutable QHash<QUuid, QAccessible::Id> m_unbuilt;
};

int backlogShapeIndex(bool twoLines, bool firstAction, bool secondLine)
{
    return (twoLines ? 4 : 0) | (firstAction ? 2 : 0) | (secondLine ? 1 : 0);
}

// The row measured as it stands at a width, its layout brought up to date first.
int measuredBacklogRowHeight(BacklogRow *row, int width)
{
    if (QLayout *layout = row->layout()) {
        layout->invalidate();
        layout->activate();
    }
    return std::max(1, row->heightForWidth(width));
}

} // namespace

QAccessibleInterface *BacklogRowList::accessibleFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("BacklogRowList"))
        return new BacklogListAccessible(static_cast<BacklogRowList *>(object));
    if (className == QLatin1String("BacklogRow"))
        return new BacklogRowAccessible(static_cast<BacklogRow *>(object));
    return nullptr;
}

BacklogRowList::BacklogRowList(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("backlog.list"));
    setAccessibleName(QStringLiteral("バックログの項目"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    verticalScrollBar()->setSingleStep(24);
    viewport()->setObjectName(QStringLiteral("backlog.rows"));
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    palette.setColor(QPalette::Base, AppTheme::background());
    viewport()->setPalette(palette);
    viewport()->setBackgroundRole(QPalette::Window);

    // The row that measures the shapes of rows not built; it is never shown.
    m_sizer = new BacklogRow(QUuid(), this);
    m_sizer->setObjectName(QStringLiteral("backlog.rowSizer"));
    m_sizer->hide();
}

int BacklogRowList::rowWidth() const
{
    return std::max(1, viewport()->width() - 2 * kSideInset);
}

BacklogRowList::Shape BacklogRowList::shapeOf(const BacklogItem &item, int width) const
{
    Shape shape;
    shape.title = item.title();
    shape.estimate = minutesText(item.estimatedMinutes());
    shape.firstAction = !item.firstAction().isEmpty();
    shape.secondLine = m_binding.showsSecondLine && m_binding.showsSecondLine(item);
    shape.width = width;
    return shape;
}

void BacklogRowList::measureTemplates(int width)
{
    if (width == m_templateWidth)
        return;
    m_templateWidth = width;
    const QFontMetricsF title(m_sizer->findChild<QWidget *>(QStringLiteral("backlogRow.title"))->font());
    m_titleWidths = {title.averageCharWidth(), title.horizontalAdvance(QStringLiteral("あ"))};
    const QFontMetricsF estimate(m_sizer->findChild<QWidget *>(QStringLiteral("backlogRow.estimate"))->font());
    m_estimateWidths = {estimate.averageCharWidth(), estimate.horizontalAdvance(QStringLiteral("分"))};
    const QString oneLine = QStringLiteral("あ");
    const QString twoLines = QStringLiteral("あ").repeated(400);
    const BacklogTag tag{QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000001}")), oneLine};
    for (int twoTitleLines = 0; twoTitleLines < 2; ++twoTitleLines) {
        for (int firstAction = 0; firstAction < 2; ++firstAction) {
            for (int secondLine = 0; secondLine < 2; ++secondLine) {
                BacklogRowPresentation p;
                p.title = twoTitleLines ? twoLines : oneLine;
                p.firstAction = firstAction ? oneLine : QString();
                p.estimateText = QStringLiteral("0分");
                if (secondLine) {
                    // The tallest second line: a project, a chip and the tag menu.
                    p.projectName = oneLine;
                    p.chips = {tag};
                    p.menuTags = {tag};
                    p.showsSecondLine = true;
                }
                m_sizer->setPresentation(p, false);
                m_templates[backlogShapeIndex(twoTitleLines, firstAction, secondLine)] = measuredBacklogRowHeight(
                    m_sizer, width);
            }
        }
    }
}

int BacklogRowList::estimateHeight(const Shape &shape)
{
    measureTemplates(shape.width);
    // The title wraps to a second line when it is wider than what the estimate leaves it.
    const qreal titleWidth = shape.width - 2 * BacklogRow::kPadding - 8 - m_estimateWidths.of(shape.estimate);
    const bool twoLines = shape.title.contains(u'\n') || m_titleWidths.of(shape.title) > titleWidth;
    return m_templates[backlogShapeIndex(twoLines, shape.firstAction, shape.secondLine)];
}

qreal BacklogRowList::TextWidths::of(const QString &text) const
{
    // Shaping every title of a long backlog would cost more than building rows lazily saves: the
    // width is reckoned from the characters instead, wide ones (kana, kanji, full-width forms) at
    // the width of one and the others at the font's average. A row built replaces the estimate.
    qreal width = 0;
    for (const QChar c : text)
        width += c.unicode() >= 0x2E80 ? wide : narrow;
    return width;
}

void BacklogRowList::setItems(std::vector<BacklogItem *> items, const std::optional<QUuid> &selected)
{
    // The row at the top of the view stays where it stands when it is still listed.
    std::optional<QUuid> anchor;
    int anchorY = 0;
    const int offset = verticalScrollBar()->value();
    const auto [first, last] = m_layout.rowsWithin(offset, offset + viewport()->height());
    if (first < last && first < m_items.size()) {
        anchor = m_items[first]->id();
        anchorY = m_layout.top(first) - offset;
    }
    const std::optional<std::size_t> currentAt = m_current ? indexOf(*m_current) : std::nullopt;
    const std::optional<QUuid> focusedItem = itemWithFocusedControl();
    const std::optional<std::size_t> focusedAt = focusedItem ? indexOf(*focusedItem) : std::nullopt;
    m_items = std::move(items);
    m_selected = selected;
    if (m_current && !indexOf(*m_current)) {
        // The current item left the list: the keyboard stays at its place, on the row now there.
        m_current.reset();
        if (currentAt && !m_items.empty())
            m_current = m_items[std::min(*currentAt, m_items.size() - 1)]->id();
    }
    // The keyboard on a control of a row whose item leaves (moved to tomorrow from its タグ
    // button's menu) would pass, as the row hides, along the focus chain to the next row's control:
    // it goes to the list first, on the row at that place, or the one before it at the end.
    const bool takeKeyboard = focusedAt && !indexOf(*focusedItem);
    if (takeKeyboard) {
        m_current.reset();
        if (!m_items.empty())
            m_current = m_items[std::min(*focusedAt, m_items.size() - 1)]->id();
        // Told once the rows are placed, the row then built for it.
        setFocus(Qt::PopupFocusReason);
    }
    if (QAccessible::isActive()) {
        if (auto *list = dynamic_cast<BacklogListAccessible *>(QAccessible::queryAccessibleInterface(this)))
            list->forgetItemsNotListed();
    }
    relayout();
    if (m_stale)
        return;
    int value = 0;
    if (anchor) {
        if (const std::optional<std::size_t> at = indexOf(*anchor))
            value = m_layout.top(*at) - anchorY;
    }
    m_placing = true;
    verticalScrollBar()->setValue(value);
    m_placing = false;
    if (takeKeyboard && m_current)
        scrollToItem(*m_current);
    placeRows();
    if (takeKeyboard)
        syncCurrent();
}

std::optional<QUuid> BacklogRowList::itemWithFocusedControl() const
{
    const QWidget *focus = window()->focusWidget();
    if (!focus || !viewport()->isAncestorOf(focus))
        return std::nullopt;
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        if (it.value()->isAncestorOf(focus))
            return it.key();
    }
    return std::nullopt;
}

void BacklogRowList::relayout()
{
    // Heights are wanted only for what is shown: a list not shown lays itself out when it is.
    m_stale = !isVisible();
    if (m_stale)
        return;
    const int width = rowWidth();
    std::vector<int> heights;
    heights.reserve(m_items.size());
    for (const BacklogItem *item : m_items) {
        Shape shape = shapeOf(*item, width);
        auto known = m_shapes.find(item->id());
        if (known == m_shapes.end() || !(*known == shape)) {
            shape.height = estimateHeight(shape);
            known = m_shapes.insert(item->id(), std::move(shape));
        }
        heights.push_back(known->height);
    }
    m_layout.setHeights(std::move(heights));
    m_placing = true;
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setRange(0, std::max(0, m_layout.totalHeight() - viewport()->height()));
    m_placing = false;
}

BacklogRow *BacklogRowList::takeRow()
{
    for (BacklogRow *row : std::as_const(m_pool)) {
        if (!m_bound.contains(row->itemID()) || m_bound.value(row->itemID()) != row)
            return row;
    }
    auto *row = new BacklogRow(QUuid(), viewport());
    connect(row, &BacklogRow::contextMenuClosed, this, [this, row] {
        // A menu opened from a control of the row (the Menu key on its タグ button) gives the
        // keyboard back to that control, on that row: the list, entered again, is on it too.
        // The window's focus, which a popup's closing may leave the window without the activation.
        if (const QWidget *focus = window()->focusWidget();
            focus && row->isAncestorOf(focus) && focus->isVisible() && m_bound.value(row->itemID()) == row) {
            m_current = row->itemID();
            return;
        }
        // Keys go on to the list after a menu, however the entry was chosen.
        if (isVisible())
            setFocus(Qt::PopupFocusReason);
    });
    // The row the pointer opened a menu on is the keyboard's from then on: the focus comes back to
    // it, not to the row the keyboard was on before.
    connect(row, &BacklogRow::pointerMenuClosed, this, [this, row] {
        if (m_bound.value(row->itemID()) == row)
            setCurrentItem(row->itemID());
    });
    m_pool.append(row);
    return row;
}

void BacklogRowList::placeRows()
{
    if (m_placing || m_stale)
        return;
    m_placing = true;
    const int width = rowWidth();
    std::pair<std::size_t, std::size_t> range{0, 0};
    // Built rows replace the estimates with their own heights; the row at the top stays put while
    // the rows below it move, so measuring never makes the view jump.
    for (int pass = 0; pass < 4; ++pass) {
        const int offset = verticalScrollBar()->value();
        range = m_layout.rowsWithin(offset, offset + viewport()->height());
        QHash<QUuid, BacklogRow *> kept;
        for (std::size_t i = range.first; i < range.second; ++i) {
            const QUuid id = m_items[i]->id();
            if (BacklogRow *row = m_bound.take(id))
                kept.insert(id, row);
        }
        for (BacklogRow *gone : std::as_const(m_bound))
            gone->hide();
        m_bound = std::move(kept);
        bool moved = false;
        for (std::size_t i = range.first; i < range.second; ++i) {
            BacklogItem *item = m_items[i];
            const QUuid id = item->id();
            BacklogRow *row = m_bound.value(id);
            if (!row) {
                row = takeRow();
                row->rebind(id, m_binding.actions ? m_binding.actions(item) : BacklogRowActions{});
                m_bound.insert(id, row);
            }
            if (m_binding.present)
                row->setPresentation(m_binding.present(*item), m_selected == id);
            row->setCurrent(hasFocus() && m_current == id);
            Shape &shape = m_shapes[id];
            if (!shape.measured) {
                shape.height = measuredBacklogRowHeight(row, width);
                shape.measured = true;
                if (shape.height != m_layout.height(i)) {
                    const int anchorY = m_layout.top(range.first) - offset;
                    m_layout.setHeight(i, shape.height);
                    verticalScrollBar()->setRange(0, std::max(0, m_layout.totalHeight() - viewport()->height()));
                    verticalScrollBar()->setValue(m_layout.top(range.first) - anchorY);
                    moved = true;
                }
            }
        }
        if (!moved)
            break;
    }
    const int offset = verticalScrollBar()->value();
    QList<QWidget *> shown;
    for (std::size_t i = range.first; i < range.second; ++i) {
        BacklogRow *row = m_bound.value(m_items[i]->id());
        row->setGeometry(kSideInset, m_layout.top(i) - offset, width, m_layout.height(i));
        row->show();
        shown << row;
    }
    // Rows are made as they come into view, after whatever the window holds (the inspector beside
    // the list), and a row taken from the pool keeps the place of the item it showed before: the
    // rows' controls follow the list in the Tab order, top to bottom, as drawn.
    placeTabStopsAfter(this, tabStopsWithin(shown));
    m_placing = false;
}

BacklogRow *BacklogRowList::row(const QUuid &itemID) const
{
    return m_bound.value(itemID);
}

std::optional<std::size_t> BacklogRowList::indexOf(const QUuid &itemID) const
{
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [&itemID](const BacklogItem *item) { return item->id() == itemID; });
    if (found == m_items.end())
        return std::nullopt;
    return std::size_t(found - m_items.begin());
}

void BacklogRowList::setCurrentItem(const QUuid &itemID)
{
    if (!indexOf(itemID))
        return;
    m_current = itemID;
    scrollToItem(itemID);
    syncCurrent();
}

void BacklogRowList::scrollToItem(const QUuid &itemID)
{
    const std::optional<std::size_t> at = m_stale ? std::nullopt : indexOf(itemID);
    if (!at)
        return;
    const int top = m_layout.top(*at) - kEndInset;
    const int bottom = m_layout.top(*at) + m_layout.height(*at) + kEndInset;
    QScrollBar *bar = verticalScrollBar();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(std::min(top, bottom - viewport()->height()));
    placeRows();
}

void BacklogRowList::syncCurrent(bool tellTheFocus)
{
    const bool focused = hasFocus();
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
        it.value()->setCurrent(focused && m_current == it.key());
    if (tellTheFocus && focused && m_current) {
        if (BacklogRow *row = m_bound.value(*m_current)) {
            // A screen reader follows the keyboard from row to row. From the event loop: the list
            // may be taking the keyboard focus right now, and its own focus event must not come
            // after the row's.
            QMetaObject::invokeMethod(
                row,
                [row] {
                    if (row->isCurrent()) {
                        QAccessibleEvent event(row, QAccessible::Focus);
                        QAccessible::updateAccessibility(&event);
                    }
                },
                Qt::QueuedConnection);
        }
    }
}

void BacklogRowList::moveCurrent(int step)
{
    if (m_items.empty())
        return;
    std::size_t next = 0;
    if (const std::optional<std::size_t> at = m_current ? indexOf(*m_current) : std::nullopt) {
        if (step < 0)
            next = *at == 0 ? 0 : *at - 1;
        else
            next = std::min(*at + 1, m_items.size() - 1);
    }
    setCurrentItem(m_items[next]->id());
}

void BacklogRowList::openCurrentMenu()
{
    if (!m_current) {
        if (m_items.empty())
            return;
        m_current = m_items.front()->id();
    }
    scrollToItem(*m_current);
    // The row is not told as the focus: the menu's first item takes it next, and a focus event of
    // the row coming after that would take it back from the menu. The menu tells the row's focus
    // as it closes.
    syncCurrent(false);
    BacklogRow *row = m_bound.value(*m_current);
    if (!row)
        return;
    row->execContextMenu(row->mapToGlobal(QPoint(BacklogRow::kPadding, row->height() / 2)));
}

void BacklogRowList::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        moveCurrent(key == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    if (plain && (key == Qt::Key_Home || key == Qt::Key_End)) {
        if (!m_items.empty())
            setCurrentItem((key == Qt::Key_Home ? m_items.front() : m_items.back())->id());
        event->accept();
        return;
    }
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        if (m_current)
            Q_EMIT activated(*m_current);
        event->accept();
        return;
    }
    if ((plain && key == Qt::Key_Menu) || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        event->accept();
        openCurrentMenu();
        return;
    }
    if (plain && key == Qt::Key_Delete) {
        if (m_current)
            Q_EMIT deleteRequested(*m_current);
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void BacklogRowList::focusInEvent(QFocusEvent *event)
{
    if (!m_current && !m_items.empty()) {
        const int offset = verticalScrollBar()->value();
        const auto [first, last] = m_layout.rowsWithin(offset, offset + viewport()->height());
        m_current = m_items[first < last && first < m_items.size() ? first : 0]->id();
    }
    QAbstractScrollArea::focusInEvent(event);
    // A menu of the list's hands the keyboard to itself and back with these (the keyboard never
    // left the list as the window sees it): its own focus events say where the focus is, and one of
    // the row's would take the focus from the menu's item while it is open.
    syncCurrent(event->reason() != Qt::PopupFocusReason);
}

void BacklogRowList::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    syncCurrent(event->reason() != Qt::PopupFocusReason);
}

void BacklogRowList::contextMenuEvent(QContextMenuEvent *event)
{
    // The keyboard's request opens the current row's menu; a click reaches the row under the
    // pointer, which opens its own.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        openCurrentMenu();
        return;
    }
    QAbstractScrollArea::contextMenuEvent(event);
}

void BacklogRowList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
    placeRows();
}

void BacklogRowList::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (m_stale) {
        relayout();
        placeRows();
    }
}

void BacklogRowList::scrollContentsBy(int, int)
{
    placeRows();
}
