/*
 * Draws one estimate card: a heading, a row for each presented suggestion and a confirmation line
 * with its undo button. The card object holds the state; refresh() reads its presentation and
 * brings the widgets in line, reusing a row while its suggestion is unchanged. Toggling, hiding
 * and undoing go straight to the card, whereas adopting and putting off pass through the card
 * view, which also announces them. Before anything is hidden, placeFocusLeaving() moves the
 * keyboard focus out of what is about to go, so refresh() depends on the order of its steps.
 */
#include "learning/ui/EstimateSuggestionCardView.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusLanding.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/RowMenu.h"
#include "kit/ui/SheetParts.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "model/DateHelpers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace EstimateSuggestions;

namespace {

// The row button as assistive technologies see it: a button with a value.
class SuggestionToggleAccessible : public QAccessibleWidget
{
public:
    // The casts below rely on this constructor: it accepts nothing but a SuggestionToggleButton,
    // so widget() is one.
    explicit SuggestionToggleAccessible(SuggestionToggleButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<SuggestionToggleButton *>(widget())->accessibleValue();
        return QAccessibleWidget::text(t);
    }
    // The press action is listed first, ahead of what the base class offers.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &name) override
    {
        // click() emits the same signal as a mouse press, so a press from an assistive technology
        // toggles the row in the same way.
        if (name == pressAction())
            static_cast<SuggestionToggleButton *>(widget())->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

QLabel *symbolLabel(const QString &symbol, TextStyle style, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setSymbol(label, symbol, AppFonts::pixelSize(style) + 1, color);
    return label;
}

QPushButton *actionButton(const QString &text, const char *objectName, ButtonLook look, QWidget *parent)
{
    QPushButton *button = sheetButton(text, QString::fromLatin1(objectName), parent);
    styleButton(button, look, ControlSize::small);
    return button;
}

} // namespace

// Qt calls an installed factory with the class name of the object, so the string must change along
// with the class. The null result for other objects lets Qt go on to its other factories.
QAccessibleInterface *SuggestionToggleButton::accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("SuggestionToggleButton") && object && object->isWidgetType())
        return new SuggestionToggleAccessible(static_cast<SuggestionToggleButton *>(object));
    return nullptr;
}

