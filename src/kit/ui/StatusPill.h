#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

// `StatusPill`: a capsule label that shows a status: the optional symbol
// (`systemImage`, in the caption-2 font at semibold weight) and the title (caption font, semibold),
// 5 apart and vertically centred, both drawn in `color`; padded 9 left and right and 5 top and
// bottom; on a capsule filled with `color` at opacity 0.13.
//
// The title is shown exactly as written (plain text, never rich text or a lookup key). Without a
// symbol the title starts right at the padding, with no gap for the missing symbol.
class StatusPill : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHorizontalPadding = 9;
    static constexpr int kVerticalPadding = 5;
    static constexpr int kSpacing = 5;
    static constexpr qreal kFillOpacity = 0.13;
    // The symbol's square, in logical pixels: the caption-2 font's size (10) plus the room an
    // SF symbol takes beside its text.
    static constexpr int kSymbolSize = 11;

    explicit StatusPill(QWidget *parent = nullptr);
    StatusPill(const QString &title, const QColor &color, const QString &systemImage = {}, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QColor color() const { return m_color; }
    // Empty when the pill has no symbol.
    QString systemImage() const { return m_systemImage; }

    void setTitle(const QString &title);
    void setColor(const QColor &color);
    void setSystemImage(const QString &systemImage);

    // The capsule's fill: `color` at opacity 0.13.
    QColor fillColor() const;

    // The two parts, for tests and accessibility: "statusPill.symbol" and "statusPill.title".
    QLabel *symbolLabel() const { return m_symbolLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateSymbol();
    void updateColor();

    QString m_title;
    QColor m_color;
    QString m_systemImage;
    QLabel *m_symbolLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
};
