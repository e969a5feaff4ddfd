#pragma once

#include <QScrollArea>

// A column of the sheet in a scroll area of its own. Where it scrolls itself, it asks for no height:
// it takes the height the sheet gives it and scrolls what does not fit, so that a long column
// never makes the sheet's content taller than the sheet. Where it does not, it is exactly as tall
// as its content at its width, and the sheet's own scroll area moves it with the rest. A column
// that keeps its content's width is never made narrower than its content's least; the other gives
// way first.
class PlanningColumnArea : public QScrollArea
{
public:
    PlanningColumnArea(bool keepsContentWidth, QWidget *parent);

    void setScrollsItself(bool scrolls);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    void holdWidget(QWidget *content);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int barWidth() const;

    bool m_keepsContentWidth;
    bool m_scrolls = false;
};
