/*
 * Lays out a small fixed-size panel for the running task and fills it from a presentation computed
 * from the state. The constructor builds the widgets once and connects the buttons to run(), which
 * looks up the current callback in m_actions at the time of the click. setContent() replaces those
 * callbacks, then compares the new presentation with the last one and touches the widgets only
 * when something differs. The panel therefore stays empty and its buttons do nothing until
 * setContent() has been called.
 */
#include "CompactExecutionPanelView.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

CompactExecutionPanelView::CompactExecutionPanelView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("compactPanel"));
    setFixedSize(kWidth, kHeight);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(7);

    // Header: symbol, title, elapsed time, close.
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *timer = new QLabel(this);
    setSymbol(timer, QStringLiteral("timer"), 15, AppTheme::blue());
    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("compactPanel.title"));
    m_title->setFont(AppFonts::font(TextStyle::headline));
    setTextColor(m_title, AppTheme::primaryText());
    m_elapsed = new QLabel(this);
    m_elapsed->setObjectName(QStringLiteral("compactPanel.elapsed"));
    m_elapsed->setTextFormat(Qt::PlainText);
    // Digits of equal width keep the label from changing size with each tick, say from 1:11 to
    // 1:12, which would shift the title beside it.
    m_elapsed->setFont(AppFonts::monospacedDigits(AppFonts::font(TextStyle::title3, QFont::DemiBold)));
    setTextColor(m_elapsed, AppTheme::primaryText());
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("compactPanel.close"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(18, 18);
    m_close->setIconSize(QSize(16, 16));
    m_close->setIcon(QIcon(symbolPixmap(QStringLiteral("xmark"), 16, AppTheme::secondaryText(), devicePixelRatioF())));
    m_close->setToolTip(QStringLiteral("ミニ実行パネルを閉じる"));
    // The button shows only an icon, so its tooltip doubles as the name for assistive tools.
    m_close->setAccessibleName(m_close->toolTip());
    m_close->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    header->addWidget(timer);
    // The title takes all the spare width and is elided when it is too long, so the elapsed time
    // and the close button keep their full size.
    header->addWidget(m_title, 1);
    header->addSpacing(8);
    header->addWidget(m_elapsed);
    header->addWidget(m_close);
    column->addLayout(header);

    // The first action, only when the task has one.
    m_firstActionRow = new QWidget(this);
    auto *firstRow = flushRow(m_firstActionRow, 4);
    auto *sparkle = new QLabel(m_firstActionRow);
    setSymbol(sparkle, QStringLiteral("sparkle"), 10, AppTheme::secondaryText());
    m_firstAction = new ElidedLabel(m_firstActionRow);
    m_firstAction->setObjectName(QStringLiteral("compactPanel.firstAction"));
    m_firstAction->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_firstAction, AppTheme::secondaryText());
    firstRow->addWidget(sparkle);
    firstRow->addWidget(m_firstAction, 1);
    column->addWidget(m_firstActionRow);

    // The next task and when this task's estimate runs out.
    auto *details = new QHBoxLayout;
    details->setSpacing(16);
    m_next = new ElidedLabel(this);
    m_next->setObjectName(QStringLiteral("compactPanel.next"));
    m_completion = new QLabel(this);
    m_completion->setObjectName(QStringLiteral("compactPanel.completion"));
    m_completion->setTextFormat(Qt::PlainText);
    details->addWidget(makeDetail(QStringLiteral("次"), m_next), 1);
    details->addWidget(makeDetail(QStringLiteral("このタスクの終了予定"), m_completion));
    // This must follow makeDetail(), which sets the caption font on the value label and would
    // overwrite the equal-width digits if they were set earlier.
    m_completion->setFont(AppFonts::monospacedDigits(m_completion->font()));
    column->addLayout(details);

    // Controls.
    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    m_run = new QPushButton(this);
    m_run->setObjectName(QStringLiteral("compactPanel.run"));
    m_complete = new QPushButton(QStringLiteral("完了"), this);
    m_complete->setObjectName(QStringLiteral("compactPanel.complete"));
    m_complete->setIcon(symbolIcon(QStringLiteral("checkmark")));
    m_complete->setAccessibleName(m_complete->text());
    for (QPushButton *button : {m_run, m_complete}) {
        styleButton(button, ButtonLook::bordered, ControlSize::small);
        button->setMinimumWidth(62);
        button->setIconSize(QSize(12, 12));
        // Clicking these buttons leaves the keyboard focus where it was.
        button->setFocusPolicy(Qt::NoFocus);
    }
    m_moveEarlier = makeIconButton(QStringLiteral("arrow.up"), QStringLiteral("実行順を上へ"),
                                   QStringLiteral("compactPanel.moveEarlier"));
    m_moveLater = makeIconButton(QStringLiteral("arrow.down"), QStringLiteral("実行順を下へ"),
                                 QStringLiteral("compactPanel.moveLater"));
    controls->addWidget(m_run);
    controls->addWidget(m_complete);
    controls->addStretch(1);
    controls->addSpacing(4);
    controls->addWidget(m_moveEarlier);
    controls->addWidget(m_moveLater);
    column->addLayout(controls);
    // The stretch takes up the height left over when the first action's row is hidden, so the
    // other rows keep their spacing and stay at the top.
    column->addStretch(1);

    // The lambdas read m_actions when clicked instead of capturing a callback, so setContent() can
    // swap the actions without reconnecting anything.
    connect(m_run, &QPushButton::clicked, this, [this] { run(m_actions.toggleRunning); });
    connect(m_complete, &QPushButton::clicked, this, [this] { run(m_actions.complete); });
    connect(m_moveEarlier, &QToolButton::clicked, this, [this] { run(m_actions.moveEarlier); });
    connect(m_moveLater, &QToolButton::clicked, this, [this] { run(m_actions.moveLater); });
    connect(m_close, &QToolButton::clicked, this, [this] { run(m_actions.close); });
}

