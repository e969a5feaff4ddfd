/*
 * Turns learned estimates into suggestion cards and carries out what the user does with them.
 * Estimates of tasks and of routines are first brought to one suggestion form, with the evidence
 * already worded; a card then filters them by two stored id lists, one lasting and one valid for a
 * single day, and builds a presentation from what is left. Adopting, dismissing and hiding write
 * to those lists or to the shared state and then call the change callback, upon which the
 * presentation can be built again.
 */
#include "EstimateSuggestionCards.h"

#include "engine/AppSettings.h"
#include "model/DateHelpers.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace EstimateSuggestions {

namespace {

// The observation dates are written in Japanese month/day form whatever the user's language.
QString observationDay(const QDateTime &date, const UserCalendar &calendar)
{
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.toString(calendar.dayOf(date), QStringLiteral("M/d"));
}

// Serves both kinds of estimate, which need only have the same observation fields. The scope
// follows the date range directly, so it brings its own leading particle, or is empty for
// routines.
template<class Estimate>
QString evidence(const Estimate &e, const QString &scope, const QString &ending, const UserCalendar &calendar)
{
    return observationDay(e.observationStartDate, calendar) + QStringLiteral("〜")
        + observationDay(e.observationEndDate, calendar) + scope + QStringLiteral("の実績")
        + QString::number(e.sampleCount) + QStringLiteral("回は") + minutesText(e.minimumActualMinutes)
        + QStringLiteral("〜") + minutesText(e.maximumActualMinutes) + QStringLiteral("、中央値は")
        + minutesText(e.medianActualMinutes) + ending;
}

} // namespace

// Empty pieces and pieces that do not parse as an id are skipped, and repeated ids merge, so a
// damaged entry costs only itself and not the rest of the list.
std::set<QUuid> idSet(QStringView stored)
{
    std::set<QUuid> ids;
    for (const QStringView piece : stored.split(u',', Qt::SkipEmptyParts)) {
        if (const std::optional<QUuid> id = parseUuid(piece))
            ids.insert(*id);
    }
    return ids;
}

QString idListText(const std::set<QUuid> &ids)
{
    QStringList texts;
    texts.reserve(qsizetype(ids.size()));
    for (const QUuid &id : ids)
        texts << uuidText(id);
    // The set is ordered by QUuid's own comparison; sorting the texts makes the stored string
    // depend only on which ids it holds.
    texts.sort(Qt::CaseSensitive);
    return texts.join(u',');
}

// The C locale keeps the digits plain whatever the user's language, so that keys made at different
// times can be compared as text.
QString dayKey(const QDateTime &instant, const UserCalendar &calendar)
{
    return QLocale::c().toString(calendar.dayOf(instant), QStringLiteral("yyyy-MM-dd"));
}

// The stored form is the day's key, a bar, then ids joined by commas, as in "key|id1,id2". A list
// under another day's key reads as empty, so dismissals lapse when the day changes without
// anything having to clear them.
std::set<QUuid> dismissedIDsForToday(QStringView stored, const QString &todayKey)
{
    const qsizetype bar = stored.indexOf(u'|');
    if (bar < 0)
        return {};
    const QStringView key = stored.left(bar);
    const QStringView ids = stored.mid(bar + 1);
    if (key.isEmpty() || ids.isEmpty() || key != todayKey)
        return {};
    return idSet(ids);
}

// Both functions hold `settings` by reference, so it must outlive the result. Each read asks the
// settings again rather than returning a value kept from earlier.
StoredText hiddenSetting(AppSettings &settings, Kind kind)
{
    if (kind == Kind::task) {
        return {[&settings] { return settings.hiddenTaskEstimateSuggestionIDs(); },
                [&settings](const QString &value) { settings.setHiddenTaskEstimateSuggestionIDs(value); }};
    }
    return {[&settings] { return settings.hiddenRoutineEstimateSuggestionIDs(); },
            [&settings](const QString &value) { settings.setHiddenRoutineEstimateSuggestionIDs(value); }};
}

StoredText dismissedSetting(AppSettings &settings, Kind kind)
{
    if (kind == Kind::task) {
        return {[&settings] { return settings.dismissedTaskEstimateSuggestionsToday(); },
                [&settings](const QString &value) { settings.setDismissedTaskEstimateSuggestionsToday(value); }};
    }
    return {[&settings] { return settings.dismissedRoutineEstimateSuggestionsToday(); },
            [&settings](const QString &value) { settings.setDismissedRoutineEstimateSuggestionsToday(value); }};
}

