#include "CarriedTaskRows.h"

#include "engine/TaskListEditing.h"
#include "engine/TaskStatusAnnouncement.h"
#include "kit/RowTakingThePlace.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SheetParts.h"
#include "kit/ui/TextWidgets.h"
#include "model/Models.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using PlanningSheet::CandidateRow;
using PlanningSheet::CarriedAction;

namespace {

constexpr std::array<CarriedAction, 3> kCarriedActions{CarriedAction::tomorrow, CarriedAction::removeFromToday,
                                                       CarriedAction::backlog};

size_t carriedActionIndex(CarriedAction action)
{
    return size_t(action);
}

} // namespace

CarriedTaskRows::CarriedTaskRows(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("planning.previousLog.rows"));
    m_layout = flushColumn(this, 10);
}

CarriedTaskRows::Row CarriedTaskRows::makeRow(const CandidateRow &candidate)
{
    Row row;
    row.shown = candidate;
    row.widget = new QWidget(this);
    row.widget->setObjectName(QStringLiteral("planning.previousLog.row"));
    row.widget->setMinimumHeight(36);
    auto *line = flushRow(row.widget, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    ElidedLabel *title = sheetTitle(candidate.title, TextStyle::subheadline, QFont::Medium, row.widget);
    title->setObjectName(QStringLiteral("planning.candidate.title"));
    QLabel *detail = sheetLabel(candidate.detail, TextStyle::caption, AppTheme::secondaryText(), row.widget);
    detail->setObjectName(QStringLiteral("planning.candidate.detail"));
    texts->addWidget(title);
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    // Short on screen, beside the task's title; named with it, since every row has the same three.
    const std::array<QString, 3> texts3{QStringLiteral("明日へ"), QStringLiteral("今日から外す"),
                                        QStringLiteral("バックログへ")};
    const std::array<QString, 3> names{QStringLiteral("planning.previousLog.tomorrow"),
                                       QStringLiteral("planning.previousLog.remove"),
                                       QStringLiteral("planning.previousLog.backlog")};
    const QUuid id = candidate.id;
    for (CarriedAction action : kCarriedActions) {
        const size_t i = carriedActionIndex(action);
        QPushButton *button = sheetButton(texts3[i], names[i], row.widget, candidate.actionNames[i]);
        styleButton(button, ButtonLook::bordered, ControlSize::small);
        connect(button, &QPushButton::clicked, this, [this, id, action] { Q_EMIT actionRequested(id, action); });
        line->addWidget(button);
        row.buttons[i] = button;
    }
    return row;
}

void CarriedTaskRows::setRows(const std::vector<CandidateRow> &rows)
{
    QList<QUuid> order;
    for (const CandidateRow &row : rows)
        order << row.id;
    if (order != m_order)
        placeFocusLeavingRows(order);
    QHash<QUuid, Row> kept;
    for (const CandidateRow &candidate : rows) {
        Row row = m_rows.take(candidate.id);
        if (row.widget && !(row.shown == candidate)) {
            // Its texts changed (a new estimate, a new title): said again under the new names.
            for (CarriedAction action : kCarriedActions) {
                const size_t i = carriedActionIndex(action);
                setAccessibleNameIfChanged(row.buttons[i], candidate.actionNames[i]);
            }
            row.widget->findChild<ElidedLabel *>(QStringLiteral("planning.candidate.title"))->setText(candidate.title);
            row.widget->findChild<QLabel *>(QStringLiteral("planning.candidate.detail"))->setText(candidate.detail);
            row.shown = candidate;
        }
        if (!row.widget)
            row = makeRow(candidate);
        kept.insert(candidate.id, row);
    }
    for (const Row &gone : std::as_const(m_rows)) {
        gone.widget->hide();
        gone.widget->deleteLater();
    }
    m_rows = kept;
    if (order != m_order) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            QWidget *widget = m_rows.value(order[i]).widget;
            m_layout->removeWidget(widget);
            m_layout->insertWidget(int(i), widget);
            widget->show();
        }
        m_order = order;
    }
}

void CarriedTaskRows::placeFocusLeavingRows(const QList<QUuid> &remaining)
{
    // Hiding the row that holds the focus (its button, after the button sent its task on) would let
    // Qt hand the focus to whatever follows in the window's Tab order. It goes, before the row
    // hides, to the same button of the row that takes its place.
    const QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    qsizetype at = -1;
    size_t action = 0;
    for (qsizetype i = 0; i < m_order.size(); ++i) {
        const Row &row = m_rows[m_order[i]];
        if (remaining.contains(m_order[i]) || !row.widget->isAncestorOf(focused))
            continue;
        at = i;
        for (size_t b = 0; b < row.buttons.size(); ++b) {
            if (row.buttons[b] == focused)
                action = b;
        }
    }
    if (at < 0)
        return;
    if (const std::optional<QUuid> next = rowTakingThePlace(m_order, at, remaining))
        m_rows[*next].buttons[action]->setFocus(Qt::OtherFocusReason);
    else
        // No row that stays: a row new to the list (the fifth candidate moving up) is not made yet,
        // and whoever shows the rows knows what comes after them.
        Q_EMIT focusLeftWithLastRow();
}

QPushButton *CarriedTaskRows::button(const QUuid &taskID, CarriedAction action) const
{
    const auto found = m_rows.constFind(taskID);
    return found == m_rows.cend() ? nullptr : found->buttons[carriedActionIndex(action)];
}

void adjustTaskFromPlan(TaskListEditing &editing, TaskItem *task, CarriedAction action, QWidget *speaker)
{
    if (!task)
        return;
    const TaskStatus before = task->status();
    const QString title = task->title();
    switch (action) {
    case CarriedAction::tomorrow: editing.carryOverTomorrow(task); break;
    case CarriedAction::removeFromToday: editing.removeFromToday(task); break;
    case CarriedAction::backlog:
        // Its own message, "「…」をバックログへ戻しました", comes into view and is spoken.
        editing.moveTaskToBacklog(task);
        return;
    }
    if (const std::optional<QString> text = taskStatusChangeAnnouncement(title, before, task->status()))
        announce(speaker, *text);
}
