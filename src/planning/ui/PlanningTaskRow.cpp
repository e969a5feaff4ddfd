/*
 * Shows one task of the plan and turns the user's input into signals. setPresentation stores the
 * row's data in m_row, and showEstimate writes its estimate into the field. Typing sets
 * m_estimateTyped, and the end of editing leads to commitEstimate, which parses and bounds the
 * text, shows the result and emits it. showEstimate clears the flag each time, so one piece of
 * typing is committed at most once.
 */
#include "PlanningTaskRow.h"

#include "engine/Estimates.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/RowMenu.h"
#include "kit/ui/SheetParts.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextWidgets.h"
#include "model/TextHelpers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A row's symbol buttons paint themselves: the symbol, and the focus ring while they have the
// keyboard focus. A style sheet on each, as before, gave every row of the sheet styles of its own
// to build and polish, about half of what a row cost (a day of 50 calendar events lists 50).
class SymbolButton : public QToolButton
{
public:
    SymbolButton(const QString &symbol, const QString &objectName, QWidget *parent)
        : QToolButton(parent)
    {
        setObjectName(objectName);
        setIcon(symbolIcon(symbol));
        setIconSize(QSize(14, 14));
        setAutoRaise(true);
        // The symbol with room around it for the 2-pixel ring and a pixel of air inside it.
        setFixedSize(22, 22);
    }

protected:
    // The base class's painting is not called, so no frame, hover look or menu arrow is drawn.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QRect iconRect(QPoint(), iconSize());
        // Centred, the 14-pixel symbol leaves 4 pixels on each side of a 22-pixel button, and 7
        // left and right when the button is 28 wide.
        iconRect.moveCenter(rect().center());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        if (hasFocus())
            paintFocusRing(painter, rect(), 3);
    }
};

} // namespace

PlanningTaskRow::PlanningTaskRow(const QUuid &taskID, QWidget *parent)
    : QWidget(parent)
    , m_taskID(taskID)
{
    setObjectName(QStringLiteral("planning.row.") + uuidText(taskID));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(11, 11, 11, 11);
    row->setSpacing(12);

    m_position = sheetLabel(QString(), TextStyle::caption, AppTheme::secondaryText(), this, QFont::DemiBold);
    m_position->setObjectName(QStringLiteral("planning.row.position"));
    // A fixed width keeps the titles of all rows starting at the same place, whatever the
    // position's text.
    m_position->setFixedWidth(24);
    m_position->setAlignment(Qt::AlignCenter);
    row->addWidget(m_position);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = sheetTitle(QString(), TextStyle::body, QFont::Medium, this);
    m_title->setObjectName(QStringLiteral("planning.row.title"));
    m_source = sheetLabel(QString(), TextStyle::caption2, AppTheme::secondaryText(), this);
    m_source->setObjectName(QStringLiteral("planning.row.source"));
    titles->addWidget(m_title);
    titles->addWidget(m_source);
    // The titles alone stretch; the estimate and the buttons stay at the right edge.
    row->addLayout(titles, 1);

    auto *estimate = new QHBoxLayout;
    estimate->setSpacing(5);
    m_estimate = new QLineEdit(this);
    m_estimate->setObjectName(QStringLiteral("planning.row.estimate"));
    m_estimate->setFixedWidth(54);
    m_estimate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_estimate->setPlaceholderText(QStringLiteral("見積"));
    estimate->addWidget(m_estimate);
    estimate->addWidget(sheetLabel(QStringLiteral("分"), TextStyle::caption, AppTheme::secondaryText(), this));
    row->addLayout(estimate);
    // textEdited comes only from the user's editing, not from setText, so showEstimate never marks
    // its own text as typed.
    connect(m_estimate, &QLineEdit::textEdited, this, [this] { m_estimateTyped = true; });
    // Return and a loss of focus both end up here. After Return has committed, the flag is clear
    // and the later loss of focus commits nothing.
    connect(m_estimate, &QLineEdit::editingFinished, this, &PlanningTaskRow::commitEstimate);

    m_up = new SymbolButton(QStringLiteral("chevron.up"), QStringLiteral("planning.row.up"), this);
    m_up->setToolTip(QStringLiteral("ひとつ上へ"));
    m_down = new SymbolButton(QStringLiteral("chevron.down"), QStringLiteral("planning.row.down"), this);
    m_down->setToolTip(QStringLiteral("ひとつ下へ"));
    // The signals carry no ID; whoever connects to the row has to know which task it stands for.
    connect(m_up, &QToolButton::clicked, this, &PlanningTaskRow::moveUpRequested);
    connect(m_down, &QToolButton::clicked, this, &PlanningTaskRow::moveDownRequested);
    row->addWidget(m_up);
    row->addWidget(m_down);

    m_menu = new SymbolButton(QStringLiteral("ellipsis.circle"), QStringLiteral("planning.row.menu"), this);
    // Only the width changes; the height stays at the 22 pixels set by the constructor.
    m_menu->setFixedWidth(28);
    // A press opens the menu at once, so the button needs no clicked handler.
    m_menu->setPopupMode(QToolButton::InstantPopup);
    auto *menu = m_menuEntries = new RowMenu(m_menu);
    QAction *tomorrow = menu->addAction(symbolIcon(QStringLiteral("arrow.right")), QStringLiteral("明日へ送る"));
    tomorrow->setObjectName(QStringLiteral("planning.row.tomorrow"));
    QAction *remove = menu->addAction(symbolIcon(QStringLiteral("tray")), QStringLiteral("今日から外す"));
    remove->setObjectName(QStringLiteral("planning.row.remove"));
    connect(tomorrow, &QAction::triggered, this, &PlanningTaskRow::carryToTomorrowRequested);
    connect(remove, &QAction::triggered, this, &PlanningTaskRow::removeFromTodayRequested);
    m_menu->setMenu(menu);
    row->addWidget(m_menu);
}

