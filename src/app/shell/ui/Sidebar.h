#pragma once

#include "app/shell/AppRoot.h"
#include "kit/WindowState.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

// One destination of the sidebar: its symbol and title, highlighted in blue while selected. The
// whole row, its empty part included, reacts to clicks.
class SidebarNavRow : public QAbstractButton
{
    Q_OBJECT
public:
    SidebarNavRow(TodaySidebarItem item, QWidget *parent = nullptr);
    TodaySidebarItem item() const { return m_item; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TodaySidebarItem m_item;
    bool m_selected = false;
};

// The application's icon: the bundled image, else the window's icon, else a blue placeholder.
QIcon appIconImage();

// The left-hand navigation column: the product's identity, the six destinations and the feedback
// and settings buttons. It keeps no state: the destination is the window state's.
class Sidebar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 230;

    explicit Sidebar(AppRoot &root, WindowState &window, QWidget *parent = nullptr);
    const std::vector<SidebarNavRow *> &rows() const { return m_rows; }

Q_SIGNALS:
    // After every redraw from the window's state: what changes it, and how often, is observable.
    void refreshed();

private:
    void refresh();

    AppRoot &m_root;
    WindowState &m_window;
    std::vector<SidebarNavRow *> m_rows;
};
