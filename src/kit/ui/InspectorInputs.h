#pragma once

#include <QLocale>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;

// The small input views the inspectors and other editors share, and the few building blocks their
// layouts repeat. None of them reads or writes the store: each shows what its caller sets and
// reports what the user typed; the caller writes it where it belongs.

// `InspectorValueRow`: a title column 72 wide (caption font, semibold, secondary text colour,
// shown as written) beside content that fills the rest of the width, 12 apart, vertically centred.
// An empty title keeps its column, so the contents of consecutive rows stay aligned.
class InspectorValueRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTitleWidth = 72;
    static constexpr int kSpacing = 12;

    // Takes ownership of `content`.
    InspectorValueRow(const QString &title, QWidget *content, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QWidget *content() const { return m_content; }
    void setTitle(const QString &title);

private:
    QLabel *m_title;
    QWidget *m_content;
};

// `InspectorTextField`: a titled one-line text field without placeholder. `textEdited` reports
// every change the user makes as it happens.
class InspectorTextField : public QWidget
{
    Q_OBJECT
public:
    explicit InspectorTextField(const QString &title, QWidget *parent = nullptr);

    QString text() const;
    // Shows a text from outside; the field is left alone when it already shows it, so the cursor
    // stays where the user put it.
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }

Q_SIGNALS:
    void textEdited(const QString &text);

private:
    QLineEdit *m_edit;
};

// `DirectMinuteField`: a titled minutes field bound to a whole number, 70 wide, with the unit "分"
// beside it (and as its placeholder). The number is shown in the current locale's format. While
// the user types the bound number does not change; when editing ends (Return, or the focus
// leaving) text that reads as a whole number is reported through `valueEdited` and other text is
// replaced by the bound number again. Return then emits `committed`; leaving by focus does not.
// The field applies no range: 0 and negative numbers are reported, the caller bounds them.
class DirectMinuteField : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kFieldWidth = 70;

    explicit DirectMinuteField(const QString &title, QWidget *parent = nullptr);

    qint64 value() const { return m_value; }
    // The bound number; shown unless the user is in the middle of typing another one.
    void setValue(qint64 value);
    // Drops what the user typed and shows the bound number (the field was bound elsewhere).
    void discardEditing();
    bool isEditing() const { return m_editing; }
    QLineEdit *lineEdit() const { return m_edit; }

    // A whole number written in `locale` (its digit grouping accepted), white space around it
    // ignored; absent for anything else, numbers outside the 64-bit range included.
    static std::optional<qint64> parse(const QString &text, const QLocale &locale = QLocale());
    static QString format(qint64 value, const QLocale &locale = QLocale());

Q_SIGNALS:
    void valueEdited(qint64 value);
    void committed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void endEditing();
    void showValue();

    QLineEdit *m_edit;
    qint64 m_value = 0;
    bool m_editing = false;
};

// `MinuteInput`: a title in the secondary colour, a one-line field `width` wide and the unit "分",
// 6 apart. The text passes through untouched; a caller that commits on Return connects to the
// line edit's returnPressed and reads minutes with `validMinutes`.
class MinuteInput : public QWidget
{
    Q_OBJECT
public:
    MinuteInput(const QString &title, int width, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QLineEdit *lineEdit() const { return m_edit; }

Q_SIGNALS:
    void textEdited(const QString &text);

private:
    QLineEdit *m_edit;
};

// Text that wraps onto as many lines as the width needs (breaking inside long words and
// addresses where it must), up to an optional number of lines with the last one elided. Always
// plain text. A clickable label is drawn in the link colour and emits `clicked`.
class InspectorTextLabel : public QWidget
{
    Q_OBJECT
public:
    explicit InspectorTextLabel(const QString &text = {}, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // 0: as many lines as needed.
    void setMaximumLines(int lines);
    int maximumLines() const { return m_maximumLines; }
    void setClickable(bool clickable);
    bool isClickable() const { return m_clickable; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    int m_maximumLines = 0;
    bool m_clickable = false;
    bool m_pressed = false;
};

// A multi-line text view or editor whose height follows its text at the width it is given, so it
// never scrolls by itself. Plain text only.
class InspectorAutoHeightText : public QTextEdit
{
    Q_OBJECT
public:
    explicit InspectorAutoHeightText(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// Read-only text the user can select and copy (caption font unless set otherwise).
class InspectorSelectableText : public InspectorAutoHeightText
{
    Q_OBJECT
public:
    explicit InspectorSelectableText(const QString &text = {}, QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const { return toPlainText(); }
};

// A one-line-at-first text field that grows downwards as its text wraps. Return does not insert a
// line break. `textEdited` reports the user's changes only.
class InspectorGrowingTextField : public InspectorAutoHeightText
{
    Q_OBJECT
public:
    explicit InspectorGrowingTextField(QWidget *parent = nullptr);
    QString text() const { return toPlainText(); }
    // Replaces the text from outside without reporting it as an edit.
    void setText(const QString &text);

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    bool m_settingText = false;
};

// The memo editors: multi-line, body font, on the panel colour in a rounded rectangle (radius 6)
// outlined in the border colour, padded 8 with 6 more above the text; at least `minimumHeight`
// high and taller as the text needs. `textEdited` reports the user's changes only.
class InspectorTextEditor : public QPlainTextEdit
{
    Q_OBJECT
public:
    InspectorTextEditor(int minimumHeight, QWidget *parent = nullptr);
    QString text() const { return toPlainText(); }
    // Replaces the text from outside, unless it already reads so, without reporting an edit.
    void setText(const QString &text);

    QSize sizeHint() const override;

Q_SIGNALS:
    void textEdited(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_minimumHeight;
    bool m_settingText = false;
};

// Building blocks the inspectors repeat.
namespace InspectorStyle {

// A section's title: caption font, semibold, secondary text colour.
QLabel *sectionTitle(const QString &text, QWidget *parent = nullptr);
// A 1-pixel horizontal line in the border colour.
QWidget *divider(QWidget *parent = nullptr);
// The rounded-border style of the one-line fields.
QString textFieldStyleSheet();

} // namespace InspectorStyle
