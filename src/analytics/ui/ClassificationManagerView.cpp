#include "ClassificationManagerView.h"

#include "AnalysisRow.h"
#include "ClassificationEmptyState.h"
#include "ClassificationManagerShell.h"

#include "analytics/ClassificationManager.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TabStops.h"
#include "model/TextHelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

ClassificationManagerView::ClassificationManagerView(DayState &day, ClassificationCatalog &catalog, NowSignal &now,
                                                     ClassificationKind kind, std::function<void()> close,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_manager(new ClassificationManager(day, catalog, now, kind, this))
    , m_shell(new ClassificationManagerShell(*m_manager, std::move(close), this))
{
    setObjectName(kind == ClassificationKind::project ? QStringLiteral("projectManager")
                                                      : QStringLiteral("tagManager"));
    auto *layout = flushColumn(this);
    layout->addWidget(m_shell);
    connect(m_manager, &ClassificationManager::changed, this, &ClassificationManagerView::syncRows);
    syncRows();
}

ClassificationManagerView::~ClassificationManagerView()
{
    // A name field that has the focus as the screen goes finishes its editing on the way out: too
    // late to be told.
    for (const auto &entry : m_rows)
        disconnect(entry.second, &AnalysisRow::renamed, this, nullptr);
}

std::vector<AnalysisRow *> ClassificationManagerView::rows() const
{
    std::vector<AnalysisRow *> out;
    out.reserve(m_order.size());
    for (Record *record : m_order)
        out.push_back(m_rows.at(record));
    return out;
}

AnalysisRow *ClassificationManagerView::makeRow(Record *record)
{
    auto *row = new AnalysisRow(m_shell->tableContent()->parentWidget());
    connect(row, &AnalysisRow::nameEdited, m_manager,
            [this, record](const QString &name) { m_manager->rename(record, name); });
    // The field and the row say nothing of what they no longer show: the view speaks for them.
    connect(row, &AnalysisRow::renamed, this, [this, record](const QString &before, const QString &after) {
        // A rename cut short by the item's deletion is told by the deletion.
        if (record->isInContext())
            announceRenamed(this, before, after);
    });
    connect(row, &AnalysisRow::deleteRequested, m_manager, [this, record] {
        QString name;
        for (const ClassificationManager::Item &item : m_manager->items()) {
            if (item.record == record)
                name = item.entry.name;
        }
        if (m_manager->deleteItem(record))
            announceDeleted(this, name);
    });
    return row;
}

void ClassificationManagerView::placeFocusLeavingRows(const std::vector<Record *> &remaining)
{
    // Hiding the row that holds the focus (its delete button, after a delete) would let Qt hand the
    // focus to whatever follows in the window's Tab order. It goes, before the row hides, to the row
    // that takes its place (the next one, or the one before when it was the last), and to the add
    // field when no item is left.
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    const auto stays = [&remaining](Record *record) {
        return std::find(remaining.begin(), remaining.end(), record) != remaining.end();
    };
    size_t at = m_order.size();
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (!stays(m_order[i]) && m_rows.at(m_order[i])->isAncestorOf(focused))
            at = i;
    }
    if (at == m_order.size())
        return;
    QWidget *target = nullptr;
    for (size_t i = at + 1; !target && i < m_order.size(); ++i) {
        if (stays(m_order[i]))
            target = m_rows.at(m_order[i])->nameField();
    }
    for (size_t i = at; !target && i-- > 0;) {
        if (stays(m_order[i]))
            target = m_rows.at(m_order[i])->nameField();
    }
    (target ? target : m_shell->addField())->setFocus(Qt::OtherFocusReason);
}

void ClassificationManagerView::syncRows()
{
    QVBoxLayout *table = m_shell->tableContent();
    const auto &items = m_manager->items();
    std::vector<Record *> order;
    order.reserve(items.size());
    for (const ClassificationManager::Item &item : items)
        order.push_back(item.record);
    placeFocusLeavingRows(order);
    std::unordered_map<Record *, AnalysisRow *> rows;
    for (const ClassificationManager::Item &item : items) {
        auto found = m_rows.find(item.record);
        AnalysisRow *row = found != m_rows.end() ? found->second : makeRow(item.record);
        if (found != m_rows.end())
            m_rows.erase(found);
        row->setObjectName(QStringLiteral("analysisRow.") + uuidText(item.entry.id));
        row->setName(item.entry.name);
        row->setFigures(m_manager->rowFigures(item));
        rows.emplace(item.record, row);
    }
    // A deleted item's row may be the one whose button is still reporting the click: it goes later.
    for (const auto &entry : m_rows) {
        AnalysisRow *row = entry.second;
        table->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows = std::move(rows);
    if (order != m_order) {
        for (Record *record : order)
            table->removeWidget(m_rows.at(record));
        QList<QWidget *> stops;
        for (Record *record : order) {
            AnalysisRow *row = m_rows.at(record);
            table->addWidget(row);
            stops << row->nameField() << row->deleteButton();
        }
        m_order = std::move(order);
        // A row made or moved since (an item added, or renamed into another place) would otherwise
        // keep its place at the end of the window's Tab order, or its old one: Tab goes down the
        // table as it is drawn, after the add section above it.
        placeTabStopsAfter(m_shell->addButton(), stops);
    }

    if (items.empty() && !m_emptyState) {
        const auto &texts = m_manager->texts();
        m_emptyState = new ClassificationEmptyState(texts.emptyTitle, texts.emptyIcon, table->parentWidget());
        m_emptyState->setObjectName(QStringLiteral("table.empty"));
        table->addWidget(m_emptyState);
    } else if (!items.empty() && m_emptyState) {
        table->removeWidget(m_emptyState);
        delete m_emptyState;
        m_emptyState = nullptr;
    }
}
