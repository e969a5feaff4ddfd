#pragma once

#include <QStringList>
#include <QWidget>

class QAbstractButton;
class QAccessibleInterface;
class QButtonGroup;
class QHBoxLayout;

// A segmented picker: a row of equally wide segments on a grey track, exactly one of them chosen
// (drawn raised, in white). Each segment is a button whose accessible name is its title; as in a
// group of radio buttons the control is one Tab stop, at the chosen segment, and the arrow keys
// move to and choose the others. The control's own accessible name is the picker's label and its
// accessible description the hint, as given.
class SegmentedControl : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentedControl(const QString &label, QWidget *parent = nullptr);
    // Qt's accessibility makes the control's object through this factory, which the application's
    // hooks install (installAccessibilityHooks).
    static QAccessibleInterface *accessibleFactory(const QString &className, QObject *object);

    // Replaces the segments; the first one is chosen.
    void setSegments(const QStringList &titles);
    int count() const;
    QAbstractButton *segment(int index) const;
    QStringList titles() const;

    int currentIndex() const;
    // Chooses a segment without emitting `activated`.
    void setCurrentIndex(int index);

    void setHint(const QString &hint);

Q_SIGNALS:
    // The user chose another segment (by mouse, keyboard or an assistive technology).
    void activated(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Only the chosen segment takes the focus from Tab.
    void keepTabStopOnChosen();

    QHBoxLayout *m_layout;
    QButtonGroup *m_group;
    bool m_settingIndex = false;
};
