#pragma once

#include "review/ReviewPresenter.h"

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <vector>

class DayReview;
class UserCalendar;

// What the review history shows of the closed reviews, as plain values: the long day text, a row's
// two lines, the detail's tiles and which review is shown and highlighted. Display-free.
namespace ReviewHistoryPresenter {

// "yyyy年M月d日 (E)" in Japanese whatever the user's language, on the review's day in the user's
// calendar: 2025年3月7日 (金).
QString longDayText(const QDateTime &date, const UserCalendar &calendar);

// The second line of a row: "実績 2時間10分" beside "差異 -20分" (the difference carries the minus
// sign of a shortfall and no sign otherwise).
QString actualText(const DayReview &review);
QString varianceText(const DayReview &review);

// actual − estimate, saturating: positive when the day took longer than estimated.
qint64 variance(const DayReview &review);

// The detail's four tiles: 見積, 実績, 差異 (highlighted above 0) and 未着手 "N件".
std::vector<ReviewPresenter::Metric> detailMetrics(const DayReview &review);

// Whether a note counts as blank: empty once white space and line breaks (the ideographic space
// included) are cut from both ends. Only this test trims; a note that is not blank shows as stored.
bool isBlankNote(QStringView text);

// Which review of the list (newest first) the detail shows and which row is highlighted: the chosen
// one while it is in the list; otherwise the newest is shown and no row is highlighted. Both absent
// for an empty list.
struct Selection
{
    std::optional<size_t> shown;
    std::optional<size_t> highlighted;
    bool operator==(const Selection &) const = default;
};
Selection selection(const std::vector<DayReview *> &list, const std::optional<QUuid> &selectedID);

} // namespace ReviewHistoryPresenter
