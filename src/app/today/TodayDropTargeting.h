#pragma once

#include "engine/Presentation.h"

#include <QString>

#include <optional>

// The rules of the Today list's insertion targets (the thin zones between task rows): which zone
// is highlighted under a drag, and whether a drop is taken.
namespace TodayDropTargeting {

// A drag entered the zone: it becomes the highlighted one, whichever held it before.
inline std::optional<TaskDropTarget> afterEnter(const TaskDropTarget &zone)
{
    return zone;
}

// A drag left the zone: the highlight goes only when this zone still holds it; a zone that has
// already taken it over keeps it (leave and enter may arrive in either order).
inline std::optional<TaskDropTarget> afterLeave(const std::optional<TaskDropTarget> &active, const TaskDropTarget &zone)
{
    return active == zone ? std::nullopt : active;
}

// Qt sends no leave after a drop, so the zone that received one clears its own highlight itself,
// whether or not the drop was taken.
inline std::optional<TaskDropTarget> afterDrop(const std::optional<TaskDropTarget> &active, const TaskDropTarget &zone)
{
    return afterLeave(active, zone);
}

// A drop is taken only while today may be changed and only with a text; what the text names is
// the reorder operation's business (a text that is no open task's id changes nothing).
inline bool acceptsDrop(bool modificationEnabled, const std::optional<QString> &text)
{
    return modificationEnabled && text.has_value();
}

} // namespace TodayDropTargeting
