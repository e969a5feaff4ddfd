/*
 * Draws two panels of the planning sheet: what came back from the previous day, and what could be
 * added from the backlog. Each builds its fixed frame once and takes its changing content through
 * setPanel, where no panel means hidden. The carried rows are kept and updated by their own
 * widget, while the backlog rows are made anew whenever the panel's content differs. In both, the
 * keyboard is moved before anything that holds it hides. Clicks on the backlog rows leave as a
 * signal with the item's id, so the panel itself changes no task.
 */
#include "PlanningCandidatePanels.h"

#include "CarriedTaskRows.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusLanding.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SheetParts.h"
#include "kit/ui/TabStops.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace PlanningSheet;

namespace {

// The heading of a candidate panel: its labelled title and the caption below it.
QWidget *panelHeading(const QString &symbol, const QString &title, const QString &caption, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *column = flushColumn(heading, 3);
    column->addWidget(
        symbolLine(symbol, title, TextStyle::headline, AppTheme::primaryText(), heading, QFont::DemiBold));
    QLabel *text = sheetLabel(caption, TextStyle::caption, AppTheme::secondaryText(), heading);
    text->setWordWrap(true);
    column->addWidget(text);
    return heading;
}

// A candidate row: a title over a detail line, then its buttons; at least 36 high.
QWidget *candidateRow(const QString &objectName, const QString &title, QWidget *detail, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(objectName);
    row->setMinimumHeight(36);
    auto *line = flushRow(row, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    ElidedLabel *titleLabel = sheetTitle(title, TextStyle::subheadline, QFont::Medium, row);
    titleLabel->setObjectName(QStringLiteral("planning.candidate.title"));
    texts->addWidget(titleLabel);
    texts->addWidget(detail);
    // Joining the row's layout also makes `detail` a child of the row, whatever parent it was made
    // with, so it hides and is deleted with the row. The stretch gives the texts the spare width
    // and pushes the buttons to the far edge.
    line->addLayout(texts, 1);
    return row;
}

// The rows repeat the same short caption, so the accessible name is what tells one button from the
// next for a screen reader.
QPushButton *smallButton(const QString &text, const QString &objectName, QWidget *parent,
                         const QString &accessibleName = {})
{
    QPushButton *button = sheetButton(text, objectName, parent, accessibleName);
    styleButton(button, ButtonLook::bordered, ControlSize::small);
    return button;
}

} // namespace

PlanningPreviousLogView::PlanningPreviousLogView(QWidget *parent)
    : SoftPanel(parent)
{
    setObjectName(QStringLiteral("planning.previousLog"));
    setAccessibleName(QStringLiteral("昨日の記録から今日を整える候補"));
    contentLayout()->setSpacing(10);
    contentLayout()->addWidget(
        panelHeading(QStringLiteral("arrow.uturn.forward.circle"), QStringLiteral("昨日の記録から今日を整える"),
                     QStringLiteral("昨日から残ったものは、今日扱うか、明日・バックログへ戻すかをここで選べます。"
                                    "採用するまで計画は変わりません。"),
                     this));
    // Holds the summary line alone. The carried rows stay outside it, so clearing it for a new
    // summary leaves their widgets, and the keyboard on them, untouched.
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    contentLayout()->addLayout(m_body);
    m_carriedRows = new CarriedTaskRows(this);
    contentLayout()->addWidget(m_carriedRows);
    m_empty = sheetLabel(QStringLiteral("前回から自動で戻ってきた未着手タスクはありません。"
                                        "今日の量を見ながら進められます。"),
                         TextStyle::caption, AppTheme::secondaryText(), this);
    m_empty->setObjectName(QStringLiteral("planning.previousLog.empty"));
    m_empty->setWordWrap(true);
    m_empty->hide();
    contentLayout()->addWidget(m_empty);
}

void PlanningPreviousLogView::setPanel(const std::optional<PreviousLogPanel> &panel)
{
    // The rows first: the keyboard on a row that leaves finds its place before the panel hides.
    const QList<QUuid> rowsBefore = m_carriedRows->rowIDs();
    // Without a panel the rows are still emptied, so none is left holding the keyboard inside a
    // hidden panel.
    m_carriedRows->setRows(panel ? panel->rows : std::vector<CandidateRow>{});
    // Rows made since joined the end of the Tab order; they stand where they are drawn.
    if (m_carriedRows->rowIDs() != rowsBefore) {
        // With no tab stop before the rows there is nothing to place them after, and the order
        // stays as it is.
        if (QWidget *before = tabStopBefore(m_carriedRows))
            placeTabStopsAfter(before, m_carriedRows);
    }
    setVisible(panel.has_value());
    // Shown only for a panel that is there but has no carried task; the summary plays no part in
    // it.
    m_empty->setVisible(panel && panel->rows.empty());
    const std::optional<std::optional<PreviousLogSummary>> summary = panel ? std::optional(panel->summary)
                                                                           : std::nullopt;
    // An unchanged summary keeps its labels; only a different one is cleared and built again.
    if (summary == m_shownSummary)
        return;
    m_shownSummary = summary;
    // Cleared before the next test, so that an old summary also goes when no new one follows it.
    clearLayout(m_body);
    if (!panel || !panel->summary)
        return;
    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("planning.previousLog.summary"));
    auto *row = flushRow(line, 12);
    // symbolLine hands its text label back through the last argument; both labels are needed below
    // for their object names and the digit font.
    QLabel *postponed = nullptr;
    QLabel *difference = nullptr;
    row->addWidget(symbolLine(QStringLiteral("tray.and.arrow.up"), panel->summary->postponed, TextStyle::caption,
                              AppTheme::primaryText(), line, QFont::Normal, &postponed));
    row->addWidget(symbolLine(QStringLiteral("clock"), panel->summary->difference, TextStyle::caption,
                              AppTheme::color(panel->summary->differenceColor), line, QFont::Normal, &difference));
    postponed->setObjectName(QStringLiteral("planning.previousLog.postponed"));
    difference->setObjectName(QStringLiteral("planning.previousLog.difference"));
    row->addStretch(1);
    QLabel *day = sheetLabel(panel->summary->day, TextStyle::caption, AppTheme::secondaryText(), line);
    day->setObjectName(QStringLiteral("planning.previousLog.day"));
    row->addWidget(day);
    for (QLabel *label : {postponed, difference, day})
        label->setFont(AppFonts::monospacedDigits(label->font()));
    m_body->addWidget(line);
}

