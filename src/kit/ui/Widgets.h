#pragma once

#include "kit/ThemeTokens.h"

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QString>
#include <QWidget>

class QDialog;
class QHBoxLayout;
class QPainter;

// Small building blocks the screens share.

// A theme colour at an opacity (the opacity multiplies the colour's own).
QColor themeColor(ThemeColor token, double opacity = 1.0);

// Draws a widget's text (QLabel and the like) in a colour.
void setTextColor(QWidget *widget, const QColor &color);

// A user's text (a tag's or a calendar's name) as the text of a button or a menu entry: there a
// single "&" marks a mnemonic (and makes a shortcut of it), so each is doubled to show as typed.
QString plainMnemonicText(const QString &text);

// A symbol drawn in one colour, `size` pixels square, into a label; an empty name clears it.
void setSymbol(QLabel *label, const QString &symbolName, int size, const QColor &color);

// Shows a stored value (a title, a name) in a one-line field from its beginning. QLineEdit puts
// the cursor after a text it is given, and scrolls a text longer than the field to its end: the
// field then showed the end of a long name and hid its start. Only for a value set from outside;
// what the user types keeps its cursor. A field that already shows the value is left alone, so
// that a refresh while the user types does not move the cursor (a value longer than the field's
// maximum length counts as shown when the field holds its beginning).
void showStoredText(QLineEdit *field, const QString &text);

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

// A one-pixel line in the divider colour, across (horizontal) or along (vertical) its parent.
QWidget *makeDivider(Qt::Orientation orientation, QWidget *parent = nullptr);

// A sheet's header row: `title` (title 2, semibold) at the left and, at the right, the button
// "閉じる" (named `closeName`, never the default button) that rejects `dialog`, as Escape does.
// `parent` holds the two widgets.
QHBoxLayout *sheetHeader(QDialog *dialog, QWidget *parent, const QString &title, const QString &closeName);

// Paints the whole of a widget as a rounded box filled with `fill` and outlined with a 1-pixel line
// in the border colour on its outermost ring of pixels (the panels, rows and note blocks).
void paintOutlinedBox(QWidget *widget, const QColor &fill, qreal radius);

// The keyboard focus mark of a widget that paints itself: a 2-pixel line in the focus colour just
// inside `rect`, rounded by `radius`.
void paintFocusRing(QPainter &painter, const QRect &rect, qreal radius = 4);

// The same mark as a style-sheet rule, for a control drawn by a style sheet: a 2-pixel edge in the
// focus colour on `selectors` ("QPushButton:focus"), with `padding` (style-sheet text, "1px 7px")
// taking the extra width so that the content stays put, and without the style's own focus
// rectangle, which would draw a second ring inside.
QString focusBorderRule(const QString &selectors, const QString &padding);

// Puts `last`, in this order, at the end of `window`'s Tab order, after every other Tab stop in it
// (widgets made later, such as rows, join the end of the chain, after a footer drawn below them).
// Does nothing when they stand there already.
void keepLastInTabOrder(QWidget *window, const QList<QWidget *> &last);

// Puts the Tab stops inside `container`, in their present order, right after `anchor` (a section's
// header before its rows, when rows made later would otherwise follow what is drawn below them).
// Does nothing when they stand there already.
void placeTabStopsAfter(QWidget *anchor, QWidget *container);

// The Tab stop that comes before `widget` in its window's Tab order, outside `widget` (the stop
// that Shift+Tab from the first stop inside it reaches); null when there is none.
QWidget *tabStopBefore(QWidget *widget);

// The Tab stops inside `containers` (widgets of one window), those of the first container first,
// each container's in their present Tab order.
QList<QWidget *> tabStopsWithin(const QList<QWidget *> &containers);

// Puts `stops` right after `anchor` in the Tab order, in the order given (rows made later, or moved
// since, in the order they are drawn). Does nothing when they stand there already.
void placeTabStopsAfter(QWidget *anchor, const QList<QWidget *> &stops);

// A menu whose destructive entries draw their text in red. Mark an action destructive with
// setDestructive().
class TodayMenu : public QMenu
{
    Q_OBJECT
public:
    using QMenu::QMenu;
    static void setDestructive(QAction *action, bool destructive);
    static bool isDestructive(const QAction *action);

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override;
};

// The button styles of the screens: bordered, bordered and filled with the accent ("prominent"),
// and a text link. `large` and `small` stand for the platform's control sizes. An icon-only button
// (`iconOnly`) drops the padding, which would leave no room for a symbol in a small fixed size.
enum class ButtonLook { bordered, prominent, link };
enum class ControlSize { small, regular, large };
void styleButton(QWidget *button, ButtonLook look, ControlSize size, bool iconOnly = false);
