#pragma once

#include <QWidget>

class QVBoxLayout;

// `SoftPanel`: the padded panel that groups content: the content inset by `padding`
// on all four edges, on a rounded rectangle (corner radius 8) filled with `AppTheme.panel`, outlined
// with a 1-pixel line in `AppTheme.border`.
//
// Qt draws nothing outside a widget, so where the design centres the outline on the panel's
// edge (half of it outside the frame), here the whole line lies on the outermost ring of pixels.
// Qt has no continuous ("squircle") corner style; the corners are circular arcs.
class SoftPanel : public QWidget
{
    Q_OBJECT
public:
    // Every panel of the application is built with padding 14.
    static constexpr int kDefaultPadding = 14;
    static constexpr qreal kCornerRadius = 8.0;
    static constexpr qreal kBorderWidth = 1.0;

    // An empty panel with the default padding.
    explicit SoftPanel(QWidget *parent = nullptr);
    // `SoftPanel(padding:content:)`; takes ownership of `content`.
    SoftPanel(int padding, QWidget *content, QWidget *parent = nullptr);

    int padding() const { return m_padding; }
    void setPadding(int padding);

    // The content widget set with `setContent` (null when there is none).
    QWidget *content() const { return m_content; }
    // Replaces the content (the previous content is deleted); null removes it.
    void setContent(QWidget *content);

    // The layout that holds the content, for panels that stack several widgets themselves; its
    // margins are the padding.
    QVBoxLayout *contentLayout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    int m_padding = kDefaultPadding;
};
