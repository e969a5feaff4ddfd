/*
 * Builds the row in which a task is typed in and added or an interruption is started. Typing and
 * presses leave as signals, and the texts and enabled states come in through setState, so the bar
 * decides nothing about what it holds. The title field sits without a frame in a box that draws
 * the border and the focus mark for it.
 */
#include "QuickAddBar.h"

#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/Outlines.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {

// The rounded box around the title field: panel fill, radius 6, a 1-pixel border, and the focus
// mark around the whole box while the frameless field in it has the keyboard focus.
class TitleBox : public QWidget
{
public:
    using QWidget::QWidget;
    // Call once the field exists. The box does not take ownership; it only watches the field's
    // events and asks it for its focus.
    void setField(QWidget *field)
    {
        m_field = field;
        field->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        paintOutlinedBox(this, AppTheme::panel(), 6);
        // The field is null until setField has been called, and the box can still be painted then.
        if (m_field && m_field->hasFocus()) {
            QPainter painter(this);
            paintFocusRing(painter, rect(), 6);
        }
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // update() only schedules the repaint, so by the time the box is drawn the field has
        // handled the event and hasFocus() gives the new state.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        // The base class lets the event through, so the field still gets its own focus handling.
        return QWidget::eventFilter(watched, event);
    }

private:
    QWidget *m_field = nullptr;
};

} // namespace

QuickAddBar::QuickAddBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quickAdd"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(12);

    m_titleBox = new TitleBox(this);
    m_titleBox->setFixedHeight(34);
    auto *boxLayout = new QHBoxLayout(m_titleBox);
    boxLayout->setContentsMargins(12, 0, 12, 0);
    boxLayout->setSpacing(8);
    auto *plus = new QLabel(m_titleBox);
    setSymbol(plus, QStringLiteral("plus"), 14, AppTheme::secondaryText());
    m_title = new QLineEdit(m_titleBox);
    m_title->setObjectName(QStringLiteral("quickAdd.title"));
    m_title->setFrame(false);
    m_title->setPlaceholderText(QStringLiteral("タスクを追加..."));
    m_title->setAccessibleName(QStringLiteral("タスクを追加"));
    m_title->setFont(AppFonts::systemFont(14));
    // Besides the frame, the field's own background has to go, or it would cover the box's fill.
    m_title->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    boxLayout->addWidget(plus);
    boxLayout->addWidget(m_title, 1);
    // The cast holds because the member was created as a TitleBox above; that type is known only
    // in this file's unnamed namespace.
    static_cast<TitleBox *>(m_titleBox)->setField(m_title);
    layout->addWidget(m_titleBox, 1);

    auto *minutesGroup = new QWidget(this);
    auto *minutesLayout = flushRow(minutesGroup, 4);
    m_minutes = new QLineEdit(minutesGroup);
    m_minutes->setObjectName(QStringLiteral("quickAdd.minutes"));
    m_minutes->setPlaceholderText(QStringLiteral("空なら25"));
    m_minutes->setAccessibleName(QStringLiteral("見積もり（分）"));
    // A fixed width leaves all the spare room to the title box, the one item with a stretch.
    m_minutes->setFixedWidth(72);
    auto *unit = new QLabel(QStringLiteral("分"), minutesGroup);
    unit->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(unit, AppTheme::secondaryText());
    minutesLayout->addWidget(m_minutes);
    minutesLayout->addWidget(unit);
    layout->addWidget(minutesGroup);

    m_add = new QPushButton(QStringLiteral("追加"), this);
    m_add->setObjectName(QStringLiteral("quickAdd.add"));
    styleButton(m_add, ButtonLook::bordered, ControlSize::regular);
    layout->addWidget(m_add);

    m_interruption = new QPushButton(QStringLiteral("割り込み開始"), this);
    m_interruption->setObjectName(QStringLiteral("quickAdd.interruption"));
    m_interruption->setIcon(symbolIcon(QStringLiteral("bolt.fill")));
    m_interruption->setIconSize(QSize(12, 12));
    styleButton(m_interruption, ButtonLook::bordered, ControlSize::regular);
    layout->addWidget(m_interruption);

    // textEdited reports only the user's typing, not setText, so setState can write to the fields
    // without setting off these signals.
    connect(m_title, &QLineEdit::textEdited, this, &QuickAddBar::titleEdited);
    connect(m_minutes, &QLineEdit::textEdited, this, &QuickAddBar::estimateEdited);
    connect(m_title, &QLineEdit::returnPressed, this, &QuickAddBar::addRequested);
    connect(m_add, &QPushButton::clicked, this, &QuickAddBar::addRequested);
    connect(m_interruption, &QPushButton::clicked, this, &QuickAddBar::interruptionRequested);
}

void QuickAddBar::setState(const QString &title, const QString &estimateText, const QuickAddPresentation &p)
{
    // setText moves the cursor to the end, so it is skipped when the text is the same. Typing "b"
    // into the middle of "ac" sends out "abc"; when that comes back the field already holds it and
    // the cursor stays after the "b".
    if (m_title->text() != title)
        m_title->setText(title);
    if (m_minutes->text() != estimateText)
        m_minutes->setText(estimateText);
    // These apply only while the whole bar is enabled: with p.enabled false, an add button with
    // addEnabled true is still disabled. Qt remembers each button's own setting and brings it back
    // once the bar is enabled again.
    m_add->setEnabled(p.addEnabled);
    m_interruption->setEnabled(p.interruptionEnabled);
    setEnabled(p.enabled);
}

void QuickAddBar::paintEvent(QPaintEvent *)
{
    // Fills the whole bar; the title box then paints its own panel over this.
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::background());
}
