#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// Small building blocks of the project and tag managers.

// A rounded rectangle filled with one colour and outlined 1 wide in the border colour, behind
// content inset by `padding` on all sides.
class RoundedBox : public QWidget
{
    Q_OBJECT
public:
    RoundedBox(const QColor &fill, qreal radius, int padding, QWidget *parent = nullptr);
    QVBoxLayout *contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
    QVBoxLayout *m_layout;
};

// `OverviewValue`: a figure tile, its title in the caption style over its value (body, semibold,
// digits of one width, one line cut with an ellipsis), on the panel colour with corner radius 7.
class OverviewValue : public RoundedBox
{
    Q_OBJECT
public:
    explicit OverviewValue(QWidget *parent = nullptr);
    void setContent(const QString &title, const QString &value);
    QString title() const;
    QString value() const;

private:
    QLabel *m_title;
    QLabel *m_value;
};

// A section title: a symbol and a text in the headline style, in the primary text colour.
QWidget *classificationSectionTitle(const QString &text, const QString &symbol, QWidget *parent = nullptr);

// A text that wraps onto as many lines as it needs, in the caption style and the secondary colour,
// with an optional symbol before it; plain text.
class CaptionNote : public QWidget
{
    Q_OBJECT
public:
    CaptionNote(const QString &text, const QString &symbol, QWidget *parent = nullptr);
    QLabel *label() const { return m_label; }

private:
    QLabel *m_label;
};