void PlanningTaskRow::setPresentation(const PlanningSheet::TaskRow &row)
{
    // Stored before anything is shown, since showEstimate reads the estimate from m_row.
    m_row = row;
    m_position->setText(row.position);
    m_title->setText(row.title);
    m_title->update();
    m_source->setText(row.sourceLabel);
    m_estimate->setReadOnly(!row.estimateEditable);
    m_estimate->setToolTip(row.estimateEditable ? QString()
                                                : QStringLiteral("Calendarの予定の長さに合わせて更新されます"));
    setAccessibleNameIfChanged(m_estimate, row.title + QStringLiteral("の見積時間"));
    // With "40" half entered, a refresh that brings 30 changes m_row but leaves the text, so
    // Return still commits 40. Should the typing be dropped, the field goes to 30, not to the
    // older value.
    if (!m_estimate->hasFocus())
        showEstimate();
    m_up->setEnabled(row.canMoveUp);
    setAccessibleNameIfChanged(m_up, row.title + QStringLiteral("をひとつ上へ"));
    m_down->setEnabled(row.canMoveDown);
    setAccessibleNameIfChanged(m_down, row.title + QStringLiteral("をひとつ下へ"));
    setAccessibleNameIfChanged(m_menu, row.title + QStringLiteral("の調整"));
    m_menu->setToolTip(row.title + QStringLiteral("の調整"));
    m_menuEntries->setRow(this, RowMenu::nameFor(row.title));
}

void PlanningTaskRow::showEstimate()
{
    // The same text again would be announced as deleted and typed anew.
    const QString shown = DirectMinuteField::format(m_row.estimate, locale());
    if (m_estimate->text() != shown)
        m_estimate->setText(shown);
    m_estimateTyped = false;
}

void PlanningTaskRow::discardTypedEstimate()
{
    // Unlike setPresentation, this replaces the text even while the field has the focus; with the
    // flag cleared, commitEstimate then returns at its first test.
    showEstimate();
}

void PlanningTaskRow::commitEstimate()
{
    // The field also finishes editing when it merely loses the focus, for instance when the sheet
    // closes under it: only text the user typed is an estimate to commit.
    if (!m_estimateTyped)
        return;
    // The row may have become read-only after the user typed, since setPresentation leaves a
    // focused field's text and flag alone. The typed text then gives way to the stored estimate.
    if (!m_row.estimateEditable) {
        showEstimate();
        return;
    }
    const std::optional<qint64> typed = DirectMinuteField::parse(m_estimate->text(), locale());
    // Text that does not parse puts the last estimate back, and no signal goes out.
    if (!typed) {
        showEstimate();
        return;
    }
    const qint64 minutes = boundedEstimate(*typed);
    // The bounded value is stored and shown before the signal, so the field reads what is
    // committed even where that differs from the typed number. It also clears the flag first: if a
    // receiver takes the focus away, the editingFinished that follows does not commit again.
    m_row.estimate = minutes;
    showEstimate();
    Q_EMIT estimateCommitted(minutes);
}

void PlanningTaskRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The estimate is formatted by the widget's locale and has to be written anew when that
    // changes; a field in use keeps its text.
    if (event->type() == QEvent::LocaleChange && !m_estimate->hasFocus())
        showEstimate();
}

void PlanningTaskRow::paintEvent(QPaintEvent *)
{
    paintOutlinedBox(this, AppTheme::panel(), 8);
}
