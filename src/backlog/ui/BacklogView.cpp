/*
 * Builds the backlog screen and keeps its list, search and inspector column in step with the day's
 * records. The constructor wires the inputs to a few methods, and these end in refresh(), which
 * filters the records by the search text, picks one of three pages and passes the list and an open
 * inspector their items. The selection is held as an id and looked up again in the records at each
 * use, so it never rests on an old pointer. Row actions go through act(), which runs a backlog
 * operation and then closes the inspector or refreshes. Tab order is worked out afresh at each key
 * press from the focus chain and the positions of the rows' controls.
 */
#include "BacklogView.h"

#include "BacklogInspector.h"
#include "BacklogRow.h"
#include "BacklogRowList.h"
#include "backlog/BacklogOperations.h"
#include "backlog/BacklogPresenter.h"
#include "engine/DayState.h"
#include "kit/MotionSystem.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/ColumnSlide.h"
#include "kit/ui/ContentUnavailableView.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The placeholder doubles as the accessible name, because the field has no visible label that a
// screen reader could read out instead.
QLineEdit *textField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    field->setClearButtonEnabled(false);
    field->setMinimumHeight(26);
    field->setStyleSheet(InspectorStyle::textFieldStyleSheet());
    return field;
}

} // namespace

BacklogView::BacklogView(DayState &day, BacklogOperations &backlog, QWidget *parent)
    : QWidget(parent)
    , m_day(day)
    , m_backlog(backlog)
{
    setObjectName(QStringLiteral("destination.backlog"));
    auto *row = flushRow(this, 0);

    auto *main = new QWidget(this);
    main->setObjectName(QStringLiteral("backlog.main"));
    main->setMinimumWidth(kMainColumnMinimumWidth);
    // A plain child widget does not paint its palette's Window colour by itself. Without this the
    // background set below would not show.
    main->setAutoFillBackground(true);
    QPalette palette = main->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    main->setPalette(palette);
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(18);

    // Header.
    auto *header = new QVBoxLayout;
    header->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    auto *symbol = new QLabel(main);
    setSymbol(symbol, QStringLiteral("tray.full"), 18, AppTheme::primaryText());
    titleLine->addWidget(symbol);
    auto *title = new QLabel(QStringLiteral("バックログ"), main);
    title->setObjectName(QStringLiteral("backlog.title"));
    title->setFont(AppFonts::font(TextStyle::title2, QFont::DemiBold));
    titleLine->addWidget(title);
    titleLine->addStretch(1);
    header->addLayout(titleLine);
    auto *caption = new QLabel(QStringLiteral("日付を決めずに覚えておき、実行する日が決まったら計画へ移します。"),
                               main);
    caption->setObjectName(QStringLiteral("backlog.caption"));
    caption->setFont(AppFonts::font(TextStyle::caption));
    caption->setWordWrap(true);
    setTextColor(caption, AppTheme::secondaryText());
    header->addWidget(caption);
    column->addLayout(header);

    // Quick add.
    auto *quickAdd = new QHBoxLayout;
    quickAdd->setSpacing(8);
    m_quickAdd = textField(QStringLiteral("覚えておきたいタスク"), QStringLiteral("backlog.quickAdd"), main);
    quickAdd->addWidget(m_quickAdd, 1);
    m_add = new QPushButton(QStringLiteral("追加"), main);
    m_add->setObjectName(QStringLiteral("backlog.add"));
    m_add->setAccessibleName(QStringLiteral("追加"));
    m_add->setAutoDefault(false);
    styleButton(m_add, ButtonLook::prominent, ControlSize::regular);
    // The field starts empty and textChanged first fires on an edit, so the initial state has to
    // be set by hand.
    m_add->setEnabled(false);
    quickAdd->addWidget(m_add);
    column->addLayout(quickAdd);

    // Search.
    m_search = textField(QStringLiteral("バックログを検索"), QStringLiteral("backlog.search"), main);
    column->addWidget(m_search);

    // Content.
    m_content = new QStackedWidget(main);
    m_empty = new ContentUnavailableView(QStringLiteral("tray"), QStringLiteral("バックログは空です"),
                                         QStringLiteral("今日やる日をまだ決めないタスクを追加できます。"), m_content);
    m_empty->setObjectName(QStringLiteral("backlog.empty"));
    // The title stays empty here because it quotes the search text; refresh() fills it in before
    // it shows this page.
    m_noResults = new ContentUnavailableView(QString(), QString(), QStringLiteral("別の言葉で検索してください。"),
                                             m_content);
    m_noResults->setObjectName(QStringLiteral("backlog.noResults"));
    m_list = new BacklogRowList(m_content);
    BacklogRowList::Binding binding;
    // The lambdas read the project and tag records when they are called, not when they are bound,
    // so a renamed project or tag needs no new binding.
    binding.present = [this](const BacklogItem &item) {
        return presentBacklogRow(item, m_day.projects.records(), m_day.tags.records());
    };
    // As soon as one tag exists, all items get the second line. With no tags at all, it is there
    // just for an item whose project name is found.
    binding.showsSecondLine = [this](const BacklogItem &item) {
        return !m_day.tags.records().empty() || backlogProjectName(item, m_day.projects.records()).has_value();
    };
    // The actions hold the bare item pointer, so they may be called only while that item exists.
    binding.actions = [this](BacklogItem *item) {
        BacklogRowActions actions;
        // The list's current item and focus are set before openInspector(), which toggles:
        // selecting the item that is already selected closes its inspector again.
        actions.select = [this, item] {
            m_list->setCurrentItem(item->id());
            m_list->setFocus(Qt::MouseFocusReason);
            openInspector(item);
        };
        actions.moveToToday = [this, item] { act(item, &BacklogOperations::moveToToday); };
        actions.moveToTomorrow = [this, item] { act(item, &BacklogOperations::moveToTomorrow); };
        actions.remove = [this, item] { deleteItem(item); };
        // Left to the autosave.
        actions.toggleTag = [this, item](const QUuid &tagID) { m_backlog.toggleTag(*item, tagID); };
        return actions;
    };
    m_list->setBinding(std::move(binding));
    m_content->addWidget(m_empty);
    m_content->addWidget(m_noResults);
    m_content->addWidget(m_list);
    column->addWidget(m_content, 1);
    row->addWidget(main, 1);

    // Inspector column.
    m_inspectorColumn = new QWidget(this);
    m_inspectorColumn->setObjectName(QStringLiteral("backlog.inspectorColumn"));
    auto *inspectorRow = flushRow(m_inspectorColumn, 0);
    inspectorRow->addWidget(makeDivider(Qt::Vertical, m_inspectorColumn));
    m_inspector = new BacklogInspector(m_backlog, m_inspectorColumn);
    inspectorRow->addWidget(m_inspector);
    // Matches m_inspectorOpen, which starts out false. The column is hidden directly here, as
    // there is nothing to animate yet.
    m_inspectorColumn->setVisible(false);
    row->addWidget(m_inspectorColumn);

    connect(m_quickAdd, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_add->setEnabled(canAddBacklogTitle(text)); });
    connect(m_quickAdd, &QLineEdit::returnPressed, this, &BacklogView::add);
    connect(m_add, &QPushButton::clicked, this, &BacklogView::add);
    connect(m_search, &QLineEdit::textChanged, this, &BacklogView::refresh);
    connect(m_inspector, &BacklogInspector::closeRequested, this, &BacklogView::closeInspector);
    // The signal carries an id and not an item, so an id whose item has left the records in the
    // meantime is ignored.
    connect(m_list, &BacklogRowList::activated, this, [this](const QUuid &id) {
        if (BacklogItem *item = itemWithID(id))
            openInspector(item);
    });
    connect(m_list, &BacklogRowList::deleteRequested, this, &BacklogView::confirmDelete);
    connect(&m_day.context, &ModelContext::changed, this, &BacklogView::refreshIfShown);
    // Comes last because it uses the search field, the three pages and the list, which must all
    // exist by now.
    refresh();
}

