#pragma once

#include "engine/Presentation.h"

#include <QString>

#include <array>
#include <optional>

// The main window's destinations as the sidebar lists them.
namespace SidebarModel {

inline constexpr std::array<TodaySidebarItem, 6> kItems{TodaySidebarItem::today,    TodaySidebarItem::review,
                                                        TodaySidebarItem::routines, TodaySidebarItem::backlog,
                                                        TodaySidebarItem::projects, TodaySidebarItem::tags};

// "today", "review" …
QString rawValue(TodaySidebarItem item);
// Exactly one of the six raw values, letter case included; nothing otherwise.
std::optional<TodaySidebarItem> fromRawValue(const QString &raw);
QString title(TodaySidebarItem item);
QString symbol(TodaySidebarItem item);

} // namespace SidebarModel
