#include "TaskRow.h"

#include "app/today/TodaySummary.h"
#include "kit/MotionSystem.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/ControlColors.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/RowMenu.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "model/TextHelpers.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace {

// The colour `progress` of the way from `from` to `to` (0 gives `from`, 1 gives `to`).
QColor blend(const QColor &from, const QColor &to, qreal progress)
{
    const auto mix = [progress](float a, float b) { return a + (b - a) * float(progress); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

// The 7-pixel status dot of the status column.
class StatusDot : public QWidget
{
public:
    explicit StatusDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(7, 7);
    }
    void setColor(const QColor &color)
    {
        if (color != m_color) {
            m_color = color;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// The row's two buttons paint themselves: the start-or-stop button in the kit's bordered look,
// "その他" as its symbol alone. A style sheet on each, as the kit's buttons have, gave every row
// styles of its own to build and polish, a good part of what a row cost to show.
class RowButton : public QToolButton
{
public:
    RowButton(bool bordered, QWidget *parent)
        : QToolButton(parent)
        , m_bordered(bordered)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_bordered) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(AppTheme::controlBorder(), 1));
            painter.setBrush(isDown() ? AppTheme::controlPressed() : AppTheme::panel());
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        }
        QRect iconRect(QPoint(), iconSize());
        iconRect.moveCenter(rect().center());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }

private:
    bool m_bordered;
};

// The row as a screen reader meets it: an item of the Today list, named by what the row shows,
// selected while it is the selected row and focused while it carries the keyboard focus mark.
class TaskRowAccessible : public QAccessibleWidget
{
public:
    explicit TaskRowAccessible(TaskRow *row)
        : QAccessibleWidget(row, QAccessible::ListItem)
    {
    }
    TaskRow *row() const { return static_cast<TaskRow *>(widget()); }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return row()->presentation().accessibleName;
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = row()->presentation().isSelected;
        s.focusable = true;
        s.focused = row()->isFocusMarked();
        return s;
    }
};

void sendAccessibleEvent(QWidget *widget, QAccessible::Event type)
{
    QAccessibleEvent event(widget, type);
    QAccessible::updateAccessibility(&event);
}

// A time cell: its text centred, cut with an ellipsis where it is wider than the cell.
ElidedLabel *cellLabel(QWidget *parent, int width, const QString &objectName)
{
    auto *label = new ElidedLabel(parent);
    label->setObjectName(objectName);
    // As high as the row, which is of a fixed height: a new text (every second for a running
    // task's first minute) then lays out nothing beyond the label.
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label->setFixedSize(width, TaskRow::kHeight);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The row's default font: the system font at 13 with digits of equal width.
QFont rowFont()
{
    return AppFonts::monospacedDigits(AppFonts::systemFont(13));
}

} // namespace

QFont TaskRow::titleFont()
{
    return AppFonts::systemFont(14, QFont::DemiBold);
}

QAccessibleInterface *TaskRow::accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TaskRow") && object && object->isWidgetType())
        return new TaskRowAccessible(static_cast<TaskRow *>(object));
    return nullptr;
}