CardTexts cardTexts(Kind kind)
{
    if (kind == Kind::task) {
        return {
            QStringLiteral("似たタスクの実績から整える"),
            QStringLiteral("clock.arrow.trianglehead.counterclockwise.rotate.90"),
            QStringLiteral("同じ名前の記録が3回以上ある未着手タスクだけを表示します。採用するまで見積は変わりません。"),
            QStringLiteral("このタスクに採用"),
            QStringLiteral("このタスクの提案を表示しない"),
            false};
    }
    return {QStringLiteral("実績から見積を育てる"),
            QStringLiteral("chart.line.uptrend.xyaxis"),
            QStringLiteral("記録が3回以上あるルーチンだけを表示します。採用するまで見積は変わりません。"),
            QStringLiteral("この見積を採用"),
            QStringLiteral("このルーチンの提案を表示しない"),
            true};
}

QString evidenceText(const LearningInsights::TaskEstimate &estimate, const UserCalendar &calendar)
{
    // Every scope other than titleAndProject is worded as a match by name alone.
    const bool sameProject = estimate.matchScope == LearningInsights::TaskEstimate::MatchScope::titleAndProject;
    return evidence(estimate,
                    QStringLiteral("の")
                        + (sameProject ? QStringLiteral("同じ名前・プロジェクト") : QStringLiteral("同じ名前")),
                    QStringLiteral("でした。この未着手タスクだけに反映します。"), calendar);
}

QString evidenceText(const LearningInsights::RoutineEstimate &estimate, const UserCalendar &calendar)
{
    return evidence(estimate, QString(), QStringLiteral("でした。次回以降の未着手タスクに反映します。"), calendar);
}

std::vector<Suggestion> suggestions(const std::vector<LearningInsights::TaskEstimate> &estimates,
                                    const UserCalendar &calendar)
{
    std::vector<Suggestion> out;
    out.reserve(estimates.size());
    for (const auto &e : estimates) {
        // The fields are filled by position: the current minutes come before the recommended ones,
        // and swapping them would still compile.
        out.push_back(
            {e.taskID, e.taskTitle, e.currentEstimateMinutes, e.recommendedEstimateMinutes, evidenceText(e, calendar)});
    }
    return out;
}

std::vector<Suggestion> suggestions(const std::vector<LearningInsights::RoutineEstimate> &estimates,
                                    const UserCalendar &calendar)
{
    std::vector<Suggestion> out;
    out.reserve(estimates.size());
    for (const auto &e : estimates) {
        out.push_back({e.routineID, e.routineTitle, e.currentEstimateMinutes, e.recommendedEstimateMinutes,
                       evidenceText(e, calendar)});
    }
    return out;
}

Card::Card(Kind kind, StoredText hidden, StoredText dismissed, SharedState &shared, Apply apply, Schedule schedule,
           TodayKey todayKey)
    : m_kind(kind)
    , m_hidden(std::move(hidden))
    , m_dismissed(std::move(dismissed))
    , m_shared(shared)
    , m_apply(std::move(apply))
    , m_schedule(std::move(schedule))
    , m_todayKey(std::move(todayKey))
{
}

std::set<QUuid> Card::hiddenIDs() const
{
    return idSet(m_hidden.read());
}

// The day's key is asked for on each call, so a card that stays open past the change of day shows
// the dismissed suggestions again at its next refresh.
std::set<QUuid> Card::dismissedIDs() const
{
    return dismissedIDsForToday(m_dismissed.read(), m_todayKey());
}

std::vector<Suggestion> Card::visibleSuggestions() const
{
    const std::set<QUuid> hidden = hiddenIDs();
    const std::set<QUuid> dismissed = dismissedIDs();
    std::vector<Suggestion> visible;
    for (const Suggestion &s : m_suggestions) {
        if (!hidden.count(s.id) && !dismissed.count(s.id))
            visible.push_back(s);
    }
    return visible;
}

Presentation Card::presentation() const
{
    Presentation p;
    const std::vector<Suggestion> visible = visibleSuggestions();
    // A confirmation keeps the card shown even when the adopted suggestion was the last visible
    // one.
    p.shown = !visible.empty() || m_applied.has_value();
    for (const Suggestion &s : visible) {
        // The limit counts visible suggestions only, so when a row is dismissed or hidden the next
        // suggestion moves up into its place.
        if (qsizetype(p.rows.size()) == kRowLimit)
            break;
        Row row;
        row.suggestion = s;
        row.expanded = m_shared.expandedSuggestionID == s.id;
        row.chevronSymbol = row.expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
        row.change = minutesText(s.currentMinutes) + QStringLiteral(" → ") + minutesText(s.recommendedMinutes);
        row.accessibleName = s.title + QStringLiteral("の見積提案");
        row.accessibleValue = QStringLiteral("現在") + minutesText(s.currentMinutes) + QStringLiteral("から")
            + minutesText(s.recommendedMinutes);
        row.accessibleDescription = row.expanded ? QStringLiteral("詳細を閉じます")
                                                 : QStringLiteral("根拠と操作を表示します");
        row.moreName = u'「' + s.title + QStringLiteral("」の提案のその他の操作");
        p.rows.push_back(std::move(row));
    }
    if (m_applied) {
        p.confirmation = Confirmation{QStringLiteral("見積を") + minutesText(m_applied->recommendedMinutes)
                                          + QStringLiteral("に更新しました"),
                                      m_applied->undoable};
    }
    return p;
}

