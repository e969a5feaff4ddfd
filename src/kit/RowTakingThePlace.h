#pragma once

#include <QList>

#include <algorithm>
#include <optional>

// The row that takes the place of the row at `at` in `before` once only the rows in `staying`
// remain: the first after it that stays, else the last before it that stays, else none. A list that
// loses the row with the keyboard on it hands the keyboard there rather than letting Qt pass it on
// to whatever follows in the window.
template<typename Id>
std::optional<Id> rowTakingThePlace(const QList<Id> &before, qsizetype at, const QList<Id> &staying)
{
    for (qsizetype i = at + 1; i < before.size(); ++i) {
        if (staying.contains(before[i]))
            return before[i];
    }
    for (qsizetype i = std::min(at, before.size()) - 1; i >= 0; --i) {
        if (staying.contains(before[i]))
            return before[i];
    }
    return std::nullopt;
}
