#pragma once

#include <QColor>
#include <QWidget>

// A filled circle of one colour at a fixed size: the dots of chart legends.
class ColorDot : public QWidget
{
public:
    ColorDot(const QColor &color, int diameter, QWidget *parent = nullptr);

    const QColor &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
