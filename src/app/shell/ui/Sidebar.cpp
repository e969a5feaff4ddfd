/*
 * Builds the sidebar, with the application's name and icon on top, the navigation rows below and
 * two buttons at the bottom. A click on a row does not mark it: it sets the selected item in the
 * window state, whose change signal runs refresh(), and that marks the matching row and unmarks
 * the rest. A selection made elsewhere therefore shows in the same way. The bottom buttons
 * likewise set a flag in the window state and open nothing themselves. appIconImage() finds the
 * icon for the header and falls back to a drawn one.
 */
#include "Sidebar.h"

#include "app/shell/SidebarModel.h"
#include "kit/WindowState.h"
#include "kit/ui/ControlColors.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int kRowHeight = 30;
constexpr int kRowFontSize = 13;
} // namespace

// ---- Navigation row

SidebarNavRow::SidebarNavRow(TodaySidebarItem item, QWidget *parent)
    : QAbstractButton(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("sidebar.row.") + SidebarModel::rawValue(item));
    setText(SidebarModel::title(item));
    setAccessibleName(SidebarModel::title(item));
    // The row keeps no checked state of its own, since a click would toggle it before the window
    // state had changed; setSelected() is what marks it.
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(AppFonts::systemFont(kRowFontSize, QFont::Medium));
}

void SidebarNavRow::setSelected(bool selected)
{
    // Refreshing goes through all the rows, so those that stay as they are skip the repaint.
    if (m_selected == selected)
        return;
    m_selected = selected;
    // The selection is otherwise just a colour, which a screen reader cannot tell.
    setAccessibleDescription(selected ? QStringLiteral("選択中") : QString());
    update();
}

QSize SidebarNavRow::sizeHint() const
{
    // The 20 are the left and right margins, 10 each, of the column that holds the rows.
    return {Sidebar::kWidth - 20, kRowHeight};
}

void SidebarNavRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, AppTheme::blue());
    }
    const QColor foreground = m_selected ? AppTheme::onAccent() : AppTheme::primaryText();
    const int iconSize = 15;
    const QRect iconFrame(10, 0, 18, height());
    // Drawn at the present pixel ratio and in the text's colour, so the icon follows both the
    // screen and the selection.
    const QPixmap icon = symbolPixmap(SidebarModel::symbol(m_item), iconSize, foreground, devicePixelRatioF());
    // Centres the icon in its 18-wide frame: (18 - 15) / 2 gives 1, so it starts at x = 11.
    painter.drawPixmap(iconFrame.x() + (iconFrame.width() - iconSize) / 2, (height() - iconSize) / 2, icon);
    painter.setPen(foreground);
    painter.setFont(font());
    // QRect::right() is the last column inside, 27 here, so the text starts at 27 + 1 + 10 = 38.
    // Taking 48 off the width leaves 10 free on the right.
    painter.drawText(QRect(iconFrame.right() + 1 + 10, 0, width() - 48, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
    // Painted last, so that the selection's fill does not cover it. The base class paints nothing
    // here, so without this the focus would not show.
    if (hasFocus())
        paintFocusRing(painter, rect(), 6);
}

void SidebarNavRow::keyPressEvent(QKeyEvent *event)
{
    // Return opens the destination, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // click() emits clicked() as the mouse does, so the keys take the same path to the window
        // state.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- Application icon

// Outside any namespace, as Q_INIT_RESOURCE requires: the resources of a static library are linked
// only when something refers to them.
static void initAssetResources()
{
    Q_INIT_RESOURCE(Assets);
}

QIcon appIconImage()
{
    // The static runs the registration once, at the first call and before the resource path is
    // looked up. The comma gives the void call a value to initialise with.
    static const bool initialised = (initAssetResources(), true);
    Q_UNUSED(initialised);
    if (QFile::exists(QStringLiteral(":/assets/LumenrakeIcon.svg")))
        return QIcon(QStringLiteral(":/assets/LumenrakeIcon.svg"));
    // Second choice, when the resource is not there: the icon set for the application, if it has
    // one.
    if (!QApplication::windowIcon().isNull())
        return QApplication::windowIcon();
    // Last resort, so that callers get an icon to show in any case: a rounded tile with a symbol
    // centred on it (18 + 32 + 18 = 68).
    QPixmap placeholder(68, 68);
    placeholder.fill(Qt::transparent);
    QPainter painter(&placeholder);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = AppTheme::blue();
    // Fades the tile alone; the symbol asks for the blue afresh and keeps its full strength.
    fill.setAlphaF(0.12f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, 68, 68), 16, 16);
    painter.fillPath(shape, fill);
    painter.drawPixmap(18, 18, symbolPixmap(QStringLiteral("line.diagonal"), 32, AppTheme::blue()));
    return QIcon(placeholder);
}

// ---- Sidebar

namespace {

QWidget *identityHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("sidebar.header"));
    header->setAccessibleName(QStringLiteral("Lumenrake"));
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(10);
    auto *icon = new QLabel(header);
    icon->setObjectName(QStringLiteral("sidebar.icon"));
    icon->setFixedSize(34, 34);
    icon->setPixmap(appIconImage().pixmap(34, 34));
    auto *shadow = new QGraphicsDropShadowEffect(icon);
    shadow->setColor(AppTheme::cardShadow());
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    // The label takes ownership of the effect, and an effect serves one widget at a time, so it
    // cannot be shared with another label.
    icon->setGraphicsEffect(shadow);
    layout->addWidget(icon);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *product = new QLabel(QStringLiteral("Lumenrake"), header);
    product->setFont(AppFonts::systemFont(15, QFont::DemiBold));
    setTextColor(product, AppTheme::primaryText());
    auto *tagline = new QLabel(QStringLiteral("今日の時間の流れ"), header);
    tagline->setFont(AppFonts::font(TextStyle::caption2));
    setTextColor(tagline, AppTheme::secondaryText());
    names->addWidget(product);
    names->addWidget(tagline);
    layout->addLayout(names);
    layout->addStretch();
    return header;
}