// Pairs a caption with a value label the caller has already created. The label is moved into the
// new container and gets its font and color here, so a caller's own font must be set afterwards.
// The container is returned without being added to a layout.
QWidget *CompactExecutionPanelView::makeDetail(const QString &title, QLabel *value)
{
    auto *pair = new QWidget(this);
    auto *row = flushRow(pair, 5);
    auto *titleLabel = new QLabel(title, pair);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(titleLabel, AppTheme::secondaryText());
    value->setParent(pair);
    value->setFont(AppFonts::font(TextStyle::caption, QFont::Medium));
    setTextColor(value, AppTheme::primaryText());
    row->addWidget(titleLabel);
    row->addWidget(value, 1);
    return pair;
}

QToolButton *CompactExecutionPanelView::makeIconButton(const QString &symbol, const QString &label, const QString &name)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    // Without the bordered style's padding, which would leave no room for the symbol in 22 points.
    styleButton(button, ButtonLook::bordered, ControlSize::small, true);
    // This comes to 30 by 22, leaving 9 on either side of the 12-wide symbol and 5 above and below
    // it.
    button->setFixedSize(22 + 8, 18 + 4);
    button->setIconSize(QSize(12, 12));
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// The parameter refers to a member of m_actions, and the callback may lead to setContent(), which
// assigns new actions over it. Calling a copy keeps the function alive until it returns. An action
// that was not set is empty and is skipped.
void CompactExecutionPanelView::run(const std::function<void()> &action)
{
    const std::function<void()> copy = action;
    if (copy)
        copy();
}

void CompactExecutionPanelView::setContent(const CompactExecutionPanelState &state,
                                           const CompactExecutionPanelActions &actions)
{
    // The actions are stored before the early return below: functions cannot be compared, so new
    // ones must take effect even when the visible content is unchanged.
    m_actions = actions;
    const CompactExecutionPanelPresentation p = CompactExecutionPanelPresentation::make(state);
    // m_hasContent makes the first call go through even if its presentation happens to equal the
    // default-constructed one.
    if (m_hasContent && p == m_presentation)
        return;
    // Only the elapsed time changes each second: the button's symbol is looked up only when it does.
    const bool symbolChanged = !m_hasContent || p.runSymbol != m_presentation.runSymbol;
    m_hasContent = true;
    // The old presentation may be overwritten only now, after symbolChanged has been worked out
    // from it.
    m_presentation = p;
    // The elapsed time changes every second and the rest rarely: a name set again unchanged would
    // still go out over the accessibility bus as a change, each second, from every control.
    m_title->setText(p.title);
    setAccessibleNameIfChanged(m_title, p.titleAccessibleName);
    m_elapsed->setText(p.elapsed);
    setAccessibleNameIfChanged(m_elapsed, p.elapsedAccessibleName);
    // An empty first action hides its whole row, symbol included, instead of leaving a symbol
    // without text.
    m_firstActionRow->setVisible(!p.firstAction.isEmpty());
    m_firstAction->setText(p.firstAction);
    setAccessibleNameIfChanged(m_firstAction, p.firstActionAccessibleName);
    m_next->setText(p.nextTask);
    m_completion->setText(p.completionTime);
    m_run->setText(p.runTitle);
    setAccessibleNameIfChanged(m_run, p.runTitle);
    if (symbolChanged)
        m_run->setIcon(symbolIcon(p.runSymbol));
    // At either end of the order the matching button is disabled and not hidden, so the controls
    // do not move.
    m_moveEarlier->setEnabled(p.canMoveEarlier);
    m_moveLater->setEnabled(p.canMoveLater);
}

void CompactExecutionPanelView::paintEvent(QPaintEvent *)
{
    // A plain sheet with a hairline edge: square corners, since rounded ones would need a compositor
    // to be transparent outside them.
    QPainter painter(this);
    // The fill covers the whole widget and must come first, or it would paint over the edge.
    painter.fillRect(rect(), AppTheme::panel());
    painter.setPen(AppTheme::border());
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height. Shrinking by
    // one keeps the right and bottom lines inside: for a width of 100 the right line falls on
    // column 99, the last visible one.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