// Opens the first visible suggestion only when nothing is expanded yet, so a choice already held
// in the shared state survives the card appearing again.
void Card::appear()
{
    if (m_shared.expandedSuggestionID)
        return;
    const std::vector<Suggestion> visible = visibleSuggestions();
    if (visible.empty())
        return;
    m_shared.expandedSuggestionID = visible.front().id;
    notify();
}

void Card::toggle(const QUuid &id)
{
    if (m_shared.expandedSuggestionID == id)
        m_shared.expandedSuggestionID.reset();
    else
        m_shared.expandedSuggestionID = id;
    notify();
}

// For a suggestion from 30 to 45 minutes, the apply callback gets 45 as the new value and 30 as
// the present one. When it returns no undo, the adoption counts as not done: nothing is stored and
// no change is announced.
void Card::adopt(const QUuid &id)
{
    const auto found = std::find_if(m_suggestions.begin(), m_suggestions.end(),
                                    [&id](const Suggestion &s) { return s.id == id; });
    if (found == m_suggestions.end())
        return;
    // A copy, so the steps below do not depend on m_suggestions staying as it is while the
    // callback runs.
    const Suggestion s = *found;
    std::optional<Undo> undo = m_apply ? m_apply(s.id, s.recommendedMinutes, s.currentMinutes) : std::nullopt;
    if (!undo)
        return;
    // The confirmation is set before dismissForToday(), which announces the change: the same
    // refresh then drops the row and shows the confirmation. An earlier confirmation is replaced,
    // and its undo goes with it.
    m_applied = AppliedSuggestion{QUuid::createUuid(), s.id, s.currentMinutes, s.recommendedMinutes,
                                  std::move(*undo),    true};
    m_shared.confirming.insert(m_kind);
    dismissForToday(s.id);
    scheduleFeedbackDismissal();
}

void Card::dismissForToday(const QUuid &id)
{
    std::set<QUuid> dismissed = dismissedIDs();
    dismissed.insert(id);
    // Starts from today's ids only, so writing also discards what was left from an earlier day.
    m_dismissed.write(m_todayKey() + QStringLiteral("|") + idListText(dismissed));
    // Must follow the write, because the search for the next visible suggestion reads the stored
    // lists back.
    expandFirstVisibleOtherThan(id);
    notify();
}

// Unlike a dismissal, the id is stored without a day, so it stays hidden on later days too.
void Card::hide(const QUuid &id)
{
    std::set<QUuid> hidden = hiddenIDs();
    hidden.insert(id);
    m_hidden.write(idListText(hidden));
    expandFirstVisibleOtherThan(id);
    notify();
}

// Drops the present expansion whichever suggestion it belongs to. If no other suggestion is
// visible, nothing is left expanded.
void Card::expandFirstVisibleOtherThan(const QUuid &id)
{
    m_shared.expandedSuggestionID.reset();
    for (const Suggestion &s : visibleSuggestions()) {
        if (s.id != id) {
            m_shared.expandedSuggestionID = s.id;
            return;
        }
    }
}

// Takes back the adopted estimate but leaves the id in the day's dismissed list, so the suggestion
// does not return at once. A missing undo function is treated like one that reports failure.
void Card::undo()
{
    if (!m_applied || !m_applied->undoable)
        return;
    if (!(m_applied->undo && m_applied->undo())) {
        // Nothing was written back: the adopted estimate stands, so the confirmation stays true;
        // only the offer to take it back goes.
        m_applied->undoable = false;
        notify();
        return;
    }
    m_applied.reset();
    m_shared.confirming.erase(m_kind);
    notify();
}

void Card::scheduleFeedbackDismissal()
{
    if (!m_applied || !m_schedule)
        return;
    // The token ties the timer to one adoption. If A is adopted and then B before A's time is up,
    // A's callback finds B's token and leaves B's confirmation to its own timer. After an undo it
    // finds no confirmation at all.
    const QUuid token = m_applied->token;
    // The callback holds a plain `this`, so the scheduler must not run it after the card is
    // destroyed. Without a scheduler the confirmation stays until it is undone or replaced.
    m_schedule(kConfirmationDuration, [this, token] {
        if (!m_applied || m_applied->token != token)
            return;
        m_applied.reset();
        m_shared.confirming.erase(m_kind);
        notify();
    });
}

void Card::notify()
{
    if (changed)
        changed();
}

} // namespace EstimateSuggestions
