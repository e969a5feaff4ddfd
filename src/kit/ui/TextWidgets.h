#pragma once

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// The text widgets the screens share: a field as wide as its placeholder, a picker and a line that
// cut what does not fit with "…" instead of through a character, and a capsule label.

// A one-line text field that is never narrower than its placeholder: a plain line edit measures
// seventeen "x" whatever the placeholder says, and cuts a longer one with an ellipsis. (Set the
// placeholder before the field is laid out, or call updateGeometry() after changing it.)
class TextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextField(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int widthForPlaceholder() const;
};

// A one-line field that holds a stored name (a routine's, a project's, a task's title): while the
// user is not editing it, it shows the name from its start, cut at its end with "…" where the name
// is wider than the field, as a label would; a plain line edit clips it at the field's edge,
// through the middle of a character. Leaving the field brings the view back to the name's start
// (after editing, QLineEdit keeps showing wherever the cursor was, usually the name's end). A menu
// or another window that takes the keyboard for a while leaves the cursor where it was, and so
// does the field's own window losing the focus. Only for left-aligned fields.
class NameField : public QLineEdit
{
    Q_OBJECT
public:
    explicit NameField(QWidget *parent = nullptr);
    // The name as the field draws it: whole while the user edits it or where it fits, otherwise its
    // beginning ending in "…".
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The focus is in the field, or was when its window lost it.
    bool isBeingEdited() const;
    // The width QLineEdit lays the text out in.
    QRect lineRect() const;

    // QLineEdit's own painting, which also works out how far its text is scrolled.
    bool m_paintAsEdited = false;
};

// A picker of names (projects) whose choice, where it is wider than the field, is cut at its end
// with "…": a plain combo box clips it at the field's edge, through the middle of a character.
// The list shows every choice whole; the owner gives the whole choice as the tooltip.
class ElidedComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // The choice as the field draws it: whole, or its beginning ending in "…".
    QString shownText() const;
    // The width the field gives the choice's text.
    int textRoom() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One line of plain text that never wraps: when it does not fit, it first shrinks down to
// `minimumScaleFactor` of its font size, then is cut with an ellipsis. text() keeps the whole
// text, which is also its accessible name and, while it is cut and the label has no tooltip of
// its own, its tooltip.
//
// Only the part of the text that a line can ever show is laid out, and only once for each text and
// font: a title may be megabytes long, and layouts ask for the size hint again and again.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    // More characters than the widest screen has pixels: a line never shows any beyond these.
    static constexpr qsizetype kLongestShownText = 4096;

    explicit ElidedLabel(QWidget *parent = nullptr);
    void setMinimumScaleFactor(qreal factor)
    {
        m_minimumScaleFactor = factor;
        update();
    }
    // One line, whatever line breaks the text holds.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The line as it is drawn at the label's present width: the font after any shrinking, and the
    // text after any cut (ending in "…").
    QFont shownFont() const;
    // The font at the smallest the minimum scale factor allows.
    QFont smallestFont() const;
    QString shownText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // What a line can show of the text, and its width in the label's font.
    struct Line
    {
        QString text;
        bool cut = false;
        qreal width = 0;
        bool valid = false;
    };
    const Line &line() const;

    qreal m_minimumScaleFactor = 1.0;
    // The text the line was made from: holding it keeps its storage, so an unchanged text is known
    // by its address without comparing its characters.
    mutable QString m_lineSource;
    mutable Line m_line;
};

// A capsule with an optional symbol and a text, both in one colour, on a tinted fill.
class CapsuleLabel : public QWidget
{
    Q_OBJECT
public:
    CapsuleLabel(int horizontalPadding, int verticalPadding, QWidget *parent = nullptr);
    void setContent(const QString &text, const QString &symbol, const QColor &textColor, const QColor &fill,
                    const QFont &font);
    QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_symbol;
    QLabel *m_text;
    QColor m_fill;
};
