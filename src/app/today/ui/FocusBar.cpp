/*
 * Shows the running task and the next task as two halves of equal build, and reports a press of
 * either button with the task and action last presented. setPresentation is the way in: it drops
 * an unchanged value, stores a new one and has showHalf bring both halves up to date. The buttons
 * look up the stored presentation when clicked, so a change of task needs no new connection.
 */
#include "FocusBar.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

FocusBar::FocusBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("focusBar"));
    // The background is the palette's Window colour, which a child widget fills in only with this
    // set.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppTheme::subtlePanel());
    setPalette(pal);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 10, 18, 10);
    layout->setSpacing(18);
    m_running = makeHalf(QStringLiteral("focus.running"));
    m_next = makeHalf(QStringLiteral("focus.next"));
    // Half keeps no pointer to its column, so the column is reached as the label's parent; the
    // label must stay a direct child of it. The equal stretch of 1 gives both halves the same
    // width.
    layout->addWidget(m_running.label->parentWidget(), 1);
    auto *divider = makeDivider(Qt::Vertical, this);
    divider->setFixedHeight(42);
    layout->addWidget(divider, 0, Qt::AlignVCenter);
    layout->addWidget(m_next.label->parentWidget(), 1);

    // The pointers lead to members of the bar and so stay valid as long as the connections. The
    // handler compares addresses to tell the halves apart, which a copy of a Half would defeat.
    for (Half *half : {&m_running, &m_next}) {
        QPushButton *button = half->button;
        connect(button, &QPushButton::clicked, this, [this, half] {
            const FocusItemPresentation &item = half == &m_running ? m_presentation.running : m_presentation.next;
            // A half without a task has nothing to act on; its button is hidden as well.
            if (item.taskID)
                Q_EMIT actionRequested(*item.taskID, item.action);
        });
    }
}

FocusBar::Half FocusBar::makeHalf(const QString &name)
{
    Half half;
    auto *column = new QWidget(this);
    // With its size hint ignored, a long title cannot widen its half at the expense of the other.
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = flushColumn(column, 4);

    half.label = new QLabel(column);
    // By default a label guesses whether its text is rich text; this shows any markup characters
    // as they are.
    half.label->setTextFormat(Qt::PlainText);
    half.label->setFont(AppFonts::font(TextStyle::caption, QFont::DemiBold));
    setTextColor(half.label, AppTheme::secondaryText());

    auto *row = new QWidget(column);
    auto *rowLayout = flushRow(row, 8);
    half.title = new ElidedLabel(row);
    half.title->setObjectName(name + QStringLiteral(".title"));
    half.title->setFont(AppFonts::systemFont(14, QFont::DemiBold));
    half.button = new QPushButton(row);
    half.button->setObjectName(name + QStringLiteral(".button"));
    styleButton(half.button, ButtonLook::bordered, ControlSize::small);
    rowLayout->addWidget(half.title, 1);
    rowLayout->addWidget(half.button);

    // The symbol and the text share one widget, so hiding it removes both from the column
    // together.
    half.firstActionLine = new QWidget(column);
    auto *firstLayout = flushRow(half.firstActionLine, 4);
    auto *sparkle = new QLabel(half.firstActionLine);
    setSymbol(sparkle, QStringLiteral("sparkle"), 10, AppTheme::secondaryText());
    half.firstAction = new ElidedLabel(half.firstActionLine);
    half.firstAction->setObjectName(name + QStringLiteral(".firstAction"));
    half.firstAction->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(half.firstAction, AppTheme::secondaryText());
    firstLayout->addWidget(sparkle);
    firstLayout->addWidget(half.firstAction, 1);

    layout->addWidget(half.label);
    layout->addWidget(row);
    layout->addWidget(half.firstActionLine);
    return half;
}

void FocusBar::showHalf(Half &half, const FocusItemPresentation &item, const FocusItemPresentation &old, bool first)
{
    half.label->setText(item.label);
    half.title->setText(item.title);
    half.title->update();
    // The colour is set only when it changes. On the first call `old` holds just the defaults, and
    // a colour equal to the default would never be applied without `first`.
    if (first || item.titleColor != old.titleColor)
        setTextColor(half.title, AppTheme::color(item.titleColor));
    half.button->setVisible(item.taskID.has_value());
    half.button->setText(item.buttonTitle);
    // "実行中の「…」を停止": whose it is, and apart from the row's own "「…」を停止".
    setAccessibleNameIfChanged(half.button,
                               item.label + QStringLiteral("の「") + item.title.left(ElidedLabel::kLongestShownText)
                                   + QStringLiteral("」を") + item.buttonTitle);
    // The line needs both a task and a first action. Its text and name are updated even while it
    // is hidden, so nothing stale is left when it shows again.
    const bool showsFirstAction = item.taskID && !item.firstAction.isEmpty();
    half.firstActionLine->setVisible(showsFirstAction);
    half.firstAction->setText(item.firstAction);
    setAccessibleNameIfChanged(half.firstAction, QStringLiteral("最初の一手、") + item.firstAction);
}

void FocusBar::setPresentation(const FocusBarPresentation &p)
{
    // The pane hands the bar its presentation every second; most seconds change nothing in it.
    if (m_hasPresentation && p == m_presentation)
        return;
    // The flag lets the first presentation through even when it equals the default one; compared
    // alone it would be dropped and the halves would stay unfilled.
    const bool first = !m_hasPresentation;
    // Copied before the member is overwritten, because showHalf compares the new colours with the
    // previous ones.
    const FocusBarPresentation old = m_presentation;
    m_presentation = p;
    m_hasPresentation = true;
    showHalf(m_running, p.running, old.running, first);
    showHalf(m_next, p.next, old.next, first);
    // Disabling the bar disables both buttons with it, whatever the halves show.
    setEnabled(p.enabled);
}
