#include "SegmentedControl.h"

#include "ControlColors.h"
#include "DesignSystem.h"
#include "kit/ThemeTokens.h"
#include "kit/ui/FocusRing.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QColor>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <utility>

namespace {

constexpr int kTrackPadding = 2;
constexpr qreal kTrackRadius = 6;

QString segmentStyleSheet()
{
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid transparent;"
                          " border-radius: 5px; padding: 2px 8px; }"
                          " QPushButton:checked { background: %2; border: 1px solid %3; }")
               .arg(AppTheme::styleSheetColor(ThemeColor::primaryText), AppTheme::styleSheetColor(ThemeColor::panel),
                    AppTheme::segmentBorder().name(QColor::HexArgb))
        + focusBorderRule(QStringLiteral("QPushButton:focus"), QStringLiteral("1px 7px"));
}

// The picker as a screen reader meets it: a group named by the picker's label, around its segments.
// A plain widget is a filler to AT-SPI, which Orca passes over as layout, so that the focus coming
// to a segment would say "30日" without ever saying that it is the 期間.
class SegmentedControlAccessible : public QAccessibleWidget
{
public:
    explicit SegmentedControlAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Grouping)
    {
    }
};

QAccessibleInterface *segmentedControlFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String(SegmentedControl::staticMetaObject.className()) && object && object->isWidgetType())
        return new SegmentedControlAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

QAccessibleInterface *SegmentedControl::accessibleFactory(const QString &className, QObject *object)
{
    return segmentedControlFactory(className, object);
}

SegmentedControl::SegmentedControl(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QHBoxLayout(this))
    , m_group(new QButtonGroup(this))
{
    setAccessibleName(label);
    m_layout->setContentsMargins(kTrackPadding, kTrackPadding, kTrackPadding, kTrackPadding);
    m_layout->setSpacing(2);
    m_group->setExclusive(true);
    // A segment is chosen by a click, a key, or an assistive technology's toggle action, which
    // calls toggle() and so never emits idClicked: follow the state itself, minus our own changes.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked)
            return;
        keepTabStopOnChosen();
        if (!m_settingIndex)
            Q_EMIT activated(id);
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedControl::setSegments(const QStringList &titles)
{
    for (QAbstractButton *button : m_group->buttons()) {
        m_group->removeButton(button);
        delete button;
    }
    for (int i = 0; i < titles.size(); ++i) {
        auto *button = new QPushButton(titles[i], this);
        button->setObjectName(QStringLiteral("segment.%1").arg(i));
        button->setCheckable(true);
        // The arrow keys go to every segment, not only to Tab stops; the group keeps one chosen.
        button->setAutoExclusive(true);
        button->installEventFilter(this);
        button->setAutoDefault(false);
        button->setFont(AppFonts::font(TextStyle::callout));
        button->setStyleSheet(segmentStyleSheet());
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(titles[i]) + 18);
        m_group->addButton(button, i);
        m_layout->addWidget(button, 1);
    }
    setCurrentIndex(0);
}

int SegmentedControl::count() const
{
    return int(m_group->buttons().size());
}

QAbstractButton *SegmentedControl::segment(int index) const
{
    return m_group->button(index);
}

QStringList SegmentedControl::titles() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << m_group->button(i)->text();
    return out;
}

int SegmentedControl::currentIndex() const
{
    return m_group->checkedId();
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (QAbstractButton *button = m_group->button(index)) {
        const bool wasSetting = std::exchange(m_settingIndex, true);
        button->setChecked(true);
        m_settingIndex = wasSetting;
    }
}

void SegmentedControl::keepTabStopOnChosen()
{
    const int chosen = currentIndex();
    for (QAbstractButton *button : m_group->buttons())
        button->setFocusPolicy(m_group->id(button) == chosen ? Qt::StrongFocus : Qt::ClickFocus);
}

bool SegmentedControl::eventFilter(QObject *watched, QEvent *event)
{
    // A button that takes the focus makes itself the group's Tab stop, chosen or not (a press
    // released outside it chooses nothing): once the focus leaves, the stop is the chosen one's.
    if (event->type() == QEvent::FocusOut && m_group->buttons().contains(qobject_cast<QAbstractButton *>(watched)))
        keepTabStopOnChosen();
    return QWidget::eventFilter(watched, event);
}

void SegmentedControl::setHint(const QString &hint)
{
    setAccessibleDescription(hint);
    setToolTip(hint);
}

void SegmentedControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), kTrackRadius, kTrackRadius);
    painter.fillPath(track, AppTheme::hairline());
}
