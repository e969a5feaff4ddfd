#pragma once

#include "model/StoredEnums.h"

#include <QString>

#include <optional>

// What a screen reader is told when a task's status changes from `from` to `to` through the
// user's action ("「メール返信」を開始しました"); nothing for a change that says nothing new. One
// wording for every screen that acts on a task: the Today list and the planning sheet.
std::optional<QString> taskStatusChangeAnnouncement(const QString &title, TaskStatus from, TaskStatus to);
