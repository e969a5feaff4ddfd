#include "BacklogRow.h"

#include "backlog/ui/BacklogTagLine.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/AdaptiveChipGrid.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/RowMenu.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "model/TextHelpers.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *symbolLabel(const QString &symbol, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    setSymbol(label, symbol, size, AppTheme::secondaryText());
    label->setFixedSize(size, size);
    return label;
}

} // namespace

BacklogRow::BacklogRow(const QUuid &itemID, QWidget *parent)
    : QWidget(parent)
    , m_itemID(itemID)
{
    setObjectName(QStringLiteral("row.backlog.") + uuidText(itemID));
    setAttribute(Qt::WA_Hover, false);
    // The height follows the width (a title takes up to two lines); a fixed vertical policy would
    // cap it at the height of the one-line size hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(6);

    // First line: title and first action beside the estimate.
    auto *firstLine = new QHBoxLayout;
    firstLine->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new InspectorTextLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("backlogRow.title"));
    m_title->setMaximumLines(2);
    m_title->setFont(AppFonts::font(TextStyle::callout, QFont::DemiBold));
    texts->addWidget(m_title);
    m_firstActionLine = new QWidget(this);
    auto *firstActionLayout = flushRow(m_firstActionLine, 4);
    firstActionLayout->addWidget(symbolLabel(QStringLiteral("sparkle"), 10, m_firstActionLine));
    m_firstAction = new ElidedLabel(m_firstActionLine);
    m_firstAction->setObjectName(QStringLiteral("backlogRow.firstAction"));
    m_firstAction->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_firstAction, AppTheme::secondaryText());
    firstActionLayout->addWidget(m_firstAction, 1);
    texts->addWidget(m_firstActionLine);
    firstLine->addLayout(texts, 1);
    m_estimate = new QLabel(this);
    m_estimate->setObjectName(QStringLiteral("backlogRow.estimate"));
    m_estimate->setTextFormat(Qt::PlainText);
    m_estimate->setFont(AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption)));
    setTextColor(m_estimate, AppTheme::secondaryText());
    m_estimate->setContentsMargins(0, 2, 0, 0);
    firstLine->addWidget(m_estimate, 0, Qt::AlignTop);
    layout->addLayout(firstLine);

    // Second line: project, tag chips and the tag menu.
    m_secondLine = new BacklogTagLine(this);
    m_tagMenu = new QToolButton(m_secondLine);
    m_tagMenu->setObjectName(QStringLiteral("backlogRow.tagMenu"));
    m_tagMenu->setAutoRaise(true);
    m_tagMenu->setPopupMode(QToolButton::InstantPopup);
    // The sheet draws the button, focus included: the style's focus mark never reaches it.
    m_tagMenu->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px; }"
                                            " QToolButton::menu-indicator { image: none; width: 0; }")
                             + focusBorderRule(QStringLiteral("QToolButton:focus"), QStringLiteral("0px")));
    m_tagMenu->setIcon(QIcon(symbolPixmap(QStringLiteral("tag.badge.plus"), 12, AppTheme::secondaryText(), 2.0)));
    m_tagMenu->setIconSize(QSize(12, 12));
    m_tagMenu->setToolTip(QStringLiteral("タグを追加"));
    m_tagMenuEntries = new RowMenu(m_tagMenu);
    m_tagMenu->setMenu(m_tagMenuEntries);
    connect(m_tagMenuEntries, &RowMenu::closedAfterPointer, this, &BacklogRow::pointerMenuClosed);
    m_secondLine->setTagMenu(m_tagMenu);
    layout->addWidget(m_secondLine);
}

void BacklogRow::rebind(const QUuid &itemID, BacklogRowActions actions)
{
    m_actions = std::move(actions);
    if (itemID == m_itemID)
        return;
    m_itemID = itemID;
    setObjectName(QStringLiteral("row.backlog.") + uuidText(itemID));
    // The chips and the tag menu's entries act on the item they were made for: make them anew.
    m_hasPresentation = false;
}

void BacklogRow::setCurrent(bool current)
{
    if (current == m_current)
        return;
    m_current = current;
    update();
}