PlanningBacklogView::PlanningBacklogView(QWidget *parent)
    : SoftPanel(parent)
{
    setObjectName(QStringLiteral("planning.backlog"));
    setAccessibleName(QStringLiteral("バックログから今日へ追加する候補"));
    contentLayout()->setSpacing(10);
    contentLayout()->addWidget(
        panelHeading(QStringLiteral("tray.full"), QStringLiteral("バックログから今日の候補"),
                     QStringLiteral("追加するものだけを選べます。候補は自動では計画に入りません。"), this));
    // Empty until the first panel arrives. It holds only what fill adds, which lets setPanel take
    // everything out of it and count its rows from 0.
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    contentLayout()->addLayout(m_body);
}

// The widget in which setPanel looks for the next tab stop once no add button is left. Without it
// the keyboard is not moved in that case.
void PlanningBacklogView::setLandingScope(QWidget *scope)
{
    m_landingScope = scope;
}

void PlanningBacklogView::setPanel(const std::optional<BacklogPanel> &panel)
{
    // The keyboard on a row's 今日へ追加 as its item goes to the plan moves to the button that takes
    // the row's place (or the last), or beside the panel once it is gone: the rows are made again
    // before the old ones hide, so that Qt never passes it on by itself, to the footer at worst.
    int focusedRow = -1;
    // Looked up before the layout is emptied, since the position cannot be found afterwards. It
    // stays -1 when the keyboard is elsewhere, and then the focus is left alone.
    for (int i = 0; i < m_body->count(); ++i) {
        QWidget *row = m_body->itemAt(i)->widget();
        if (row && row->isAncestorOf(QApplication::focusWidget()))
            focusedRow = i;
    }
    QList<QWidget *> old;
    // An equal panel keeps its row widgets as they are.
    if (panel != m_shown) {
        // takeAt hands over the layout item but not its widget: the item is deleted here, and the
        // widget stays visible in `old` until the focus has moved.
        while (QLayoutItem *item = m_body->takeAt(0)) {
            if (item->widget())
                old << item->widget();
            delete item;
        }
        if (panel)
            fill(*panel);
    }
    m_shown = panel;
    if (focusedRow >= 0) {
        QList<QPushButton *> adds;
        for (int i = 0; panel && i < m_body->count(); ++i) {
            if (QWidget *row = m_body->itemAt(i)->widget())
                adds << row->findChild<QPushButton *>(QStringLiteral("planning.backlog.add"));
        }
        // The line for moreText has no add button and gives a null here. Dropping it leaves one
        // entry for each row, so the position found above still fits.
        adds.removeAll(nullptr);
        // With four rows and the keyboard on position 1, it lands on the new position 1, the row
        // that moved up. From position 3, with three rows left, min(3, 2) gives the last one.
        if (!adds.isEmpty())
            adds.at(std::min<int>(focusedRow, adds.size() - 1))->setFocus(Qt::OtherFocusReason);
        else if (QWidget *next = m_landingScope ? showingTabStopBeside(this, m_landingScope) : nullptr)
            next->setFocus(Qt::OtherFocusReason);
    }
    // Set only after the focus has been dealt with, because hiding the panel around the focused
    // button would make Qt choose the next widget.
    setVisible(panel.has_value());
    // Hidden at once, since deleteLater waits for the event loop. Deleting directly could destroy
    // a button whose click is still being handled, when that click is what led to the new panel.
    for (QWidget *gone : std::as_const(old)) {
        gone->hide();
        gone->deleteLater();
    }
}

