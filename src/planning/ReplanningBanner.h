#pragma once

#include "kit/ThemeTokens.h"
#include "planning/Replanning.h"
#include "planning/ReplanningTriggerSummary.h"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

// The Today screen's replanning banner as plain values: a one-line hint while collapsed; expanded,
// why the day may need rethinking, the not yet started tasks that could leave it with their
// actions, and where the projected end would land without them. The banner's widget draws this
// and hands a candidate's task id to the root's operation of the button pressed.
namespace ReplanningBanner {

// The candidate actions, in the order their buttons stand.
enum class Action { moveLater, shortenEstimate, removeFromToday, moveToBacklog, sendToTomorrow };
inline constexpr std::array<Action, 5> kAllActions{Action::moveLater, Action::shortenEstimate, Action::removeFromToday,
                                                   Action::moveToBacklog, Action::sendToTomorrow};
QString actionTitle(Action action);

struct CandidateRow
{
    QUuid taskID;
    QString title;
    QString minutes;
    std::vector<Action> actions;
    bool operator==(const CandidateRow &) const = default;
};

struct AdjustedEnd
{
    QString text;
    QString symbol;
    ThemeColor color = ThemeColor::secondaryText;
    bool operator==(const AdjustedEnd &) const = default;
};

struct Presentation
{
    QString title;                           // "今日の流れを少し整えられます"
    std::optional<QString> projectedEndText; // "終了見込み 18:40", only with a suggestion
    QString toggleTitle;                     // "閉じる" while expanded, else "候補を見る"
    bool expanded = false;
    QString compactMessage; // shown while collapsed

    // Expanded only:
    std::optional<QString> overrunSentence;
    QStringList triggerLines;
    std::vector<CandidateRow> rows;
    std::optional<AdjustedEnd> adjustedEnd; // with at least one candidate
    std::optional<QString> emptyText;       // without a candidate

    bool operator==(const Presentation &) const = default;
};

// "H:mm" in Japanese, whatever the user's language, in the user's time zone.
QString timeText(const QDateTime &time);

// Absent when there is neither a suggestion nor a trigger sentence: the banner then takes no place.
// `actions` are the operations the Today pane offers; a calendar candidate never offers the move to
// the backlog or the shortening (the calendar sync would undo either).
std::optional<Presentation> present(const std::optional<Replanning::Suggestion> &suggestion,
                                    const std::optional<ReplanningTriggerSummary> &trigger, bool expanded,
                                    const std::vector<Action> &actions = {kAllActions.begin(), kAllActions.end()});

} // namespace ReplanningBanner