void BacklogRow::setPresentation(const BacklogRowPresentation &presentation, bool selected)
{
    if (m_hasPresentation && presentation == m_presentation && selected == m_selected)
        return;
    const bool tagsChanged = !m_hasPresentation || presentation.chips != m_presentation.chips
        || presentation.menuTags != m_presentation.menuTags;
    const bool sameItem = m_hasPresentation;
    m_presentation = presentation;
    m_hasPresentation = true;
    if (selected != m_selected) {
        m_selected = selected;
        update();
        // A screen reader hears its item chosen or let go; a row handed to another item is that
        // item's row from now on, and tells nothing of the last one.
        if (sameItem && QAccessible::isActive()) {
            QAccessibleEvent event(this, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
            QAccessible::updateAccessibility(&event);
        }
    }
    const BacklogRowPresentation &p = m_presentation;
    m_title->setText(p.title);
    setAccessibleNameIfChanged(this, p.title);
    m_firstAction->setText(p.firstAction);
    m_firstActionLine->setVisible(!p.firstAction.isEmpty());
    m_estimate->setText(p.estimateText);
    m_secondLine->setProject(p.projectName);
    if (tagsChanged)
        applyTags();
    // Every row has a tag menu and may have the same tags: their names say whose they are.
    setAccessibleNameIfChanged(m_tagMenu, u'「' + p.title + QStringLiteral("」にタグを追加"));
    // Its menu says what it is for, as the button does.
    m_tagMenuEntries->setRow(this, m_tagMenu->accessibleName());
    for (qsizetype i = 0; i < p.chips.size() && i < m_secondLine->chipCount(); ++i)
        setAccessibleNameIfChanged(m_secondLine->chip(i),
                                   p.title + QStringLiteral("のタグ「") + p.chips[i].name + u'」');
    m_secondLine->setVisible(p.showsSecondLine);
}

void BacklogRow::applyTags()
{
    // The chips and the menu's entries are kept from item to item and only told what they now
    // stand for: building them (a style sheet per chip, an action per tag of the catalogue) is
    // most of what a row costs when the list hands it to another item. Each acts on the item it
    // was last set up for, as if made anew.
    const auto bindToggle = [this](auto *sender, auto signal, const QUuid &id) {
        QObject::disconnect(sender, signal, this, nullptr);
        connect(sender, signal, this, [toggle = m_actions.toggleTag, id] {
            if (toggle)
                toggle(id);
        });
    };
    const QList<BacklogTag> &chips = m_presentation.chips;
    m_secondLine->setChipCount(chips.size());
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const BacklogTag &tag = chips[i];
        NameChip *chip = m_secondLine->chip(i);
        chip->setObjectName(QStringLiteral("backlogRow.tag.") + uuidText(tag.id));
        chip->setName(tag.name);
        chip->setWholeNameToolTip(QStringLiteral("タグを外す"));
        chip->setAccessibleDescription(QStringLiteral("タグを外す"));
        bindToggle(chip, &QPushButton::clicked, tag.id);
    }

    const QList<BacklogTag> &menuTags = m_presentation.menuTags;
    QList<QAction *> entries = m_tagMenuEntries->actions();
    for (qsizetype i = menuTags.size(); i < entries.size(); ++i)
        m_tagMenuEntries->removeAction(entries[i]);
    for (qsizetype i = 0; i < menuTags.size(); ++i) {
        const BacklogTag &tag = menuTags[i];
        QAction *action = nullptr;
        if (i < entries.size()) {
            action = entries[i];
        } else if (!m_spareEntries.isEmpty()) {
            action = m_spareEntries.takeLast();
            m_tagMenuEntries->addAction(action);
        } else {
            action = m_tagMenuEntries->addAction(QString());
        }
        const QString text = plainMnemonicText(tag.name);
        if (action->text() != text)
            action->setText(text);
        bindToggle(action, &QAction::triggered, tag.id);
    }
    for (qsizetype i = menuTags.size(); i < entries.size(); ++i)
        m_spareEntries.append(entries[i]);
    m_tagMenu->setVisible(!menuTags.isEmpty());
    m_secondLine->arrange();
}

void BacklogRow::populateContextMenu(QMenu *menu)
{
    const auto add = [this, menu](const QString &symbol, const QString &text,
                                  std::function<void()> BacklogRowActions::*slot) {
        QAction *action = menu->addAction(symbolIcon(symbol), text);
        connect(action, &QAction::triggered, this, [act = m_actions.*slot] { call(act); });
        return action;
    };
    add(QStringLiteral("sun.max"), QStringLiteral("今日へ追加"), &BacklogRowActions::moveToToday);
    add(QStringLiteral("calendar"), QStringLiteral("明日へ追加"), &BacklogRowActions::moveToTomorrow);
    menu->addSeparator();
    RowMenu::setDestructive(add(QStringLiteral("trash"), QStringLiteral("削除"), &BacklogRowActions::remove), true);
}

void BacklogRow::call(const std::function<void()> &action)
{
    if (action)
        action();
}

void BacklogRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The accent colour, also while the window is not active.
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    QColor fill = m_selected ? accent : AppTheme::panel();
    // The border as it shows over the card's panel colour, which the list around the card shares,
    // as one opaque colour: Qt's raster engine blends a translucent outline of more than a few dozen
    // pixel rows in pieces handed to its thread pool and waits for them, which on a busy machine
    // cost more than the rest of the row's painting. The opaque colour gives the same pixels.
    QColor stroke = m_selected ? accent : AppTheme::over(AppTheme::border(), AppTheme::panel());
    if (m_selected) {
        fill.setAlphaF(0.1f);
        stroke.setAlphaF(0.35f);
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(path, fill);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(path);
    if (m_current)
        paintFocusRing(painter, rect(), kCornerRadius); // the keyboard's place
}

void BacklogRow::mousePressEvent(QMouseEvent *event)
{
    // Taken here so that the release comes back to the card; a chip or the tag menu takes its own.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BacklogRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        call(m_actions.select);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void BacklogRow::execContextMenu(const QPoint &globalPos, bool fromKeyboard)
{
    QPointer<BacklogRow> self(this);
    RowMenu menu;
    menu.setRow(this, RowMenu::nameFor(m_presentation.title));
    connect(&menu, &RowMenu::closedAfterPointer, this, &BacklogRow::pointerMenuClosed);
    populateContextMenu(&menu);
    menu.openAt(globalPos, fromKeyboard);
    if (self)
        Q_EMIT contextMenuClosed();
}

void BacklogRow::contextMenuEvent(QContextMenuEvent *event)
{
    QPointer<BacklogRow> self(this);
    execContextMenu(event->globalPos(), event->reason() == QContextMenuEvent::Keyboard);
    if (self)
        event->accept();
}
