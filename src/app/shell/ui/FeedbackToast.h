#pragma once

#include <QLabel>
#include <QWidget>

class AppRoot;
class WindowState;
struct MotionAnimation;
class QGraphicsOpacityEffect;
class QPropertyAnimation;

// The window's short confirmation: a capsule at the bottom centre that shows the window state's
// feedback message while it is set. It fades in (and slides up unless motion is reduced); the
// window state clears the message 2.4 seconds later, and the toast leaves the same way, faded out
// (and slid down).
class FeedbackToast : public QWidget
{
    Q_OBJECT
public:
    FeedbackToast(AppRoot &root, WindowState &window, QWidget *parent);
    QString text() const { return m_label->text(); }
    // The fade of the toast's arrival or departure (tests).
    const QPropertyAnimation *fade() const { return m_fade; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void place();
    void leave(const MotionAnimation &animation, bool slides);

    AppRoot &m_root;
    WindowState &m_window;
    QLabel *m_icon;
    QLabel *m_label;
    QGraphicsOpacityEffect *m_opacity;
    QPropertyAnimation *m_fade;
    QPropertyAnimation *m_slide;
    QString m_shown;
    bool m_leaving = false;
};
