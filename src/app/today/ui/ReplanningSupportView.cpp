/*
 * Draws the replanning banner from a presentation handed to it and turns clicks into signals. The
 * constructor builds the lasting frame: a header, a compact line and an empty container for the
 * expanded part. setPresentation writes the header and compact texts in place, then compares the
 * rest with the last presentation it built from; on a difference rebuildExpanded empties the
 * container and fills it again. A click changes nothing here by itself: the signal goes out, and
 * the banner looks different once its owner hands in a new presentation.
 */
#include "ReplanningSupportView.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/SheetParts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace ReplanningBanner;

// Builds the widgets that live as long as the view. Their texts start empty and are filled by
// setPresentation; the object names are set here once, since these widgets are not rebuilt.
ReplanningSupportView::ReplanningSupportView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("replanning"));
    setAccessibleName(QStringLiteral("今日の再計画候補"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->addWidget(symbolLine(QStringLiteral("slider.horizontal.3"), QStringLiteral("今日の流れを少し整えられます"),
                                 TextStyle::headline, AppTheme::primaryText(), this, QFont::DemiBold));
    header->addStretch(1);
    m_projectedEnd = sheetLabel(QString(), TextStyle::caption, AppTheme::secondaryText(), this);
    m_projectedEnd->setObjectName(QStringLiteral("replanning.projectedEnd"));
    // Derived from the font the label already has, so this must follow its creation. Digits of
    // equal width keep the toggle beside it from shifting when the time changes.
    m_projectedEnd->setFont(AppFonts::monospacedDigits(m_projectedEnd->font()));
    header->addWidget(m_projectedEnd);
    m_toggle = sheetButton(QString(), QStringLiteral("replanning.toggle"), this);
    styleButton(m_toggle, ButtonLook::bordered, ControlSize::small);
    connect(m_toggle, &QPushButton::clicked, this, &ReplanningSupportView::toggleRequested);
    header->addWidget(m_toggle);
    stack->addLayout(header);

    m_compact = sheetLabel(QString(), TextStyle::caption, AppTheme::secondaryText(), this);
    m_compact->setObjectName(QStringLiteral("replanning.compact"));
    m_compact->setWordWrap(true);
    stack->addWidget(m_compact);

    m_expanded = new QWidget(this);
    m_expanded->setObjectName(QStringLiteral("replanning.expanded"));
    m_expandedLayout = flushColumn(m_expanded, 12);
    stack->addWidget(m_expanded);
}

// The part above the comparison runs on each call; the widgets of the expanded part survive a call
// that returns early, and with them the list's scroll position and the keyboard focus.
void ReplanningSupportView::setPresentation(const Presentation &p)
{
    m_projectedEnd->setVisible(p.projectedEndText.has_value());
    m_projectedEnd->setText(p.projectedEndText.value_or(QString()));
    m_toggle->setText(p.toggleTitle);
    setAccessibleNameIfChanged(m_toggle, p.toggleTitle);
    // The compact line and the expanded part take turns: the same flag shows one and hides the
    // other.
    m_compact->setVisible(!p.expanded);
    m_compact->setText(p.compactMessage);
    m_expanded->setVisible(p.expanded);
    if (m_shown && m_shown->overrunSentence == p.overrunSentence && m_shown->triggerLines == p.triggerLines
        && m_shown->rows == p.rows && m_shown->adjustedEnd == p.adjustedEnd && m_shown->emptyText == p.emptyText)
        return;
    // Unset until the first call, so that call gets this far whatever it brings. The copy must be
    // stored for the next comparison, as the caller's object may be gone by then.
    m_shown = p;
    rebuildExpanded(p);
}

// Clears the container, then adds from top to bottom the reasons, the candidates and the adjusted
// end. An empty text takes the place of the last two.
void ReplanningSupportView::rebuildExpanded(const Presentation &p)
{
    // takeAt hands over the layout item but not its widget, so both are disposed of here. The
    // widget goes by deleteLater because a rebuild can start inside the click of one of these very
    // buttons, which must outlive its own signal; it is hidden first, as it would otherwise stay
    // on screen until the event loop deletes it.
    while (QLayoutItem *item = m_expandedLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (!p.expanded)
        return;

    auto *reasons = new QWidget(m_expanded);
    reasons->setObjectName(QStringLiteral("replanning.reasons"));
    auto *reasonLines = flushColumn(reasons, 4);
    if (p.overrunSentence) {
        QLabel *overrun = sheetLabel(*p.overrunSentence, TextStyle::caption, AppTheme::secondaryText(), reasons);
        overrun->setObjectName(QStringLiteral("replanning.overrun"));
        overrun->setWordWrap(true);
        reasonLines->addWidget(overrun);
    }
    for (const QString &line : p.triggerLines) {
        // Filled in by symbolLine, which returns the whole line for the layout; the label inside
        // it is needed for the name and the word wrap.
        QLabel *text = nullptr;
        reasonLines->addWidget(symbolLine(QStringLiteral("leaf"), line, TextStyle::caption, AppTheme::secondaryText(),
                                          reasons, QFont::Normal, &text));
        text->setObjectName(QStringLiteral("replanning.trigger"));
        text->setWordWrap(true);
    }
    m_expandedLayout->addWidget(reasons);

    // An empty text wins: rows and an adjusted end in the same presentation are then not drawn.
    if (p.emptyText) {
        QLabel *empty = sheetLabel(*p.emptyText, TextStyle::caption, AppTheme::secondaryText(), m_expanded);
        empty->setObjectName(QStringLiteral("replanning.empty"));
        empty->setWordWrap(true);
        m_expandedLayout->addWidget(empty);
        return;
    }
    // The candidates scroll inside the banner: seven of them would otherwise push the day's own
    // rows off the pane (or, where the pane has no room left, squeeze into each other).
    auto *scroll = new QScrollArea(m_expanded);
    scroll->setObjectName(QStringLiteral("replanning.candidates"));
    scroll->setFocusPolicy(Qt::NoFocus); // its buttons take the focus themselves
    // The list follows the viewport's width. With the horizontal bar off, a wider list could not
    // be scrolled sideways to its buttons.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("replanning.list"));
    auto *rows = flushColumn(list, kCandidateSpacing);
    for (const CandidateRow &candidate : p.rows) {
        auto *row = new FilledShape(AppTheme::panel(), 7, true, list);
        row->setObjectName(QStringLiteral("replanning.row"));
        row->setMinimumHeight(36);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 4, 10, 4);
        line->setSpacing(10);
        auto *icon = new QLabel(row);
        setSymbol(icon, QStringLiteral("arrowshape.turn.up.right"), 12, AppTheme::secondaryText());
        line->addWidget(icon);
        ElidedLabel *title = sheetTitle(candidate.title, TextStyle::subheadline, QFont::Medium, row);
        title->setObjectName(QStringLiteral("replanning.row.title"));
        // The one stretching item of the row: the title takes the width that the minutes and
        // buttons leave.
        line->addWidget(title, 1);
        QLabel *minutes = sheetLabel(candidate.minutes, TextStyle::caption, AppTheme::secondaryText(), row);
        minutes->setFont(AppFonts::monospacedDigits(minutes->font()));
        line->addWidget(minutes);
        for (Action action : candidate.actions) {
            const QString text = actionTitle(action);
            // Rows can repeat the same action titles, so the last argument joins task and action
            // into one phrase: title "A" and action "B" give "AをB".
            QPushButton *button = sheetButton(text, QStringLiteral("replanning.action"), row,
                                              candidate.title + QStringLiteral("を") + text);
            styleButton(button, ButtonLook::bordered, ControlSize::small);
            // Captured by value, like the action: the candidate belongs to the caller's
            // presentation, which need not exist any more when the button is clicked.
            const QUuid id = candidate.taskID;
            connect(button, &QPushButton::clicked, this, [this, id, action] { Q_EMIT actionRequested(id, action); });
            line->addWidget(button);
        }
        rows->addWidget(row);
    }
    // The list's own background shows through: the rows sit on the banner as before.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    scroll->setWidget(list);
    // As tall as the rows where they are few, at most two and a half rows where they are more:
    // the half row says that the list goes on.
    const QWidget *firstRow = list->findChild<QWidget *>(QStringLiteral("replanning.row"));
    // Rows are taken to be equally tall, so the first one stands for the others. Without rows this
    // is 0 and the list's own height decides below.
    const int rowHeight = firstRow ? firstRow->sizeHint().height() : 0;
    // With a row hint of 36 the limit is int(2.5 * (36 + 7)) = 107. Two rows need 36 + 7 + 36 = 79
    // and show whole; three need 122 and are held to 107, which leaves 21 pixels of the third in
    // view.
    const int most = int(kVisibleCandidateRows * (rowHeight + kCandidateSpacing));
    scroll->setFixedHeight(std::min(list->sizeHint().height(), most));
    m_expandedLayout->addWidget(scroll);
    // Added below the scroll area rather than inside it, so it stays in view while the candidates
    // scroll.
    if (p.adjustedEnd) {
        auto *end = symbolLine(p.adjustedEnd->symbol, p.adjustedEnd->text, TextStyle::caption,
                               AppTheme::color(p.adjustedEnd->color), m_expanded, QFont::DemiBold);
        end->setObjectName(QStringLiteral("replanning.adjustedEnd"));
        m_expandedLayout->addWidget(end);
    }
}

// Paints just the box behind the content; the child widgets draw themselves on top of it.
void ReplanningSupportView::paintEvent(QPaintEvent *)
{
    paintOutlinedBox(this, AppTheme::subtlePanel(), 10);
}
