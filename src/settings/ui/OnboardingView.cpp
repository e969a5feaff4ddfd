/*
 * Shows the onboarding cards one at a time, with a step list on the left and the card, step
 * capsules and buttons on the right. The selected card's id is the central state: rows, keyboard
 * moves and buttons go through select(), which announces the card, has showSelection() write it
 * into the widgets and starts the fade. Card ids also serve as indexes into the row list, so they
 * must run from 0 in the order of cards(). The dialog around the view turns Escape and Return into
 * its actions and refuses to close until it is released.
 */
#include "OnboardingView.h"

#include "kit/MotionSystem.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/QtInternals.h"
#include "kit/ui/RovingFocus.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "settings/OnboardingContent.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What a widget of the view is to a screen reader, when it is not what its class says: the step
// list is a list of pages and each row a page of it, selected while its card is shown. As the
// checkable buttons they are, the rows read as check boxes, "checked" for the card shown.
constexpr char kAccessibleRoleProperty[] = "lumenrakeOnboardingRole";
// The factory below compares these by content with the property's bytes, so the marker and the
// factory must use the same constants.
constexpr char kStepListRole[] = "steps";
constexpr char kStepRowRole[] = "step";

// Reports a step row as a page tab. It keeps the base class's states and actions and adds
// selection, press and toggle on top.
class OnboardingStepRowAccessible : public QAccessibleWidget
{
public:
    explicit OnboardingStepRowAccessible(QAbstractButton *row)
        : QAccessibleWidget(row, QAccessible::PageTab)
    {
    }
    // The cast holds because the constructor takes nothing but a QAbstractButton.
    QAbstractButton *row() const { return static_cast<QAbstractButton *>(widget()); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // The checked flag is the selection, so showSelection() needs no second flag for screen
        // readers.
        s.selected = row()->isChecked();
        return s;
    }
    // Pressed, a row shows its card; toggled (what a screen reader did to the check box it was),
    // the same.
    QStringList actionNames() const override
    {
        return QStringList{pressAction(), toggleAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        // Needed for the toggle branch above all: click() ignores a disabled button by itself,
        // while toggle() would still flip it.
        if (!row()->isEnabled())
            return;
        if (name == pressAction())
            row()->click();
        else if (name == toggleAction())
            row()->toggle();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Picks the accessible interface by the role property and returns null for objects it doesn't
// know, which leaves them to Qt's other factories. Qt asks first with the object's own class name
// and then with those of its base classes; the name comparison answers only the first of these.
// The widget check comes before the casts below.
QAccessibleInterface *onboardingAccessibleFactory(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType() || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    const QByteArray role = object->property(kAccessibleRoleProperty).toByteArray();
    // An unmarked widget has no such property and yields an empty byte array, which matches
    // neither role.
    if (role == kStepListRole)
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::PageTabList);
    // This cast is valid because only OnboardingCardRow, a QAbstractButton, marks itself with the
    // row role.
    if (role == kStepRowRole)
        return new OnboardingStepRowAccessible(static_cast<QAbstractButton *>(object));
    return nullptr;
}

// Marks `widget` as one of the above; before anything asks for its accessible interface.
void setOnboardingRole(QWidget *widget, const char *role)
{
    // Qt keeps the interface it has once created for an object, so a role set after that would
    // have no effect.
    widget->setProperty(kAccessibleRoleProperty, QByteArray(role));
}

// Qt's bridge tells a new accessible name without the name, which Orca speaks as nothing, and
// drops the changes of the selected state: both go out as the bridge would send them.
void sendNameToBus(QWidget *widget)
{
    // With no assistive technology active, nothing is looked up or sent.
    if (QAccessible::isActive())
        QtInternals::sendBridgeObjectEvent(QAccessible::queryAccessibleInterface(widget),
                                           QStringLiteral("PropertyChange"), QStringLiteral("accessible-name"), 0,
                                           widget->accessibleName());
}
// Sends the "selected" state of one row, with 1 for gained and 0 for lost. A change of card
// therefore takes two calls, one for each row concerned.
void sendSelectedToBus(QWidget *widget, bool selected)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
    QtInternals::sendBridgeObjectEvent(iface, QStringLiteral("StateChanged"), QStringLiteral("selected"),
                                       selected ? 1 : 0, QtInternals::bridgeObjectReference(iface));
}

// One row of the step list: the card's symbol, title and "ステップ N", on the accent's tint while
// selected.
class OnboardingCardRow : public QAbstractButton
{
public:
    OnboardingCardRow(const OnboardingCard &card, QWidget *parent)
        : QAbstractButton(parent)
        , m_card(card)
    {
        // Comes first, since setting the accessible name below can already make Qt ask for the
        // row's interface.
        setOnboardingRole(this, kStepRowRole);
        setObjectName(QStringLiteral("onboarding.step.%1").arg(card.id));
        setText(card.title);
        setAccessibleName(card.title);
        setAccessibleDescription(OnboardingContent::stepPosition(card.id));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Checked stands for selected. The rows form no exclusive group, so clicking the selected
        // row unchecks it; the view's `toggled` handler then checks it again.
        setCheckable(true);
    }
    // The height is padding, title, gap, step line and padding: 10 + 17 + 3 + 13 + 10 = 53.
    // paintEvent() measures the real fonts and centers the two lines, so with 17 and 13 pixel
    // lines its top comes out at (53 - 33) / 2 = 10 again.
    QSize sizeHint() const override { return {220, 10 + 17 + 3 + 13 + 10}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = AppTheme::color(m_card.accent);
        QPainterPath shape;
        // Inset by half a pixel so that the one pixel outline covers whole pixels and isn't cut
        // off at the widget's edge.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        if (isChecked()) {
            painter.fillPath(shape, themeColor(m_card.accent, 0.12));
            painter.setPen(QPen(themeColor(m_card.accent, 0.22), 1));
            painter.drawPath(shape);
        }
        const QColor symbolColor = isChecked() ? accent : AppTheme::secondaryText();
        const int symbolSize = 14;
        // The symbol is centered in a column 22 wide that starts at 12. The column's center is x =
        // 22 in whole pixels, so the 14 pixel symbol begins at 15.
        const QRect symbolFrame(12, 0, 22, height());
        painter.drawPixmap(
            QRect(symbolFrame.center().x() - symbolSize / 2, height() / 2 - symbolSize / 2, symbolSize, symbolSize),
            symbolPixmap(m_card.systemImage, symbolSize, symbolColor, devicePixelRatioF()));
        // QRect::right() is the last pixel inside, here 33, hence the + 1: the text starts at 34 +
        // 10 = 44. At the hinted width of 220 this leaves 220 - 44 - 12 = 164 for the title before
        // it is elided.
        const int textLeft = symbolFrame.right() + 1 + 10;
        const QFont titleFont = AppFonts::font(TextStyle::callout, QFont::DemiBold);
        const QFont stepFont = AppFonts::font(TextStyle::caption2, QFont::Medium);
        const int titleHeight = QFontMetrics(titleFont).height();
        const int stepHeight = QFontMetrics(stepFont).height();
        const int top = (height() - titleHeight - 3 - stepHeight) / 2;
        const int textWidth = width() - textLeft - 12;
        painter.setFont(titleFont);
        painter.setPen(AppTheme::primaryText());
        painter.drawText(QRect(textLeft, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(titleFont).elidedText(m_card.title, Qt::ElideRight, textWidth));
        painter.setFont(stepFont);
        painter.setPen(AppTheme::secondaryText());
        painter.drawText(QRect(textLeft, top + titleHeight + 3, textWidth, stepHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, OnboardingContent::stepLabel(m_card.id));
        if (hasFocus())
            paintFocusRing(painter, rect(), 8);
    }

private:
    OnboardingCard m_card;
};

// The row of capsules that marks the current step; the selected one is wide and blue.
class OnboardingStepIndicators : public QWidget
{
public:
    OnboardingStepIndicators(int count, QWidget *parent)
        : QWidget(parent)
        , m_count(count)
    {
        setObjectName(QStringLiteral("onboarding.indicators"));
        // sizeHint() depends on m_count, which the initializer list has set by now.
        setFixedSize(sizeHint());
        setSelectedIndex(0);
    }
    void setSelectedIndex(int index)
    {
        m_selected = index;
        setAccessibleName(OnboardingContent::indicatorLabel(index, m_count));
        update();
    }
    // One capsule is 22 wide and the others 7, each with a gap of 6 before it except the first.
    // Three steps take 22 + 2 * 13 = 48, whichever is selected, so the fixed size stays right as
    // the selection moves.
    QSize sizeHint() const override { return {22 + (m_count - 1) * (7 + 6), 7}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        qreal x = 0;
        for (int i = 0; i < m_count; ++i) {
            const qreal w = i == m_selected ? 22 : 7;
            painter.setBrush(i == m_selected ? AppTheme::blue() : AppTheme::border());
            painter.drawRoundedRect(QRectF(x, 0, w, 7), 3.5, 3.5);
            // Moves past this capsule and the gap; the gap after the last one falls outside the
            // widget and draws nothing.
            x += w + 6;
        }
    }

private:
    int m_count;
    int m_selected = 0;
};

// The selected card's symbol on a tinted circle, 88 across.
class OnboardingSymbol : public QWidget
{
public:
    explicit OnboardingSymbol(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(88, 88);
    }
    void setCard(const OnboardingCard &card)
    {
        // Keeps its own copy of the card, which paintEvent() reads at each repaint.
        m_card = card;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(themeColor(m_card.accent, 0.14));
        painter.drawEllipse(rect());
        const int size = 38;
        // Centers the symbol in the circle: (88 - 38) / 2 = 25 pixels on each side.
        painter.drawPixmap(QRect((width() - size) / 2, (height() - size) / 2, size, size),
                           symbolPixmap(m_card.systemImage, size, AppTheme::color(m_card.accent), devicePixelRatioF()));
    }

private:
    OnboardingCard m_card;
};

QLabel *wrappingLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

} // namespace

// Makes the file-local factory available for registration with Qt's accessibility. The role
// property is read nowhere else, so the roles take effect only through this function.
QAccessibleInterface *OnboardingView::accessibleFactory(const QString &className, QObject *object)
{
    return onboardingAccessibleFactory(className, object);
}

OnboardingView::OnboardingView(std::function<void()> skip, std::function<void()> startPlanning, QWidget *parent)
    : QWidget(parent)
    , m_skipAction(std::move(skip))
    , m_startPlanning(std::move(startPlanning))
{
    setObjectName(QStringLiteral("onboarding"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::background());
    setPalette(palette);
    auto *layout = flushColumn(this, 0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(32, 30, 32, 20);
    header->setSpacing(24);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(12);
    titles->addWidget(wrappingLabel(QStringLiteral("Lumenrakeへようこそ"),
                                    AppFonts::font(TextStyle::largeTitle, QFont::Bold), AppTheme::primaryText(), this));
    titles->addWidget(wrappingLabel(
        QStringLiteral("最初の成功は、1件だけ追加して開始することです。設定や整理はあとからで大丈夫です。"),
        AppFonts::font(TextStyle::callout), AppTheme::secondaryText(), this));
    header->addLayout(titles, 1);
    m_skip = new QPushButton(QStringLiteral("スキップ"), this);
    m_skip->setObjectName(QStringLiteral("onboarding.skip"));
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one would
    // take the default place from the forward button.
    m_skip->setAutoDefault(false);
    connect(m_skip, &QPushButton::clicked, this, &OnboardingView::skip);
    header->addWidget(m_skip, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addWidget(makeDivider(Qt::Horizontal, this));

    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    auto *steps = new QWidget(this);
    // Marked right after creation, before the list gets its rows or an accessible name.
    setOnboardingRole(steps, kStepListRole);
    m_steps = steps;
    steps->setObjectName(QStringLiteral("onboarding.steps"));
    steps->setFixedWidth(kStepListWidth);
    steps->setAutoFillBackground(true);
    QPalette stepsPalette = steps->palette();
    stepsPalette.setColor(QPalette::Window, AppTheme::subtlePanel());
    steps->setPalette(stepsPalette);
    auto *stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(18, 18, 18, 18);
    stepColumn->setSpacing(8);
    for (const OnboardingCard &card : OnboardingContent::cards()) {
        auto *row = new OnboardingCardRow(card, steps);
        // A click, a key or an assistive technology's toggle action flips the row (`toggled`); the
        // view then shows which row is selected, so the chosen row stays chosen.
        connect(row, &QAbstractButton::toggled, this, [this, id = card.id] {
            if (id == m_selectedCardID)
                showSelection();
            else
                select(id);
        });
        stepColumn->addWidget(row);
        // Appended in the order of cards(), which is what lets a card id be used as an index into
        // m_rows.
        m_rows.append(row);
    }
    stepColumn->addStretch();
    m_stepFocus = new RovingFocus(this);
    m_stepFocus->setItems(m_rows);
    // The index is passed on as a card id. When showSelection() later sets the same index back,
    // select() has already stored that id, so a repeated report would return early.
    connect(m_stepFocus, &RovingFocus::moved, this, [this](int index) { select(index); });
    body->addWidget(steps);
    body->addWidget(makeDivider(Qt::Vertical, this));

    auto *detail = new QWidget(this);
    auto *detailColumn = new QVBoxLayout(detail);
    detailColumn->setContentsMargins(32, 32, 32, 32);
    detailColumn->setSpacing(22);
    m_symbol = new OnboardingSymbol(detail);
    detailColumn->addWidget(m_symbol, 0, Qt::AlignLeft);
    m_textBlock = new QWidget(detail);
    auto *textColumn = flushColumn(m_textBlock, 10);
    m_title = wrappingLabel({}, AppFonts::font(TextStyle::title, QFont::Bold), AppTheme::primaryText(), m_textBlock);
    m_title->setObjectName(QStringLiteral("onboarding.title"));
    m_message = wrappingLabel({}, AppFonts::font(TextStyle::title3), AppTheme::secondaryText(), m_textBlock);
    m_message->setObjectName(QStringLiteral("onboarding.message"));
    textColumn->addWidget(m_title);
    textColumn->addWidget(m_message);
    // The effect sits on the block of title and message, so these fade while the symbol and footer
    // change at once. It starts fully opaque because the first card appears without a fade.
    m_fade = new QGraphicsOpacityEffect(m_textBlock);
    m_fade->setOpacity(1.0);
    m_textBlock->setGraphicsEffect(m_fade);
    detailColumn->addWidget(m_textBlock);
    detailColumn->addStretch();

    auto *footer = new QHBoxLayout;
    auto *footerNotes = new QVBoxLayout;
    footerNotes->setSpacing(8);
    auto *indicators = new OnboardingStepIndicators(int(OnboardingContent::cards().size()), detail);
    m_indicators = indicators;
    footerNotes->addWidget(indicators, 0, Qt::AlignLeft);
    auto *noteRow = new QHBoxLayout;
    noteRow->setSpacing(4);
    auto *lock = new QLabel(detail);
    setSymbol(lock, QStringLiteral("lock.doc"), AppFonts::pixelSize(TextStyle::caption), AppTheme::secondaryText());
    auto *note = new QLabel(QStringLiteral("サンプルデータは自動作成されません"), detail);
    note->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(note, AppTheme::secondaryText());
    noteRow->addWidget(lock);
    noteRow->addWidget(note);
    noteRow->addStretch();
    footerNotes->addLayout(noteRow);
    footer->addLayout(footerNotes);
    footer->addStretch();
    m_back = new QPushButton(QStringLiteral("戻る"), detail);
    m_back->setObjectName(QStringLiteral("onboarding.back"));
    m_back->setAutoDefault(false);
    connect(m_back, &QPushButton::clicked, this, &OnboardingView::back);
    footer->addWidget(m_back);
    m_forward = new QPushButton(detail);
    m_forward->setObjectName(QStringLiteral("onboarding.forward"));
    m_forward->setAutoDefault(false);
    // With auto-default off, the button has to be made the default explicitly.
    m_forward->setDefault(true);
    styleButton(m_forward, ButtonLook::prominent, ControlSize::regular);
    connect(m_forward, &QPushButton::clicked, this, &OnboardingView::forward);
    footer->addWidget(m_forward);
    detailColumn->addLayout(footer);
    body->addWidget(detail, 1);
    layout->addLayout(body, 1);

    // Fills the widgets for the first card, so it must follow their creation. Calling it directly
    // instead of select() means that the opening card is neither announced nor faded in.
    showSelection();
    // The sheet is described by the card it opens on, which a screen reader reads with the sheet's
    // title as it opens.
    if (QWidget *sheet = window(); sheet != this)
        sheet->setAccessibleDescription(spokenCard(m_selectedCardID));
}

// Clamps the id to the existing cards: if the last id is 3, select(7) means 3. Selecting the card
// already shown returns before anything is spoken or animated. Otherwise the new id is stored
// first, as showSelection() reads it from the member.
void OnboardingView::select(int cardID)
{
    const int last = OnboardingContent::cards().back().id;
    const int id = std::clamp(cardID, 0, last);
    if (id == m_selectedCardID)
        return;
    m_selectedCardID = id;
    // The card that comes into view is spoken, wherever the keyboard is; then what changed of the
    // focused control (the forward button's new name). The sheet no longer describes itself by the
    // card it opened on: a screen reader says the sheet around each notification from it.
    if (QWidget *sheet = window(); sheet != this)
        sheet->setAccessibleDescription(QString());
    announce(this, spokenCard(id));
    showSelection();
    // The new text block fades in over the card change's duration.
    const MotionAnimation animation = currentAppMotionPolicy().animation(MotionRule::statusChange);
    m_lastAnimationMs = animation.durationMs;
    // The animation deletes itself when it stops, and as a child of the view it also goes if the
    // view is destroyed midway. If an earlier fade is still running on the same opacity, Qt stops
    // it when this one starts.
    auto *fade = new QPropertyAnimation(m_fade, "opacity", this);
    fade->setDuration(animation.durationMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

// Joins title, step position and message into one spoken sentence sequence. The sheet's opening
// description and the later announcements share it, so the first card is read in the same form as
// the rest.
QString OnboardingView::spokenCard(int cardID)
{
    const OnboardingCard &card = OnboardingContent::card(cardID);
    return card.title + u'、' + OnboardingContent::stepPosition(card.id) + u'。' + card.message;
}

void OnboardingView::back()
{
    select(std::max(m_selectedCardID - 1, 0));
}

// Moves one card on, or on the last card calls the planning action and leaves the selection as it
// is. The action may be empty, and calling an empty std::function would throw, hence the check.
// Closing the window is left to the action.
void OnboardingView::forward()
{
    if (OnboardingContent::isLastCard(m_selectedCardID)) {
        if (m_startPlanning)
            m_startPlanning();
        return;
    }
    select(m_selectedCardID + 1);
}

// Public to the sheet as well as wired to the button, so Escape and a click take the same path. An
// empty action makes it do nothing.
void OnboardingView::skip()
{
    if (m_skipAction)
        m_skipAction();
}

// Writes the selected card into all the widgets that depend on it. It changes no selection itself
// and can be repeated without harm, which the row handler uses to check a row again that a click
// has just unchecked.
void OnboardingView::showSelection()
{
    const OnboardingCard &card = OnboardingContent::card(m_selectedCardID);
    for (QWidget *row : std::as_const(m_rows)) {
        // An unblocked setChecked() would emit `toggled`, and the handler would call select() or
        // this method again in the middle of the loop.
        const QSignalBlocker quiet(row);
        static_cast<QAbstractButton *>(row)->setChecked(row == m_rows.value(m_selectedCardID));
    }
    // Remembers which row was last reported as selected, so a mere repeat sends nothing. The old
    // row is told first; value() gives null for an index outside the list, in which case there is
    // no old row to tell.
    if (m_selectedOnBus != m_selectedCardID) {
        if (QWidget *old = m_rows.value(m_selectedOnBus))
            sendSelectedToBus(old, false);
        sendSelectedToBus(m_rows.value(m_selectedCardID), true);
        m_selectedOnBus = m_selectedCardID;
    }
    // Brings the keyboard's place in the list along when the card was changed with the buttons.
    m_stepFocus->setCurrentIndex(m_selectedCardID);
    setAccessibleNameIfChanged(m_steps, OnboardingContent::indicatorLabel(m_selectedCardID, int(m_rows.size())));
    // The cast relies on the constructor having stored an OnboardingSymbol here; the same goes for
    // the indicators below.
    static_cast<OnboardingSymbol *>(m_symbol)->setCard(card);
    m_title->setText(card.title);
    m_message->setText(card.message);
    static_cast<OnboardingStepIndicators *>(m_indicators)->setSelectedIndex(m_selectedCardID);
    m_back->setEnabled(m_selectedCardID != 0);
    const QString forward = OnboardingContent::forwardTitle(m_selectedCardID);
    // Most steps may share a title, and an unchanged one must not be spoken again.
    if (m_forward->text() != forward) {
        // The button keeps the keyboard as it is renamed (次へ onto the last card): its new name
        // is spoken.
        m_forward->setText(forward);
        // Has to precede sendNameToBus(), which sends the accessible name it finds on the widget.
        m_forward->setAccessibleName(forward);
        sendNameToBus(m_forward);
    }
}

// The view is created with the sheet as its parent, so window() already finds the sheet while the
// view's constructor runs and can set the opening description on it.
OnboardingSheet::OnboardingSheet(std::function<void()> skip, std::function<void()> startPlanning, QWidget *parent)
    : QDialog(parent)
    , m_view(new OnboardingView(std::move(skip), std::move(startPlanning), this))
{
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Lumenrakeへようこそ"));
    auto *layout = flushColumn(this);
    layout->addWidget(m_view);
}

// QDialog sends its own Escape handling and close requests through reject(), so an empty override
// keeps both from ending the dialog.
void OnboardingSheet::reject()
{
    // Only the view's two actions end onboarding.
}

// Handles the two plain keys before QDialog sees them and passes everything else on. Keys reach
// this point only if the focused widget hasn't accepted them.
void OnboardingSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_view->skip();
        return;
    }
    // Enter on the number pad carries KeypadModifier, so that flag is masked out before the
    // comparison. Shift+Return still has a modifier left and goes to QDialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        m_view->forward();
        return;
    }
    QDialog::keyPressEvent(event);
}

void OnboardingSheet::closeEvent(QCloseEvent *event)
{
    // Until m_released is set, a close request is dropped and the sheet stays open.
    if (!m_released) {
        event->ignore();
        return;
    }
    // Calls done() because reject() does nothing in this class; the dialog would otherwise close
    // without its result being set.
    QDialog::done(QDialog::Rejected);
    event->accept();
}