SuggestionToggleButton::SuggestionToggleButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Reachable by Tab as well as by click; QAbstractButton then handles the space key itself.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// The button draws no more than its focus frame. What the user sees on it are the child labels the
// row places inside.
void SuggestionToggleButton::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// The title, the change and the evidence are written here and not touched again. A changed
// suggestion therefore needs a new row, which refresh() sees to; what may vary for the same
// suggestion goes through setRow().
SuggestionRowView::SuggestionRowView(Card &card, const Row &row, QWidget *parent)
    : QWidget(parent)
    , m_suggestion(row.suggestion)
{
    setObjectName(QStringLiteral("learning.suggestion.row"));
    const CardTexts texts = cardTexts(card.kind());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 3, 0, 3);
    column->setSpacing(8);

    m_toggle = new SuggestionToggleButton(this);
    m_toggle->setObjectName(QStringLiteral("learning.suggestion.toggle"));
    auto *face = flushRow(m_toggle, 8);
    m_chevron = new QLabel(m_toggle);
    QWidget *title = nullptr;
    if (texts.titleWraps) {
        QLabel *wrapped = sheetLabel(m_suggestion.title, TextStyle::subheadline, AppTheme::primaryText(), m_toggle,
                                     QFont::Medium);
        wrapped->setWordWrap(true);
        title = wrapped;
    } else {
        title = sheetTitle(m_suggestion.title, TextStyle::subheadline, QFont::Medium, m_toggle);
    }
    title->setObjectName(QStringLiteral("learning.suggestion.title"));
    QLabel *change = sheetLabel(row.change, TextStyle::caption, AppTheme::primaryText(), m_toggle, QFont::DemiBold);
    change->setObjectName(QStringLiteral("learning.suggestion.change"));
    // Digits of equal width keep the figures from shifting between rows.
    change->setFont(AppFonts::monospacedDigits(change->font()));
    face->addWidget(m_chevron, 0, Qt::AlignVCenter);
    face->addWidget(title, 1);
    face->addWidget(change, 0, Qt::AlignVCenter);
    // Mouse events pass through the labels to the button beneath, so the whole line acts as one
    // target.
    for (QWidget *part : {static_cast<QWidget *>(m_chevron), title, static_cast<QWidget *>(change)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_toggle);

    m_details = new QWidget(this);
    m_details->setObjectName(QStringLiteral("learning.suggestion.details"));
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(18, 0, 0, 0);
    details->setSpacing(8);
    QLabel *evidence = sheetLabel(m_suggestion.evidence, TextStyle::caption, AppTheme::secondaryText(), m_details);
    evidence->setObjectName(QStringLiteral("learning.suggestion.evidence"));
    evidence->setWordWrap(true);
    details->addWidget(evidence);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    QPushButton *adopt = actionButton(texts.adoptTitle, "learning.suggestion.adopt", ButtonLook::prominent, m_details);
    QPushButton *later = actionButton(QStringLiteral("後で"), "learning.suggestion.later", ButtonLook::bordered,
                                      m_details);
    // Named by setRow: each card has one, and the name says whose suggestion it acts on.
    auto *more = m_more = new QToolButton(m_details);
    more->setObjectName(QStringLiteral("learning.suggestion.more"));
    more->setIcon(symbolIcon(QStringLiteral("ellipsis")));
    more->setAutoRaise(true);
    // One click opens the menu without a delay. The style sheet below removes the arrow Qt would
    // draw for it, leaving the plain ellipsis.
    more->setPopupMode(QToolButton::InstantPopup);
    more->setToolButtonStyle(Qt::ToolButtonIconOnly);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    // The button is the parent, and so the owner, of the menu: setMenu() alone would not take
    // ownership.
    auto *menu = new RowMenu(more);
    menu->setObjectName(QStringLiteral("learning.suggestion.menu"));
    menu->setRow(this, RowMenu::nameFor(m_suggestion.title));
    QAction *hide = menu->addAction(texts.hideTitle);
    more->setMenu(menu);
    actions->addWidget(adopt);
    actions->addWidget(later);
    actions->addWidget(more);
    actions->addStretch(1);
    details->addLayout(actions);
    column->addWidget(m_details);

    // `row` is only sure to exist during this constructor, so the connections capture a copy of
    // the id. They also keep a bare pointer to the card, which must outlive the row.
    const QUuid id = m_suggestion.id;
    Card *target = &card;
    connect(m_toggle, &QAbstractButton::clicked, this, [target, id] { target->toggle(id); });
    // Adopting and putting off leave the row as signals because the card view has to announce
    // them; toggling and hiding need nothing beyond the card.
    connect(adopt, &QPushButton::clicked, this, &SuggestionRowView::adoptRequested);
    connect(later, &QPushButton::clicked, this, &SuggestionRowView::putOffRequested);
    connect(hide, &QAction::triggered, this, [target, id] { target->hide(id); });
    // Comes last, since it writes to the chevron, the toggle, the menu button and the details made
    // above.
    setRow(row);
}

// Sets the parts that follow the row's state, such as whether it is expanded. It can run on every
// refresh() without losing the keyboard focus, because the widgets stay the same.
void SuggestionRowView::setRow(const Row &row)
{
    setSymbol(m_chevron, row.chevronSymbol, AppFonts::pixelSize(TextStyle::caption2) + 1, AppTheme::secondaryText());
    setAccessibleNameIfChanged(m_toggle, row.accessibleName);
    m_toggle->setAccessibleDescription(row.accessibleDescription);
    m_toggle->setAccessibleValue(row.accessibleValue);
    m_toggle->setToolTip(row.accessibleDescription);
    setAccessibleNameIfChanged(m_more, row.moreName);
    m_more->setToolTip(row.moreName);
    m_details->setVisible(row.expanded);
}

