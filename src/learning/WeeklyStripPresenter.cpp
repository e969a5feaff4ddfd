/*
 * Turns a weekly comparison into the finished texts of the strip. present() formats the four
 * figures of the recent week and asks learningMessage() and nextWeekAdjustment() for one sentence
 * each. Both work as ladders in which the first matching condition wins, so the order of their
 * tests is part of the result. Only learningMessage() looks at the previous week's figures.
 */
#include "learning/WeeklyStripPresenter.h"

#include "model/DateHelpers.h"
#include "model/ModelContext.h"
#include "model/Saturating.h"

#include <algorithm>
#include <cmath>

namespace WeeklyStripPresenter {

using LearningInsights::WeeklyComparison;
using LearningInsights::WeeklySnapshot;

double startRate(const WeeklySnapshot &snapshot)
{
    // Keeps the division away from zero; the clamp then holds the rate in range for any counts a
    // caller fills in.
    if (snapshot.plannedTaskCount <= 0)
        return 0;
    return std::clamp(double(snapshot.startedTaskCount) / double(snapshot.plannedTaskCount), 0.0, 1.0);
}

QString percentText(double fraction)
{
    // Two started of three planned give 66.67, rounded to "67%".
    return QString::number(saturatingFromDouble(std::round(fraction * 100))) + u'%';
}

QString estimateErrorText(const WeeklySnapshot &snapshot)
{
    // The average is 0 both for perfect estimates and for no measurements, so the count decides
    // which of the two it is.
    if (snapshot.measuredTaskCount <= 0)
        return QStringLiteral("まだ比較できません");
    return minutesText(saturatingFromDouble(std::round(snapshot.averageAbsoluteEstimateErrorMinutes)));
}

QString learningMessage(const WeeklyComparison &comparison)
{
    const WeeklySnapshot &r = comparison.recent;
    const WeeklySnapshot &p = comparison.previous;
    if (r.measuredTaskCount == 0)
        return QStringLiteral("実績がたまると、見積との違いを比較できます");
    // The error must fall by more than one minute: from 13.0 to 12.0 is not enough, to 11.9 is. A
    // previous week without measurements has an average of 0, so it can never pass for an
    // improvement.
    if (r.averageAbsoluteEstimateErrorMinutes - p.averageAbsoluteEstimateErrorMinutes < -1.0)
        return QStringLiteral("前の7日間より見積が現実に近づいています");
    // Half an hour more is still not enough: 60 minutes after 30 go on to the last sentence, 61
    // after 30 stop here.
    if (saturatingSub(r.interruptionMinutes, p.interruptionMinutes) >= 31)
        return QStringLiteral("割り込み時間を次の計画に含める余地があります");
    return QStringLiteral("記録を次の計画に少しずつ戻します");
}

QString nextWeekAdjustment(const WeeklySnapshot &recent)
{
    // Tested first, so with two closed days this advice is given even when interruptions reach 120
    // minutes. From three days on the other figures get their turn.
    if (recent.closedReviewDayCount < 3)
        return QStringLiteral("次週は、まず一日を終える回数を増やすとログが育ちます。");
    if (recent.interruptionMinutes >= 90)
        return QStringLiteral("次週は朝計画で余白を多めに取り、割り込みをログとして扱いやすくします。");
    if (recent.averageAbsoluteEstimateErrorMinutes >= 15.0)
        return QStringLiteral("次週はよく超過するタスクの見積を少し長めに置くと、計画が崩れにくくなります。");
    // Three started of five planned reach the limit. A week without planned tasks has a rate of 0
    // and gets the last sentence.
    if (startRate(recent) >= 0.6)
        return QStringLiteral("次週も、完了数より着手と記録を優先して観察できます。");
    return QStringLiteral("次週は候補を絞り、1分だけ触れるタスクを先に置くと始めやすくなります。");
}

Content present(const WeeklyComparison &comparison)
{
    const WeeklySnapshot &r = comparison.recent;
    Content content;
    // Must come before the formatting: the weeks are empty here and would read as 0% and 0/7 days,
    // as if nothing had been done. nextWeekAdjustment stays empty.
    if (comparison.historyUnreadable) {
        const QString unknown = QStringLiteral("—");
        content.startRate = content.estimateError = content.interruption = content.reviewDays = unknown;
        content.learningMessage = ModelContext::historyUnreadableText();
        content.accessibleName = QStringLiteral("週次ふりかえり、") + content.learningMessage;
        return content;
    }
    content.startRate = percentText(startRate(r));
    content.estimateError = estimateErrorText(r);
    content.interruption = minutesText(r.interruptionMinutes);
    content.reviewDays = QString::number(r.closedReviewDayCount) + QStringLiteral("/7日");
    content.learningMessage = learningMessage(comparison);
    content.nextWeekAdjustment = nextWeekAdjustment(r);
    // Put together from the texts set above, so what is read aloud has the same wording as what is
    // seen.
    content.accessibleName = QStringLiteral("週次ふりかえり、着手率") + content.startRate + QStringLiteral("、見積誤差")
        + content.estimateError + QStringLiteral("、割り込み") + content.interruption;
    return content;
}

} // namespace WeeklyStripPresenter