TaskRow::TaskRow(const QUuid &taskID, QWidget *parent)
    : QWidget(parent)
    , m_taskID(taskID)
{
    const QString name = QStringLiteral("row.task.") + uuidText(taskID);
    setObjectName(name);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(rowFont());

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 0, 18, 0);
    layout->setSpacing(0);

    // Cell 1: glyph and planned span.
    // The cells whose texts follow the clock are of a fixed size, as high as the row (whose layout
    // has no vertical margins): a new text lays out its cell alone, never the row and the list.
    auto *timeCell = new QWidget(this);
    timeCell->setFixedSize(TodayColumnWidths::time, kHeight);
    auto *timeLayout = flushRow(timeCell, 8);
    m_glyph = new QLabel(timeCell);
    m_glyph->setObjectName(name + QStringLiteral(".glyph"));
    m_glyph->setFixedWidth(18);
    m_glyph->setAlignment(Qt::AlignCenter);
    timeLayout->addWidget(m_glyph);
    auto *span = new QWidget(timeCell);
    span->setFixedWidth(76);
    auto *spanLayout = flushColumn(span, 1);
    m_plannedStart = new QLabel(span);
    m_plannedStart->setObjectName(name + QStringLiteral(".plannedStart"));
    m_plannedStart->setTextFormat(Qt::PlainText);
    m_plannedStart->setFont(AppFonts::monospacedDigits(AppFonts::systemFont(15, QFont::Bold)));
    m_plannedEnd = new QLabel(span);
    m_plannedEnd->setObjectName(name + QStringLiteral(".plannedEnd"));
    m_plannedEnd->setTextFormat(Qt::PlainText);
    m_plannedEnd->setFont(AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption2, QFont::DemiBold)));
    setTextColor(m_plannedEnd, AppTheme::secondaryText());
    spanLayout->addStretch();
    spanLayout->addWidget(m_plannedStart);
    spanLayout->addWidget(m_plannedEnd);
    spanLayout->addStretch();
    timeLayout->addWidget(span);
    timeLayout->addStretch();
    layout->addWidget(timeCell);

    // Cell 2: title, first step, badges.
    auto *titleCell = new QWidget(this);
    // The title cell takes whatever the fixed cells leave, down to nothing: its content is cut,
    // the row never grows wider than the list.
    titleCell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *titleLayout = new QVBoxLayout(titleCell);
    titleLayout->setSizeConstraint(QLayout::SetNoConstraint);
    m_titleLayout = titleLayout;
    titleLayout->setContentsMargins(0, 0, kTitleGap, 0);
    titleLayout->setSpacing(5);
    m_title = new ElidedLabel(titleCell);
    m_title->setObjectName(name + QStringLiteral(".title"));
    m_title->setFont(titleFont());
    setTextColor(m_title, AppTheme::primaryText());

    m_firstActionLine = new QWidget(titleCell);
    auto *firstLayout = flushRow(m_firstActionLine, 4);
    m_firstActionSymbol = new QLabel(m_firstActionLine);
    setSymbol(m_firstActionSymbol, QStringLiteral("sparkle"), 10, AppTheme::secondaryText());
    m_firstAction = new ElidedLabel(m_firstActionLine);
    m_firstAction->setObjectName(name + QStringLiteral(".firstAction"));
    m_firstAction->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_firstAction, AppTheme::secondaryText());
    firstLayout->addWidget(m_firstActionSymbol);
    firstLayout->addWidget(m_firstAction, 1);

    auto *badges = new QWidget(titleCell);
    auto *badgeLayout = flushRow(badges, 6);
    m_calendarBadge = new CapsuleLabel(7, 2, badges);
    m_calendarBadge->setObjectName(name + QStringLiteral(".calendarBadge"));
    m_sourceSymbol = new QLabel(badges);
    m_sourceText = new QLabel(badges);
    m_sourceText->setObjectName(name + QStringLiteral(".source"));
    m_carriedOverText = new QLabel(QStringLiteral("繰り越し"), badges);
    m_carriedOverText->setObjectName(name + QStringLiteral(".carriedOver"));
    m_calendarName = new ElidedLabel(badges);
    m_calendarName->setObjectName(name + QStringLiteral(".calendarName"));
    for (QLabel *label :
         {static_cast<QLabel *>(m_sourceText), m_carriedOverText, static_cast<QLabel *>(m_calendarName)}) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(AppFonts::font(TextStyle::caption));
        setTextColor(label, AppTheme::secondaryText());
    }
    m_calendarName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    badgeLayout->addWidget(m_calendarBadge);
    badgeLayout->addWidget(m_sourceSymbol);
    badgeLayout->addWidget(m_sourceText);
    badgeLayout->addWidget(m_carriedOverText);
    badgeLayout->addWidget(m_calendarName, 1);
    badgeLayout->addStretch();

    titleLayout->addStretch();
    titleLayout->addWidget(m_title);
    titleLayout->addWidget(m_firstActionLine);
    titleLayout->addWidget(badges);
    titleLayout->addStretch();
    layout->addWidget(titleCell, 1);

    // Cells 3 to 5.
    m_estimate = cellLabel(this, TodayColumnWidths::estimate, name + QStringLiteral(".estimate"));
    m_actual = cellLabel(this, TodayColumnWidths::actual, name + QStringLiteral(".actual"));
    m_remaining = cellLabel(this, TodayColumnWidths::remaining, name + QStringLiteral(".remaining"));
    for (QLabel *label : {m_estimate, m_actual, m_remaining}) {
        setTextColor(label, AppTheme::primaryText());
        layout->addWidget(label);
    }

    // Cell 6: the status column.
    auto *statusCell = new QWidget(this);
    statusCell->setFixedSize(TodayColumnWidths::status, kHeight);
    auto *statusLayout = flushRow(statusCell, 6);
    m_statusDot = new StatusDot(statusCell);
    m_statusText = new QLabel(statusCell);
    m_statusText->setObjectName(name + QStringLiteral(".status"));
    m_statusText->setTextFormat(Qt::PlainText);
    m_statusText->setFont(AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption, QFont::Medium)));
    statusLayout->addStretch();
    statusLayout->addWidget(m_statusDot, 0, Qt::AlignVCenter);
    statusLayout->addWidget(m_statusText, 0, Qt::AlignVCenter);
    statusLayout->addStretch();
    layout->addWidget(statusCell);

    // Cell 7: the row actions.
    auto *actionsCell = new QWidget(this);
    actionsCell->setFixedSize(TodayColumnWidths::actions, kHeight);
    auto *actionsLayout = flushRow(actionsCell, 8);
    m_primary = new RowButton(true, actionsCell);
    m_primary->setObjectName(name + QStringLiteral(".primary"));
    m_primary->setIconSize(QSize(14, 14));
    m_primary->setFixedSize(30, 26);
    m_primary->setFocusPolicy(Qt::NoFocus);
    connect(m_primary, &QToolButton::clicked, this, &TaskRow::triggerPrimary);

    m_moreFrame = new QWidget(actionsCell);
    auto *moreLayout = flushRow(m_moreFrame, 0);
    m_more = new RowButton(false, m_moreFrame);
    m_more->setObjectName(name + QStringLiteral(".more"));
    m_more->setToolTip(QStringLiteral("その他"));
    m_more->setAutoRaise(true);
    m_more->setFixedSize(32, 30);
    m_more->setIconSize(QSize(16, 16));
    m_more->setIcon(symbolIcon(QStringLiteral("ellipsis")));
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setFocusPolicy(Qt::NoFocus);
    m_moreMenu = new RowMenu(m_more);
    m_moreMenu->setObjectName(name + QStringLiteral(".moreMenu"));
    m_more->setMenu(m_moreMenu);
    // Its entries are made when it opens: most rows' menus never do.
    connect(m_moreMenu, &QMenu::aboutToShow, this, &TaskRow::fillMoreMenu);
    connect(m_moreMenu, &RowMenu::closedAfterPointer, this, [this] { Q_EMIT pointerMenuClosed(m_taskID); });
    moreLayout->addStretch();
    moreLayout->addWidget(m_more);

    actionsLayout->addStretch();
    actionsLayout->addWidget(m_primary, 0, Qt::AlignVCenter);
    actionsLayout->addWidget(m_moreFrame, 0, Qt::AlignVCenter);
    layout->addWidget(actionsCell);

    m_statusAnimation = new QVariantAnimation(this);
    m_statusAnimation->setStartValue(0.0);
    m_statusAnimation->setEndValue(1.0);
    m_statusAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_statusAnimation, &QVariantAnimation::valueChanged, this, [this] { applyStatusColors(); });
}

