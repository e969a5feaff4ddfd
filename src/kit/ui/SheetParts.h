#pragma once

#include "kit/ui/DesignSystem.h"

#include <QColor>
#include <QWidget>

class ElidedLabel;
class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;

// Small pieces the sheets' sections and rows share: the planning and review sheets', the planning
// hints' and the Today list's replanning support.

// A label of plain text (never rich text) in a text style and colour.
QLabel *sheetLabel(const QString &text, TextStyle style, const QColor &color, QWidget *parent,
                   QFont::Weight weight = QFont::Normal);
// One line of plain text cut with an ellipsis when it does not fit.
ElidedLabel *sheetTitle(const QString &text, TextStyle style, QFont::Weight weight, QWidget *parent);
// A symbol beside a text, both in one colour: the sections' labelled headings and lines. The
// text stays on one line unless the caller lets it wrap.
QWidget *symbolLine(const QString &symbol, const QString &text, TextStyle style, const QColor &color, QWidget *parent,
                    QFont::Weight weight = QFont::Normal, QLabel **textLabel = nullptr);
// A button that never takes Return for itself (a sheet routes Return on its own), named for
// accessibility by its text unless given another name.
QPushButton *sheetButton(const QString &text, const QString &objectName, QWidget *parent,
                         const QString &accessibleName = {});

// A rounded rectangle filled with a colour and optionally outlined in the border colour.
class FilledShape : public QWidget
{
public:
    FilledShape(const QColor &fill, qreal radius, bool outlined, QWidget *parent = nullptr);

    // Draws the keyboard focus mark on its edge while a widget inside it has the focus: the box of a
    // borderless text field shows the field's focus.
    void setMarksFocusWithin(bool marks);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool focusWithin() const;

    QColor m_fill;
    qreal m_radius;
    bool m_outlined;
    bool m_marksFocusWithin = false;
};

// A sheet's header row: `title` (title 2, semibold) at the left and, at the right, the button
// "閉じる" (named `closeName`, never the default button) that rejects `dialog`, as Escape does.
// `parent` holds the two widgets.
QHBoxLayout *sheetHeader(QDialog *dialog, QWidget *parent, const QString &title, const QString &closeName);