// Builds the fixed frame with no rows in it. The card starts hidden, and it is refresh() that
// fills it and decides whether it shows.
EstimateSuggestionCardView::EstimateSuggestionCardView(Card &card, QWidget *parent)
    : SoftPanel(parent)
    , m_card(card)
{
    const CardTexts texts = cardTexts(card.kind());
    setObjectName(card.kind() == Kind::task ? QStringLiteral("learning.taskCard")
                                            : QStringLiteral("learning.routineCard"));
    setAccessibleNameIfChanged(this, texts.heading);
    contentLayout()->setSpacing(10);
    contentLayout()->addWidget(symbolLine(texts.headingSymbol, texts.heading, TextStyle::headline,
                                          AppTheme::primaryText(), this, QFont::DemiBold));
    QLabel *explanation = sheetLabel(texts.explanation, TextStyle::caption, AppTheme::secondaryText(), this);
    explanation->setWordWrap(true);
    contentLayout()->addWidget(explanation);
    // Made without a parent widget, because addLayout() on the next line takes it over.
    m_rowsLayout = flushColumn(nullptr, 10);
    contentLayout()->addLayout(m_rowsLayout);

    m_confirmation = new QWidget(this);
    m_confirmation->setObjectName(QStringLiteral("learning.confirmation"));
    m_confirmation->setAccessibleName(QStringLiteral("見積の更新"));
    auto *line = flushRow(m_confirmation, 8);
    line->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), TextStyle::caption, AppTheme::secondaryText(),
                                m_confirmation));
    m_confirmationText = sheetLabel(QString(), TextStyle::caption, AppTheme::secondaryText(), m_confirmation);
    m_confirmationText->setObjectName(QStringLiteral("learning.confirmation.text"));
    line->addWidget(m_confirmationText);
    line->addStretch(1);
    m_undo = actionButton(QStringLiteral("取り消す"), "learning.confirmation.undo", ButtonLook::link, m_confirmation);
    line->addWidget(m_undo);
    connect(m_undo, &QPushButton::clicked, this, [this] { m_card.undo(); });
    contentLayout()->addWidget(m_confirmation);
    m_confirmation->hide();
    hide();
}

// Works in a fixed order: read the presentation, move the focus, then reuse, create or remove
// rows, and lay them out anew only if their set, order or widgets changed. The confirmation line
// follows at the end.
void EstimateSuggestionCardView::refresh()
{
    Presentation p = m_card.presentation();
    // appear() runs only on the step from hidden to shown, not on each redraw. The presentation is
    // read again after it so that the rows come from the card's state as appear() left it.
    if (p.shown && !m_wasShown) {
        m_card.appear();
        p = m_card.presentation();
    }
    m_wasShown = p.shown;
    // Must come before the first hide: Qt moves the focus by itself when the focused widget
    // disappears, and the place to leave from would be lost.
    placeFocusLeaving(p);
    setVisible(p.shown);

    QList<QUuid> ids;
    for (const Row &row : p.rows)
        ids << row.suggestion.id;
    QHash<QUuid, SuggestionRowView *> kept;
    // Compares the order too, so the same rows in a new sequence are laid out again.
    bool relayout = ids != m_rowIDs;
    for (const Row &row : p.rows) {
        // take() empties m_rows of what is still needed, so the entries left after the loop are
        // the rows to remove. With A, B and C on screen and B and D presented, B is taken, D is
        // created, and A and C remain.
        SuggestionRowView *view = m_rows.take(row.suggestion.id);
        if (view && !(view->suggestion() == row.suggestion)) {
            // deleteLater() keeps the old row alive until control is back in the event loop, so a
            // click handler of one of its own buttons can finish even when it leads here.
            view->hide();
            view->deleteLater();
            view = nullptr;
        }
        if (!view) {
            view = new SuggestionRowView(m_card, row, this);
            // A copy, since the connections live longer than the presentation this row belongs to.
            const Suggestion suggestion = row.suggestion;
            connect(view, &SuggestionRowView::adoptRequested, this, [this, suggestion] { adopt(suggestion); });
            connect(view, &SuggestionRowView::putOffRequested, this, [this, suggestion] { putOff(suggestion); });
            relayout = true;
        }
        view->setRow(row);
        kept.insert(row.suggestion.id, view);
    }
    for (SuggestionRowView *gone : std::as_const(m_rows)) {
        gone->hide();
        gone->deleteLater();
    }
    // Deletes only the layout items; the row widgets belong to the card view and are put back in
    // the presented order. Removed rows lose their place here as well, because a missing id always
    // makes the lists differ.
    if (relayout) {
        while (m_rowsLayout->count() > 0)
            delete m_rowsLayout->takeAt(0);
        for (const QUuid &id : ids) {
            m_rowsLayout->addWidget(kept.value(id));
            kept.value(id)->show();
        }
    }
    m_rows = kept;
    m_rowIDs = ids;

    m_confirmation->setVisible(p.confirmation.has_value());
    // Without a confirmation the old text stays in the hidden label. The undo button shows only
    // while the change can still be taken back.
    if (p.confirmation) {
        m_confirmationText->setText(p.confirmation->text);
        m_undo->setVisible(p.confirmation->undoable);
    }
}

