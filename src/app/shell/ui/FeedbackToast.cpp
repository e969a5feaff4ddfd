/*
 * Floats a short message in a painted capsule over the bottom of its parent widget, following the
 * window state's feedback message. Each change signal runs refresh(), which either sets the text,
 * places the capsule and starts the arrival, or hands over to leave(). Both directions reuse one
 * fade and one slide animation, retargeted for each run. A flag marks a departure under way, and
 * the end of the fade hides the widget only while it is set.
 */
#include "FeedbackToast.h"

#include "app/shell/AppRoot.h"
#include "kit/MotionSystem.h"
#include "kit/WindowState.h"
#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/Announcements.h"
#include "kit/ui/ControlColors.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {
constexpr int kBottomMargin = 18;
constexpr int kSlideDistance = 24;
} // namespace

FeedbackToast::FeedbackToast(AppRoot &root, WindowState &window, QWidget *parent)
    : QWidget(parent)
    , m_root(root)
    , m_window(window)
    , m_icon(new QLabel(this))
    , m_label(new QLabel(this))
    , m_opacity(new QGraphicsOpacityEffect(this))
    , m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
    , m_slide(new QPropertyAnimation(this, "pos", this))
{
    setObjectName(QStringLiteral("feedbackToast"));
    announceWhenShown(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 10);
    layout->setSpacing(6);
    m_icon->setPixmap(
        symbolPixmap(QStringLiteral("checkmark.circle.fill"), 14, AppTheme::green(), devicePixelRatioF()));
    m_label->setObjectName(QStringLiteral("feedbackToast.text"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(AppFonts::font(TextStyle::callout, QFont::DemiBold));
    setTextColor(m_label, AppTheme::green());
    layout->addWidget(m_icon);
    layout->addWidget(m_label);
    setGraphicsEffect(m_opacity);
    hide();
    // No layout of the parent positions the toast here, so the parent's resizes are watched to
    // centre it again. The parent must not be null.
    parent->installEventFilter(this);
    connect(&m_window, &WindowState::feedbackMessageChanged, this, &FeedbackToast::refresh);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // The fade also finishes after an arrival, when the toast has to stay; stop() does not
        // emit finished, so an interrupted departure hides nothing.
        if (m_leaving) {
            m_leaving = false;
            hide();
        }
    });
}

void FeedbackToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the 1-pixel outline inside the widget: at 200 by 40 the
    // capsule is 199 by 39, with corner radius 19.5.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, AppTheme::toastFill());
    QColor outline = AppTheme::green();
    outline.setAlphaF(0.3f);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(path);
}

bool FeedbackToast::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void FeedbackToast::place()
{
    // The size must fit the current text before the position is worked out from it: a 200 by 40
    // toast in an 800 by 600 host lands at (300, 542).
    adjustSize();
    const QWidget *host = parentWidget();
    move((host->width() - width()) / 2, host->height() - height() - kBottomMargin);
    raise();
}

void FeedbackToast::refresh()
{
    const auto &message = m_window.feedbackMessage();
    const QString text = message.value_or(QString());
    // Nothing to do when the same text is up and staying, or when there is no message and the
    // toast is hidden or already leaving. The same text arriving during a departure goes on and
    // brings the toast back.
    if (text == m_shown && (message ? isVisible() && !m_leaving : !isVisible() || m_leaving))
        return;
    m_shown = text;
    const AppMotionPolicy policy = currentAppMotionPolicy();
    const MotionAnimation animation = policy.animation(MotionRule::bannerChange);
    if (!message) {
        leave(animation, policy.transition(MotionEdge::bottom).slides);
        return;
    }
    // A newer message replaces the one on screen at once.
    m_leaving = false;
    m_label->setText(text);
    setAccessibleNameIfChanged(this, text);
    // Read before show(), which sends no new show event to a widget already visible.
    const bool alreadyShown = isVisible();
    show();
    if (alreadyShown)
        announceAgain(this);
    place();
    const QPoint resting = pos();
    m_fade->stop();
    m_fade->setDuration(animation.durationMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    m_fade->start();
    if (policy.transition(MotionEdge::bottom).slides) {
        m_slide->stop();
        m_slide->setDuration(animation.durationMs);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        m_slide->setStartValue(resting + QPoint(0, kSlideDistance));
        m_slide->setEndValue(resting);
        m_slide->start();
    }
}

// The toast leaves the way it came: it fades out (sliding down unless motion is reduced) and hides
// at the end.
void FeedbackToast::leave(const MotionAnimation &animation, bool slides)
{
    m_slide->stop();
    m_fade->stop();
    if (!isVisible())
        return;
    m_leaving = true;
    m_fade->setDuration(animation.durationMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    // Starting from the present opacity avoids a jump when the message is cleared halfway through
    // the arrival.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(0.0);
    m_fade->start();
    if (slides) {
        m_slide->setDuration(animation.durationMs);
        m_slide->setEasingCurve(QEasingCurve::OutCubic);
        m_slide->setStartValue(pos());
        m_slide->setEndValue(pos() + QPoint(0, kSlideDistance));
        m_slide->start();
    }
}
