/*
 * Turns a replanning suggestion and a trigger summary into the texts, rows and colour of the
 * banner, drawing nothing and storing nothing. It first decides whether there is anything to show,
 * then fills the collapsed part, and only when expanded goes on to the reasons, the candidate rows
 * and the end they would leave.
 */
#include "ReplanningBanner.h"

#include "model/DateHelpers.h"
#include "model/UserCalendar.h"

#include <QLocale>

#include <algorithm>

namespace ReplanningBanner {

QString actionTitle(Action action)
{
    switch (action) {
    case Action::moveLater: return QStringLiteral("後ろへ");
    case Action::shortenEstimate: return QStringLiteral("見積を短く");
    case Action::removeFromToday: return QStringLiteral("今日から外す");
    case Action::moveToBacklog: return QStringLiteral("バックログへ");
    case Action::sendToTomorrow: return QStringLiteral("明日へ送る");
    }
    // Reached only by a value outside the enumeration, which then gets an empty title.
    return {};
}

QString timeText(const QDateTime &time)
{
    // Built once, on the first call, and kept for later ones.
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(UserCalendar::current().toLocal(time), QStringLiteral("H:mm"));
}

std::optional<Presentation> present(const std::optional<Replanning::Suggestion> &suggestion,
                                    const std::optional<ReplanningTriggerSummary> &trigger, bool expanded,
                                    const std::vector<Action> &actions)
{
    // A summary can be there and still have nothing to say, so its sentences decide, not its
    // presence.
    const QStringList messages = trigger ? trigger->messages() : QStringList();
    if (!suggestion && messages.isEmpty())
        return std::nullopt;
    // A suggestion may come without candidates: the day runs over, but nothing unstarted is left
    // to move.
    const bool hasCandidates = suggestion && !suggestion->candidates.empty();

    Presentation p;
    p.title = QStringLiteral("今日の流れを少し整えられます");
    if (suggestion)
        p.projectedEndText = QStringLiteral("終了見込み ") + timeText(suggestion->currentProjectedEndTime);
    p.expanded = expanded;
    p.toggleTitle = expanded ? QStringLiteral("閉じる") : QStringLiteral("候補を見る");
    // The number of candidates goes before the first trigger sentence; the general hint is left
    // for a suggestion with neither.
    if (hasCandidates) {
        p.compactMessage = QString::number(suggestion->candidates.size())
            + QStringLiteral("件の未着手タスクから調整できます。必要な時だけ候補を開けます。");
    } else if (!messages.isEmpty()) {
        p.compactMessage = messages.first();
    } else {
        p.compactMessage = QStringLiteral("必要な時だけ候補を開けます。");
    }
    if (!expanded)
        return p;

    if (suggestion) {
        p.overrunSentence = QStringLiteral("終了目標より約") + minutesText(suggestion->overrunMinutes())
            + QStringLiteral("後になる見込みです。着手済みのことは残したまま、末尾の未着手から調整できます。");
    }
    p.triggerLines = messages;
    // This return also guards the code below, which reads the suggestion without testing it again.
    if (!hasCandidates) {
        p.emptyText = QStringLiteral("動かせる未着手タスクがありません。見積もりや終了目標を見直してみてください。");
        return p;
    }
    for (const Replanning::Candidate &candidate : suggestion->candidates) {
        CandidateRow row{candidate.taskID, candidate.title, minutesText(candidate.remainingMinutes), {}};
        // Walking the full list keeps the buttons in their fixed order whatever the order of
        // `actions`, and an action listed twice still gives one button.
        for (Action action : kAllActions) {
            if (std::find(actions.begin(), actions.end(), action) == actions.end())
                continue;
            // With all five actions offered, a calendar candidate keeps three: moveLater,
            // removeFromToday and sendToTomorrow.
            if ((action == Action::moveToBacklog && !candidate.offersMoveToBacklog())
                || (action == Action::shortenEstimate && !candidate.offersShortening()))
                continue;
            row.actions.push_back(action);
        }
        p.rows.push_back(std::move(row));
    }
    const QString end = timeText(suggestion->adjustedProjectedEndTime);
    // Ending exactly on the target counts as fitting: with a target of 18:00, an adjusted end of
    // 18:00 is green, while 18:05 gets the neutral colour, since leaving out every candidate is
    // still not enough.
    if (suggestion->adjustedProjectedEndTime <= suggestion->targetEndTime) {
        p.adjustedEnd = AdjustedEnd{QStringLiteral("候補を送ると、終了見込みは ") + end + QStringLiteral(" です"),
                                    QStringLiteral("checkmark.circle"), ThemeColor::green};
    } else {
        p.adjustedEnd = AdjustedEnd{QStringLiteral("候補を送った後の終了見込みは ") + end + QStringLiteral(" です"),
                                    QStringLiteral("info.circle"), ThemeColor::secondaryText};
    }
    return p;
}

} // namespace ReplanningBanner
