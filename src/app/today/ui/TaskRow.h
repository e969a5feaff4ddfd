#pragma once

#include "app/today/TaskRowPresenter.h"

#include <QFont>
#include <QPoint>
#include <QUuid>
#include <QWidget>

class CapsuleLabel;
class ElidedLabel;
class QLabel;
class QMenu;
class RowMenu;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

// `TaskExecutionRow`: one task of the Today list, 60 high, its cells lined up under the table
// header: status glyph and planned span, title with first step and badges, estimate, actual,
// remaining, the status column and the row's buttons (start or stop, and "その他"). A click
// selects the task; a secondary click opens the context menu. Timeline rows can be dragged,
// carrying the task's UUID as text.
//
// The row draws a TaskRowPresentation and reports what the user asked for; it changes no data.
// setPresentation() updates the row in place, so a tick only rewrites the texts that changed.
class QAccessibleInterface;

class TaskRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 60;
    // The gap the title cell keeps after its texts, before the estimate.
    static constexpr int kTitleGap = 8;
    // The font of a row's title.
    static QFont titleFont();

    explicit TaskRow(const QUuid &taskID, QWidget *parent = nullptr);
    // Qt's accessibility makes a row's object through this factory, which the application's
    // accessibility hooks install (AccessibilityHooks.h).
    static QAccessibleInterface *accessibleFactory(const QString &className, QObject *object);

    QUuid taskID() const { return m_taskID; }
    void setPresentation(const TaskRowPresentation &presentation);
    const TaskRowPresentation &presentation() const { return m_presentation; }

    // Timeline rows are drag sources; the rows of the collapsible sections are not.
    void setDraggable(bool draggable) { m_draggable = draggable; }
    bool isDraggable() const { return m_draggable; }

    // The menu behind "その他", brought in step with the presentation.
    QMenu *moreMenu();
    // Fills a menu with the context menu's entries (what a secondary click shows).
    void populateContextMenu(QMenu *menu);
    // Shows the context menu at `globalPos` and returns once it is closed (the list opens it
    // from the keyboard this way); opened from the keyboard, it starts on its first item.
    void execContextMenu(const QPoint &globalPos, bool fromKeyboard = true);
    // What the start-or-stop button does, when it shows and is enabled (Space in the list).
    void triggerPrimary();
    // Draws the keyboard focus mark: the list has the focus and this row is its current one.
    void setFocusMarked(bool marked);
    bool isFocusMarked() const { return m_focusMarked; }

    // The colour change that follows a change of the task's status (tests).
    const QVariantAnimation *statusAnimation() const { return m_statusAnimation; }

    // Whether a task row is being dragged right now (the drag runs its own event loop).
    static bool isDragInProgress();

Q_SIGNALS:
    void selectRequested(const QUuid &taskID);
    void actionRequested(const QUuid &taskID, TaskAction action);
    // A menu of the row that the pointer opened is closing: the keyboard belongs on this row.
    void pointerMenuClosed(const QUuid &taskID);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void fillMenu(QMenu *menu, const std::vector<TaskMenuEntry> &entries);
    void fillMoreMenu();
    void startDrag();
    QColor backgroundFill(const RowBackground &background) const;
    void startStatusAnimation(const TaskRowPresentation &old);
    void applyStatusColors();

    QUuid m_taskID;
    TaskRowPresentation m_presentation;
    bool m_hasPresentation = false;
    bool m_draggable = false;
    QPoint m_pressPosition;
    bool m_pressed = false;
    bool m_focusMarked = false;

    QLabel *m_glyph;
    QLabel *m_plannedStart;
    QLabel *m_plannedEnd;
    QVBoxLayout *m_titleLayout;
    ElidedLabel *m_title;
    QWidget *m_firstActionLine;
    QLabel *m_firstActionSymbol;
    ElidedLabel *m_firstAction;
    CapsuleLabel *m_calendarBadge;
    QLabel *m_sourceSymbol;
    QLabel *m_sourceText;
    QLabel *m_carriedOverText;
    ElidedLabel *m_calendarName;
    QLabel *m_estimate;
    QLabel *m_actual;
    QLabel *m_remaining;
    QWidget *m_statusDot;
    QLabel *m_statusText;
    QToolButton *m_primary;
    QWidget *m_moreFrame;
    QToolButton *m_more;
    RowMenu *m_moreMenu;
    // What the menu holds now (nothing, as the presentation before the first).
    std::vector<TaskMenuEntry> m_moreMenuEntries;

    // The status animation blends from the colours shown when the status changed to the new ones.
    QVariantAnimation *m_statusAnimation;
    QColor m_fromFill;
    QColor m_fromStatusColor;
};
