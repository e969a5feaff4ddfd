#pragma once

#include "analytics/ClassificationAnalytics.h"

#include <QWidget>

class AppRoot;
class WindowState;
class ClassificationManagerView;

// The main window's page for the sidebar destination `projects` or `tags`. The manager screen is
// built anew each time the destination is chosen, so its add field, period and metric start afresh,
// and it is let go when another destination is chosen.
class ClassificationDestination : public QWidget
{
    Q_OBJECT
public:
    ClassificationDestination(AppRoot &root, WindowState &window, ClassificationKind kind, QWidget *parent = nullptr);

    // The screen while the destination is chosen; null otherwise.
    ClassificationManagerView *screen() const { return m_screen; }

private:
    void follow();

    AppRoot &m_root;
    WindowState &m_window;
    ClassificationKind m_kind;
    ClassificationManagerView *m_screen = nullptr;
};