void EstimateSuggestionCardView::adopt(const Suggestion &suggestion)
{
    // The outcome is read back from the card: the id must be gone from the visible suggestions and
    // a confirmation must be present. If either is missing, nothing is announced.
    m_card.adopt(suggestion.id);
    // Adopted, the suggestion is put off for today and leaves the card; refused, it stays.
    const std::vector<Suggestion> visible = m_card.visibleSuggestions();
    const bool adopted = std::none_of(visible.begin(), visible.end(),
                                      [&suggestion](const Suggestion &s) { return s.id == suggestion.id; });
    if (!adopted || !m_card.presentation().confirmation)
        return;
    // The title comes from the copy held by the row's connection, so it can still be read after
    // the card has let the suggestion go.
    const QString quoted = u'「' + suggestion.title + u'」';
    // Said now; the keyboard moves on as the card is drawn again (placeFocusLeaving), after it.
    announce(this,
             quoted + QStringLiteral("の見積を") + minutesText(suggestion.recommendedMinutes)
                 + QStringLiteral("に更新しました"));
    // "取り消す" alone would not say what it takes back, so the name carries the title of the
    // suggestion just adopted.
    setAccessibleNameIfChanged(m_undo, quoted + QStringLiteral("の見積の更新を取り消す"));
}

void EstimateSuggestionCardView::putOff(const Suggestion &suggestion)
{
    m_card.dismissForToday(suggestion.id);
    // Said by the sheet, not the card: the card hides with its last row, and what it holds goes
    // unheard. The keyboard moves on as the card is drawn again (placeFocusLeaving), after it.
    announce(window(), u'「' + suggestion.title + QStringLiteral("」の見積提案を明日まで表示しません"));
}

// Finds a new place for the keyboard focus when the widget holding it is about to go. It tries the
// undo button, then the first other row that stays, then a neighbour of the card. refresh() calls
// it while m_rows still holds the rows on screen, which is what `next` is compared with.
void EstimateSuggestionCardView::placeFocusLeaving(const Presentation &next)
{
    QWidget *focused = QApplication::focusWidget();
    // Focus outside this card is left alone, so a redraw never pulls the keyboard away from
    // another part of the window.
    if (!focused || !isAncestorOf(focused))
        return;
    const auto staysIn = [&next](const QUuid &id) {
        return std::any_of(next.rows.begin(), next.rows.end(),
                           [&id](const Row &row) { return row.suggestion.id == id; });
    };
    const bool inConfirmation = m_confirmation->isAncestorOf(focused);
    // The focus sits either in the confirmation or in a row, so at most one of them is found to be
    // leaving.
    QWidget *leaving = inConfirmation && !next.confirmation ? m_confirmation : nullptr;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it.value()->isAncestorOf(focused) && !staysIn(it.key()))
            leaving = it.value();
    }
    if (!leaving)
        return;
    // From a row that went with its adopted suggestion: onto "取り消す", shown before the row hides.
    if (!inConfirmation && next.confirmation && next.confirmation->undoable) {
        // Shown first because Qt gives the focus at once only to a visible widget. refresh() sets
        // the visibility and the text of the line afterwards.
        m_confirmation->show();
        m_undo->show();
        m_undo->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A row that stays, first in the card.
    for (const Row &row : next.rows) {
        // A suggestion that is new in `next` has no view yet and is passed over. With A focused
        // and put off while B stays, the focus lands on B's toggle.
        if (SuggestionRowView *view = m_rows.value(row.suggestion.id); view && !view->isAncestorOf(focused)) {
            view->toggleButton()->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Else what comes first beside the card (or beside what leaves, while the card stays) within
    // the column of sections it stands in, never the footer of a sheet.
    QWidget *scope = window();
    // The nearest scroll area above the card sets the limit; without one the whole window does.
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            scope = area->widget();
            break;
        }
    }
    // If the card goes as a whole, the search starts from the card itself, since none of its parts
    // will remain. When no neighbour is found, the focus is left for Qt to place.
    if (QWidget *beside = showingTabStopBeside(next.shown ? leaving : this, scope))
        beside->setFocus(Qt::OtherFocusReason);
}
