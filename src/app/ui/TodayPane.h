#pragma once

#include <QWidget>

class AppRoot;

// The Today destination's pane: summary, focus bar, quick add and the timeline of today's tasks.
class TodayPane : public QWidget
{
    Q_OBJECT
public:
    explicit TodayPane(AppRoot &root, QWidget *parent = nullptr);

private:
    AppRoot &m_root;
};
