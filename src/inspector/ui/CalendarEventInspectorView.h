#pragma once

#include "inspector/CalendarEventInspectorPresenter.h"

#include <QScrollArea>

#include <functional>
#include <optional>

class TaskItem;

// What the inspector shows for a task mirrored from the calendar: the event's title and state, its
// time, calendar, place, address, notes and attendees, a button that joins its video meeting when
// one of its texts holds a join link, and the one action that changes data, hiding the event in
// Lumenrake. Everything from the calendar is shown as plain text; addresses open in the desktop's
// default application only when they are web addresses (or, for the event's own address, a mail
// address).
class CalendarEventInspectorView : public QScrollArea
{
    Q_OBJECT
public:
    // Hands an address to the desktop; QDesktopServices::openUrl unless replaced (tests).
    using UrlOpener = std::function<void(const QUrl &)>;

    explicit CalendarEventInspectorView(QWidget *parent = nullptr);

    // Shows the task as it is now; follows later changes when called again. Nothing is rebuilt
    // while what is shown stays the same, so a selection in the notes survives a redraw.
    void setTask(const TaskItem &task, bool isReadOnly);
    void setHideInLumenrake(std::function<void()> action) { m_hideInLumenrake = std::move(action); }
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }

private:
    void rebuild();
    void open(const QUrl &url, CalendarLinkKind kind);

    std::optional<CalendarEventInspectorPresentation> m_presentation;
    std::function<void()> m_hideInLumenrake;
    UrlOpener m_opener;
};