void BacklogView::showEvent(QShowEvent *event)
{
    // Catches up on record changes that refreshIfShown() skipped while the screen was hidden.
    refresh();
    QWidget::showEvent(event);
}

QList<QWidget *> BacklogView::tabStops() const
{
    // isVisibleTo() asks whether the widget would show if this screen did. Controls on a stacked
    // page that is not current, or in the hidden inspector column, are therefore left out.
    const auto isStop = [this](const QWidget *w) {
        return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled();
    };
    // The fields and buttons above the list, the list, then the inspector, in the order of the
    // focus chain; the rows' controls after them, in the order the rows show them.
    QList<QWidget *> stops;
    QList<QWidget *> rowControls;
    // The focus chain is a ring through the whole window, so the walk starts after this screen,
    // ends on coming back to it and skips widgets that are not inside it.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!isAncestorOf(w) || !isStop(w))
            continue;
        if (w != m_list && m_list->isAncestorOf(w))
            rowControls.append(w);
        else
            stops.append(w);
    }
    // The chain holds the controls in an order that need not match the screen, so they are sorted
    // by place, in the list's coordinates: top to bottom, then left to right. A control at x 200,
    // y 40 comes before one at x 10, y 80.
    std::stable_sort(rowControls.begin(), rowControls.end(), [this](const QWidget *a, const QWidget *b) {
        const QPoint pa = a->mapTo(m_list, QPoint());
        const QPoint pb = b->mapTo(m_list, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    // The rows' controls follow the inspector, wherever the chain holds them.
    qsizetype after = stops.indexOf(m_list);
    // The list is no stop while the empty page or the no-results page is shown. There is then no
    // place to insert after, and the controls simply go to the end.
    if (after < 0)
        return stops + rowControls;
    ++after;
    // Steps over the inspector's stops that directly follow the list. With the stops field,
    // button, search, list, a, b, where a and b are in the inspector, the list is at 3, so after
    // goes from 4 to 6 and the rows' controls are inserted from 6 on.
    while (after < stops.size() && m_inspectorColumn->isAncestorOf(stops[after]))
        ++after;
    for (QWidget *control : std::as_const(rowControls))
        stops.insert(after++, control);
    return stops;
}

// QWidget's own version hands the call up to the parent widget, which is how Tab pressed in a
// field inside the screen arrives here.
bool BacklogView::focusNextPrevChild(bool next)
{
    const QList<QWidget *> stops = tabStops();
    QWidget *focus = QApplication::focusWidget();
    // A focused widget that is not among the stops, or no focus at all, gives -1, and Qt's default
    // handling takes over below.
    const qsizetype at = focus ? stops.indexOf(focus) : -1;
    const qsizetype to = at + (next ? 1 : -1);
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    // One step past either end leaves the target null. With 5 stops and the focus on the last, to
    // is 5, and the search outside the screen begins.
    QWidget *target = to >= 0 && to < stops.size() ? stops[to] : nullptr;
    // Past either end: the window's next stop outside the screen, as the focus chain goes on
    // from the screen's end (forwards) or its start (backwards).
    for (QWidget *w = next ? nextInFocusChain() : previousInFocusChain(); !target && w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // The screen's own widgets are passed over, since the chain may still hold some of them
        // here. The first match ends the loop, because its condition tests target.
        if (!isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            target = w;
    }
    // Nothing else in the window takes the focus: round the screen again.
    if (!target)
        target = next ? stops.first() : stops.last();
    // The reason matters to the receiver: a QLineEdit, for one, selects its whole text when it
    // gets the focus by Tab or Shift+Tab.
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void BacklogView::refreshIfShown()
{
    // A hidden screen does no filtering or row work on record changes; showEvent() makes up for
    // it.
    if (isVisible())
        refresh();
}

void BacklogView::refresh()
{
    // Both lists are needed to choose the page: the filtered one alone could not tell an empty
    // backlog from a search without a match.
    const std::vector<BacklogItem *> &items = m_day.backlogItems.records();
    const std::vector<BacklogItem *> filtered = m_finder.filter(items, m_search->text(), m_day.projects.records(),
                                                                m_day.tags.records());
    switch (backlogContent(items.empty(), filtered.empty())) {
    case BacklogContent::emptyBacklog: m_content->setCurrentWidget(m_empty); break;
    case BacklogContent::noResults:
        // The search text exactly as typed.
        m_noResults->setTitle(u'「' + m_search->text() + QStringLiteral("」に一致する項目はありません"));
        m_content->setCurrentWidget(m_noResults);
        break;
    case BacklogContent::list: m_content->setCurrentWidget(m_list); break;
    }
    // The list gets the filtered items even while another page is shown, so rowOrder() agrees with
    // the search. The selected id may be missing from them: a search that hides the selected item
    // does not end the selection.
    m_list->setItems(filtered, m_selectedItemID);
    // selectedItem() looks through all records, not the filtered ones, so the inspector keeps its
    // item during a search. It gives null once the item has left the records.
    if (m_inspectorOpen)
        m_inspector->setInputs(selectedItem(), m_day.projects.records(), m_day.tags.records());
}

BacklogRow *BacklogView::row(const QUuid &itemID) const
{
    return m_list->row(itemID);
}

// Follows the items last handed over by refresh(), so those that the search filters out are
// missing.
QList<QUuid> BacklogView::rowOrder() const
{
    QList<QUuid> order;
    order.reserve(qsizetype(m_list->items().size()));
    for (const BacklogItem *item : m_list->items())
        order.append(item->id());
    return order;
}

// Searches the current records from the start and returns null for an unknown id, which callers
// must check.
BacklogItem *BacklogView::itemWithID(const QUuid &itemID) const
{
    for (BacklogItem *item : m_day.backlogItems.records()) {
        if (item->id() == itemID)
            return item;
    }
    return nullptr;
}

BacklogItem *BacklogView::selectedItem() const
{
    return m_selectedItemID ? itemWithID(*m_selectedItemID) : nullptr;
}

void BacklogView::add()
{
    // Checked again here because the Return key calls add() directly, whether or not the button is
    // enabled.
    if (!canAddBacklogTitle(m_quickAdd->text()))
        return;
    const BacklogItem *added = m_backlog.createBacklogItem(m_quickAdd->text());
    // The title has been read by now. Clearing also emits textChanged, which sets the button's
    // state anew.
    m_quickAdd->clear();
    refresh();
    // The field empties and the new row may be out of view: nothing else says it was added.
    if (added)
        announceAdded(this, added->title());
}

void BacklogView::openInspector(BacklogItem *item)
{
    // Opening the selected item a second time closes the inspector, so a repeated click or key
    // press works as a toggle. With nothing selected the comparison is false.
    if (m_selectedItemID == item->id()) {
        closeInspector();
        return;
    }
    m_selectedItemID = item->id();
    // The id and this flag must be set before refresh(), which fills the inspector only when the
    // flag is set and takes the item from the id.
    m_inspectorOpen = true;
    showInspectorColumn(true);
    refresh();
}

void BacklogView::closeInspector()
{
    // With the flag cleared first, refresh() sends the inspector no new inputs, so the column is
    // not emptied while it is still closing.
    m_inspectorOpen = false;
    showInspectorColumn(false);
    m_selectedItemID.reset();
    refresh();
}

void BacklogView::act(BacklogItem *item, void (BacklogOperations::*operation)(BacklogItem *))
{
    // Read before the operation runs, since that may take the item out of the backlog. The
    // inspector is closed only for its own item; acting on another row leaves it open.
    const bool wasSelected = m_selectedItemID == item->id();
    (m_backlog.*operation)(item);
    if (wasSelected)
        closeInspector();
    else
        refresh();
    // However the action was reached (a menu, a screen reader's action), typed keys go on to the
    // list; a move to today leaves this screen, which is then no longer shown.
    if (isVisible() && m_list->isVisible())
        m_list->setFocus(Qt::OtherFocusReason);
}

void BacklogView::deleteItem(BacklogItem *item)
{
    // Copied first, because the announcement comes after the deletion. It is made only if the item
    // has really left the context.
    const QString title = item->title();
    act(item, &BacklogOperations::deleteBacklogItem);
    // The row leaves the list and the list's focus moves on to another item: nothing else says
    // which one went.
    if (!item->isInContext())
        announceDeleted(this, title);
}

void BacklogView::confirmDelete(const QUuid &itemID)
{
    BacklogItem *item = itemWithID(itemID);
    if (!item)
        return;
    // A key is pressed by mistake more easily than a menu entry is chosen: the Delete key asks.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("バックログから削除"),
                    u'「' + item->title() + QStringLiteral("」を削除しますか？"), QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("backlog.confirmDelete"));
    QPushButton *remove = box.addButton(QStringLiteral("削除"), QMessageBox::DestructiveRole);
    remove->setAccessibleName(QStringLiteral("削除"));
    QPushButton *cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
    cancel->setAccessibleName(QStringLiteral("キャンセル"));
    // Cancel is both the default and the escape button, so neither Return nor Escape deletes the
    // item by accident.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    QPointer<BacklogView> self(this);
    box.exec();
    if (!self)
        return;
    if (box.clickedButton() == remove) {
        // The question runs its own event loop, in which the records can change, so the item is
        // looked up again by id rather than used through the earlier pointer.
        if (BacklogItem *still = itemWithID(itemID))
            deleteItem(still);
    }
    if (isVisible())
        m_list->setFocus(Qt::OtherFocusReason);
}

void BacklogView::showInspectorColumn(bool visible)
{
    QWidget *column = m_inspectorColumn;
    // On false the method stops here and leaves the column and a running animation as they are.
    if (!headColumnFor(column, this, visible))
        return;
    // The QPointer turns null by itself once the animation is deleted, so this is true only while
    // one still exists.
    if (m_columnAnimation) {
        // A change of mind in mid-animation starts from where the column is.
        m_columnAnimation->stop();
        delete m_columnAnimation;
        // The interrupted animation may have been a fade or a slide, so the effect and the width
        // limit are both reset. QWIDGETSIZE_MAX is Qt's value for no limit.
        column->setGraphicsEffect(nullptr);
        column->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    const AppMotionPolicy policy = currentAppMotionPolicy();
    // On a hidden screen nobody would see the movement, so the column takes its final state at
    // once.
    if (!isVisible()) {
        column->setVisible(visible);
        return;
    }
    // Needed for closing as well: the column has to stay visible for its way out to be seen.
    column->setVisible(true);
    if (policy.fadeOnly()) {
        // Reduced motion: the column fades in or out where it stands.
        m_columnAnimation = fadeColumn(column, visible, MotionDurations::kReducedMs, column);
        return;
    }
    const MotionAnimation animation = policy.animation(MotionRule::listChange);
    // The 1 added to the inspector's width makes room for the divider that stands beside it in the
    // column.
    m_columnAnimation = slideColumn(column, BacklogInspector::kWidth + 1, visible, animation.durationMs, column);
}