void TaskRow::setPresentation(const TaskRowPresentation &p)
{
    const bool first = !m_hasPresentation;
    // A tick hands every row its presentation again; most have not changed.
    if (!first && p == m_presentation)
        return;
    const TaskRowPresentation old = m_presentation;
    m_presentation = p;
    m_hasPresentation = true;

    if (first || p.glyphSymbol != old.glyphSymbol || p.glyphColor != old.glyphColor)
        setSymbol(m_glyph, p.glyphSymbol, 16, AppTheme::color(p.glyphColor));
    m_plannedStart->setText(p.plannedStartText);
    m_plannedEnd->setText(p.plannedEndText);
    if (first || p.plannedTimeColor != old.plannedTimeColor)
        setTextColor(m_plannedStart, AppTheme::color(p.plannedTimeColor));

    if (m_title->text() != p.title) {
        m_title->setText(p.title);
        m_title->update();
    }
    m_firstActionLine->setVisible(!p.firstAction.isEmpty());
    // Three lines of the Japanese font need a little more height than the row has; they close up.
    // (A layout's spacing set again lays the row out again, even when it stays.)
    if (const int spacing = p.firstAction.isEmpty() ? 5 : 2; m_titleLayout->spacing() != spacing)
        m_titleLayout->setSpacing(spacing);
    if (m_firstAction->text() != p.firstAction) {
        m_firstAction->setText(p.firstAction);
        setAccessibleNameIfChanged(m_firstAction, QStringLiteral("最初の一手、") + p.firstAction);
    }

    m_calendarBadge->setVisible(p.isCalendarTask);
    if (p.isCalendarTask && (first || !old.isCalendarTask))
        m_calendarBadge->setContent(QStringLiteral("Calendar予定"), QStringLiteral("calendar"), AppTheme::violet(),
                                    themeColor(ThemeColor::violet, 0.14),
                                    AppFonts::font(TextStyle::caption, QFont::DemiBold));
    m_sourceSymbol->setVisible(!p.isCalendarTask);
    m_sourceText->setVisible(!p.isCalendarTask);
    if (first || p.sourceSymbol != old.sourceSymbol)
        setSymbol(m_sourceSymbol, p.sourceSymbol, 10, AppTheme::secondaryText());
    m_sourceText->setText(p.sourceText);
    m_carriedOverText->setVisible(p.showsCarriedOverText);
    m_calendarName->setVisible(!p.calendarName.isEmpty());
    m_calendarName->setText(p.calendarName);

    m_estimate->setText(p.estimateText);
    m_actual->setText(p.actualText);
    m_remaining->setText(p.remainingText);

    m_statusText->setText(p.statusText);
    if (!first && p.status != old.status)
        startStatusAnimation(old);
    if (first || p.statusColor != old.statusColor)
        applyStatusColors();

    const PrimaryButtonPresentation &primary = p.primaryButton;
    m_primary->setVisible(primary.visible);
    if (first || primary.symbol != old.primaryButton.symbol)
        m_primary->setIcon(primary.symbol.isEmpty() ? QIcon() : symbolIcon(primary.symbol));
    if (m_primary->toolTip() != primary.help)
        m_primary->setToolTip(primary.help);
    // Every row has the same two buttons: their names say whose they are ("「…」を開始").
    const QString quoted = QStringLiteral("「") + p.title.left(ElidedLabel::kLongestShownText) + QStringLiteral("」");
    setAccessibleNameIfChanged(m_primary, quoted + QStringLiteral("を") + primary.help);
    setAccessibleNameIfChanged(m_more, quoted + QStringLiteral("のその他"));
    m_moreMenu->setRow(this, RowMenu::nameFor(p.title));
    m_primary->setEnabled(primary.enabled);
    m_moreFrame->setFixedWidth(p.moreButtonFrameWidth);

    if (first || p.background != old.background || p.accentBar != old.accentBar)
        update();

    // A screen reader hears what changed, and only that: a start, a stop or a new minute figure
    // renames the row, a new selection changes its selected state.
    if (!first && p.accessibleName != old.accessibleName)
        sendAccessibleEvent(this, QAccessible::NameChanged);
    if (!first && p.isSelected != old.isSelected)
        sendAccessibleEvent(this, p.isSelected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
}

void TaskRow::startStatusAnimation(const TaskRowPresentation &old)
{
    // Starts from what is on screen, which may be the middle of an earlier change.
    const qreal progress = m_statusAnimation->state() == QAbstractAnimation::Running
        ? m_statusAnimation->currentValue().toReal()
        : 1.0;
    m_fromFill = blend(m_fromFill, backgroundFill(old.background), progress);
    m_fromStatusColor = blend(m_fromStatusColor, AppTheme::color(old.statusColor), progress);
    m_statusAnimation->stop();
    m_statusAnimation->setDuration(currentAppMotionPolicy().durationMs(MotionRule::statusChange));
    m_statusAnimation->start();
    applyStatusColors();
}

void TaskRow::applyStatusColors()
{
    QColor color = AppTheme::color(m_presentation.statusColor);
    if (m_statusAnimation->state() == QAbstractAnimation::Running)
        color = blend(m_fromStatusColor, color, m_statusAnimation->currentValue().toReal());
    static_cast<StatusDot *>(m_statusDot)->setColor(color);
    setTextColor(m_statusText, color);
    update();
}

QColor TaskRow::backgroundFill(const RowBackground &background) const
{
    QColor fill = background.selectionColor ? palette().color(QPalette::Active, QPalette::Highlight)
                                            : AppTheme::color(background.color);
    fill.setAlphaF(float(fill.alphaF() * background.opacity));
    return fill;
}

void TaskRow::fillMenu(QMenu *menu, const std::vector<TaskMenuEntry> &entries)
{
    menu->clear();
    for (const TaskMenuEntry &entry : entries) {
        if (entry.isDivider) {
            menu->addSeparator();
            continue;
        }
        QAction *action = entry.symbol.isEmpty() ? menu->addAction(entry.text)
                                                 : menu->addAction(symbolIcon(entry.symbol), entry.text);
        action->setEnabled(entry.enabled);
        RowMenu::setDestructive(action, entry.destructive);
        const TaskAction what = entry.action;
        const QUuid id = m_taskID;
        connect(action, &QAction::triggered, this, [this, id, what] { Q_EMIT actionRequested(id, what); });
    }
}

QMenu *TaskRow::moreMenu()
{
    fillMoreMenu();
    return m_moreMenu;
}

void TaskRow::fillMoreMenu()
{
    // Rebuilding an open menu would pull its items from under the pointer; it catches up the next
    // time it opens.
    if (m_moreMenu->isVisible() || m_moreMenuEntries == m_presentation.moreMenu)
        return;
    fillMenu(m_moreMenu, m_presentation.moreMenu);
    m_moreMenuEntries = m_presentation.moreMenu;
}

void TaskRow::populateContextMenu(QMenu *menu)
{
    fillMenu(menu, m_presentation.contextMenu);
}

void TaskRow::triggerPrimary()
{
    if (m_presentation.primaryButton.visible && m_presentation.primaryButton.enabled)
        Q_EMIT actionRequested(m_taskID, m_presentation.primaryButton.action);
}

void TaskRow::setFocusMarked(bool marked)
{
    if (std::exchange(m_focusMarked, marked) == marked)
        return;
    update();
    // The row takes the focus as a screen reader sees it. From the event loop: the list may be
    // taking the keyboard focus right now, and its own focus event must not come after the row's.
    if (marked) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_focusMarked)
                    sendAccessibleEvent(this, QAccessible::Focus);
            },
            Qt::QueuedConnection);
    }
}

void TaskRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const RowBackground &background = m_presentation.background;
    // Everything lies on the pane's white; a tint is drawn over it.
    painter.fillRect(rect(), AppTheme::background());
    QColor fill = backgroundFill(background);
    if (m_statusAnimation->state() == QAbstractAnimation::Running)
        fill = blend(m_fromFill, fill, m_statusAnimation->currentValue().toReal());
    painter.fillRect(rect(), fill);
    if (m_presentation.accentBar.width > 0)
        painter.fillRect(QRect(0, 0, m_presentation.accentBar.width, height()),
                         AppTheme::color(m_presentation.accentBar.color));
    painter.fillRect(QRect(0, height() - 1, width(), 1), AppTheme::border());
    if (m_focusMarked)
        paintFocusRing(painter, rect().adjusted(2, 2, -2, -2));
}

void TaskRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressPosition = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void TaskRow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && m_draggable && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressed = false;
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void TaskRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (rect().contains(event->position().toPoint()))
            Q_EMIT selectRequested(m_taskID);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

namespace {
bool s_dragInProgress = false;
} // namespace

bool TaskRow::isDragInProgress()
{
    return s_dragInProgress;
}

void TaskRow::startDrag()
{
    auto *mime = new QMimeData;
    mime->setText(uuidText(m_taskID));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    drag->setHotSpot(m_pressPosition);
    s_dragInProgress = true;
    drag->exec(Qt::MoveAction);
    s_dragInProgress = false;
}

void TaskRow::contextMenuEvent(QContextMenuEvent *event)
{
    QPointer<TaskRow> self(this);
    execContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
    if (self)
        event->accept();
}

void TaskRow::execContextMenu(const QPoint &globalPos, bool fromKeyboard)
{
    RowMenu menu;
    // Named after its task, as the row's buttons are.
    menu.setRow(this, RowMenu::nameFor(m_presentation.title));
    connect(&menu, &RowMenu::closedAfterPointer, this, [this] { Q_EMIT pointerMenuClosed(m_taskID); });
    populateContextMenu(&menu);
    menu.openAt(globalPos, fromKeyboard);
}
