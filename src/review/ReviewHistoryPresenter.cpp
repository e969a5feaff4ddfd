#include "review/ReviewHistoryPresenter.h"

#include "model/DateHelpers.h"
#include "model/Models.h"
#include "model/Saturating.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

#include <QLocale>

namespace ReviewHistoryPresenter {

QString longDayText(const QDateTime &date, const UserCalendar &calendar)
{
    // Qt writes the short weekday name with "ddd" (its "E" is not a pattern letter).
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(calendar.dayOf(date), QStringLiteral("yyyy年M月d日 (ddd)"));
}

qint64 variance(const DayReview &review)
{
    return saturatingSub(review.totalActualMinutes(), review.totalEstimatedMinutes());
}

QString actualText(const DayReview &review)
{
    return QStringLiteral("実績 ") + minutesText(review.totalActualMinutes());
}

QString varianceText(const DayReview &review)
{
    return QStringLiteral("差異 ") + minutesText(variance(review));
}

std::vector<ReviewPresenter::Metric> detailMetrics(const DayReview &review)
{
    const qint64 difference = variance(review);
    return {
        {QStringLiteral("見積"), minutesText(review.totalEstimatedMinutes()), false},
        {QStringLiteral("実績"), minutesText(review.totalActualMinutes()), false},
        {QStringLiteral("差異"), minutesText(difference), difference > 0},
        {QStringLiteral("未着手"), ReviewPresenter::countText(review.postponedCount()), false},
    };
}

bool isBlankNote(QStringView text)
{
    return trimmedText(text).isEmpty();
}

Selection selection(const std::vector<DayReview *> &list, const std::optional<QUuid> &selectedID)
{
    Selection result;
    if (list.empty())
        return result;
    result.shown = 0;
    if (!selectedID)
        return result;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->id() == *selectedID) {
            result.shown = i;
            result.highlighted = i;
            break;
        }
    }
    return result;
}

} // namespace ReviewHistoryPresenter
