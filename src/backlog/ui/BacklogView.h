#pragma once

#include "backlog/BacklogPresenter.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class BacklogOperations;
class DayState;
class BacklogInspector;
class BacklogItem;
class BacklogOperations;
class BacklogRow;
class BacklogRowList;
class QAbstractAnimation;
class ContentUnavailableView;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The backlog screen: header, quick add, search and the list of backlog items (newest change
// first), with an inspector column for the selected item. It keeps only view state (the typed
// texts, the selection, whether the inspector is open), which starts afresh with each new screen;
// it changes data through the backlog operations and the edits that the rows and the
// inspector write into the items.
class BacklogView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMainColumnMinimumWidth = 480;

    // Over the day's lists and the backlog operations.
    BacklogView(DayState &day, BacklogOperations &backlog, QWidget *parent = nullptr);

    // Shows the day's current items.
    void refresh();

    const std::optional<QUuid> &selectedItemID() const { return m_selectedItemID; }
    bool isInspectorOpen() const { return m_inspectorOpen; }
    BacklogInspector *inspector() const { return m_inspector; }
    QWidget *inspectorColumn() const { return m_inspectorColumn; }
    // The row of an item while it is in view (rows are built only for those).
    BacklogRow *row(const QUuid &itemID) const;
    // The ids of the items listed, top to bottom, those out of view included.
    QList<QUuid> rowOrder() const;
    BacklogRowList *list() const { return m_list; }

    void add();
    void openInspector(BacklogItem *item);
    void closeInspector();
    // Asks before deleting the item (the Delete key on the list) and deletes it on 削除.
    void confirmDelete(const QUuid &itemID);

protected:
    void showEvent(QShowEvent *event) override;
    // Tab and Shift+Tab within the screen: its fields, the list, the open inspector, then the
    // controls of the rows, so that the chosen row's inspector comes right after the list.
    bool focusNextPrevChild(bool next) override;

private:
    void refreshIfShown();
    void showInspectorColumn(bool visible);
    // A row action on an item: closes the inspector when the item was the selected one.
    void act(BacklogItem *item, void (BacklogOperations::*operation)(BacklogItem *));
    // Deletes the item, as the row's menu and the Delete key's question do, and says which it was.
    void deleteItem(BacklogItem *item);
    BacklogItem *selectedItem() const;
    BacklogItem *itemWithID(const QUuid &itemID) const;
    // The screen's Tab stops in the order above.
    QList<QWidget *> tabStops() const;

    DayState &m_day;
    BacklogOperations &m_backlog;
    std::optional<QUuid> m_selectedItemID;
    bool m_inspectorOpen = false;

    QLineEdit *m_quickAdd = nullptr;
    QPushButton *m_add = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_content = nullptr;
    ContentUnavailableView *m_empty = nullptr;
    ContentUnavailableView *m_noResults = nullptr;
    BacklogRowList *m_list = nullptr;
    QWidget *m_inspectorColumn = nullptr;
    BacklogInspector *m_inspector = nullptr;
    QPointer<QAbstractAnimation> m_columnAnimation;
    // What the search read of the items, kept between keystrokes.
    BacklogSearch m_finder;
};