// Makes a small button that shows an icon and no text, so the tip doubles as its accessible name.
// The icon is drawn once, at the pixel ratio `parent` has at that moment.
QToolButton *bottomButton(const QString &symbol, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFixedSize(24, 24);
    button->setIcon(QIcon(symbolPixmap(symbol, 14, AppTheme::secondaryText(), parent->devicePixelRatioF())));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

} // namespace

Sidebar::Sidebar(AppRoot &root, WindowState &window, QWidget *parent)
    : QWidget(parent)
    , m_root(root)
    , m_window(window)
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // The background is filled from the palette's Window colour, which the child widgets inherit
    // unless they set their own.
    palette.setColor(QPalette::Window, AppTheme::subtlePanel());
    setPalette(palette);

    auto *outer = flushColumn(this, 0);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so the rows stretch with it and no sideways
    // scrolling is needed; a window too low for them scrolls up and down.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // its rows take the focus themselves
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(10, 16, 10, 0);
    column->setSpacing(18);
    column->addWidget(identityHeader(content));

    auto *navigation = new QVBoxLayout;
    navigation->setSpacing(7);
    auto *caption = new QLabel(QStringLiteral("ナビゲーション"), content);
    caption->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(caption, AppTheme::secondaryText());
    caption->setContentsMargins(14, 0, 14, 0);
    navigation->addWidget(caption);
    for (const TodaySidebarItem item : SidebarModel::kItems) {
        auto *row = new SidebarNavRow(item, content);
        // `item` is captured by value because the loop's variable is gone by the time of a click.
        connect(row, &QAbstractButton::clicked, this, [this, item] { m_window.setSelectedSidebarItem(item); });
        navigation->addWidget(row);
        m_rows.push_back(row);
    }
    column->addLayout(navigation);
    // Takes up the spare height, which keeps the rows together at the top.
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(14, 12, 14, 12);
    bar->addStretch();
    auto *feedback = bottomButton(QStringLiteral("paperplane"), QStringLiteral("フィードバックを送る"),
                                  QStringLiteral("sidebar.feedback"), this);
    auto *settings = bottomButton(QStringLiteral("gearshape"), QStringLiteral("設定"),
                                  QStringLiteral("sidebar.settings"), this);
    connect(feedback, &QToolButton::clicked, this, [this] { m_window.setShowingSentryFeedback(true); });
    connect(settings, &QToolButton::clicked, this, [this] { m_window.setShowingSettings(true); });
    bar->addWidget(feedback);
    bar->addWidget(settings);
    outer->addLayout(bar);

    connect(&m_window, &WindowState::selectedSidebarItemChanged, this, &Sidebar::refresh);
    // The signal tells of later changes only, so the selection the window state already has is
    // shown here.
    refresh();
}

void Sidebar::refresh()
{
    // An item that has no row here leaves all of them unmarked.
    for (SidebarNavRow *row : m_rows)
        row->setSelected(row->item() == m_window.selectedSidebarItem());
    // Sent after the last row is set, so listeners find the new selection complete; it comes even
    // when no row changed.
    Q_EMIT refreshed();
}