// Appends to the body, so the caller empties it first. Rows go in the panel's order with the line
// for moreText last; setPanel relies on this when it turns a position into a button.
void PlanningBacklogView::fill(const BacklogPanel &panel)
{
    QWidget *body = this;
    for (const BacklogRow &item : panel.rows) {
        auto *detail = new QWidget(body);
        auto *detailRow = flushRow(detail, 8);
        QLabel *estimate = sheetLabel(item.estimate, TextStyle::caption, AppTheme::secondaryText(), detail);
        estimate->setObjectName(QStringLiteral("planning.candidate.detail"));
        detailRow->addWidget(estimate);
        if (item.hasNote) {
            QWidget *note = symbolLine(QStringLiteral("note.text"), QStringLiteral("メモあり"), TextStyle::caption,
                                       AppTheme::secondaryText(), detail);
            note->setObjectName(QStringLiteral("planning.backlog.note"));
            detailRow->addWidget(note);
        }
        detailRow->addStretch(1);
        QWidget *row = candidateRow(QStringLiteral("planning.backlog.row"), item.title, detail, body);
        // Widens the gap of 10 set by candidateRow to 12. The cast holds because flushRow gives
        // the row a horizontal layout.
        static_cast<QHBoxLayout *>(row->layout())->setSpacing(12);
        QPushButton *add = smallButton(QStringLiteral("今日へ追加"), QStringLiteral("planning.backlog.add"), row,
                                       item.addAccessibleName);
        // The click comes long after this loop, so the handler keeps its own copy of the id and no
        // reference to the panel's item.
        const QUuid id = item.id;
        connect(add, &QPushButton::clicked, this, [this, id] { Q_EMIT addRequested(id); });
        row->layout()->addWidget(add);
        m_body->addWidget(row);
    }
    // Added after the rows, so it never shifts their positions.
    if (panel.moreText) {
        QLabel *more = sheetLabel(*panel.moreText, TextStyle::caption, AppTheme::secondaryText(), body);
        more->setObjectName(QStringLiteral("planning.backlog.more"));
        m_body->addWidget(more);
    }
}
