#pragma once

#include "analytics/ClassificationAnalytics.h"

#include <QWidget>

class ClassificationCatalog;
class ClassificationManagerView;
class DayState;
class NowSignal;
class WindowState;

// The main window's page for the sidebar destination `projects` or `tags`. The manager screen is
// built anew each time the destination is chosen, so its add field, period and metric start afresh,
// and it is let go when another destination is chosen.
class ClassificationDestination : public QWidget
{
    Q_OBJECT
public:
    // Over what the screen reads and calls, and the window's state for the chosen destination.
    ClassificationDestination(DayState &day, ClassificationCatalog &catalog, NowSignal &now, WindowState &window,
                              ClassificationKind kind, QWidget *parent = nullptr);

    // The screen while the destination is chosen; null otherwise.
    ClassificationManagerView *screen() const { return m_screen; }

private:
    void follow();

    DayState &m_day;
    ClassificationCatalog &m_catalog;
    NowSignal &m_now;
    WindowState &m_window;
    ClassificationKind m_kind;
    ClassificationManagerView *m_screen = nullptr;
};
