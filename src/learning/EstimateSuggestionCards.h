#pragma once

#include "learning/LearningInsights.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class AppSettings;
class UserCalendar;

// The two cards that turn learned estimates into actions: one for today's unstarted tasks, one for
// the routines' default estimates. A card sets aside what the user hid for good or put off for
// today, shows at most three of the rest, and opens one row at a time (shared with the other card)
// with the evidence and three actions: adopt (written at once, undoable for 8 seconds), "後で" (put
// off until the day changes) and hide for good. Display-free: the widgets draw `presentation()`
// and call the actions.
namespace EstimateSuggestions {

enum class Kind { task, routine };

// ---- What the user set aside, as stored in the settings
//
// An id list is the ids' upper-case texts, sorted, joined by "," (no spaces, no trailing comma).
// The dismissed setting is the day key of the day it was written, "|", and an id list.

// Reads an id list: pieces split at ",", empty and unreadable pieces dropped (braces or spaces make
// a piece unreadable; either letter case reads).
std::set<QUuid> idSet(QStringView stored);
QString idListText(const std::set<QUuid> &ids);
// "yyyy-MM-dd" of the instant's day in the calendar's zone, with Latin digits whatever the user's
// locale.
QString dayKey(const QDateTime &instant, const UserCalendar &calendar);
// The ids put off today: the stored text split at its first "|" only; unless that gives two
// non-empty pieces and the first is `todayKey`, none.
std::set<QUuid> dismissedIDsForToday(QStringView stored, const QString &todayKey);

// One setting as the card reads and writes it.
struct StoredText
{
    std::function<QString()> read;
    std::function<void(const QString &)> write;
};
// The card's two settings in the user's settings.
StoredText hiddenSetting(AppSettings &settings, Kind kind);
StoredText dismissedSetting(AppSettings &settings, Kind kind);

// ---- Texts

struct CardTexts
{
    QString heading;
    QString headingSymbol;
    QString explanation;
    QString adoptTitle;
    QString hideTitle;
    bool titleWraps = false; // a routine's title wraps; a task's stays on one line, cut short
};
CardTexts cardTexts(Kind kind);

// "3/2〜3/30の同じ名前・プロジェクトの実績5回は20分〜45分、中央値は30分でした。…": the observation dates
// in Japanese month/day form, the scope (tasks only), the count, the range and the median.
QString evidenceText(const LearningInsights::TaskEstimate &estimate, const UserCalendar &calendar);
QString evidenceText(const LearningInsights::RoutineEstimate &estimate, const UserCalendar &calendar);

// ---- The card

// A suggestion as a card shows it, whatever its kind.
struct Suggestion
{
    QUuid id; // the task's or the routine's id
    QString title;
    qint64 currentMinutes = 0;
    qint64 recommendedMinutes = 0;
    QString evidence;
    bool operator==(const Suggestion &) const = default;
};
std::vector<Suggestion> suggestions(const std::vector<LearningInsights::TaskEstimate> &estimates,
                                    const UserCalendar &calendar);
std::vector<Suggestion> suggestions(const std::vector<LearningInsights::RoutineEstimate> &estimates,
                                    const UserCalendar &calendar);

// The state both cards of the panel share: which of them shows a confirmation, and the one open
// row. Each card ends only its own confirmation, so that one card's end cannot take the other's
// confirmation and undo away early.
struct SharedState
{
    std::set<Kind> confirming;
    std::optional<QUuid> expandedSuggestionID;
    bool hasAppliedFeedback() const { return !confirming.empty(); }
};

inline constexpr qsizetype kRowLimit = 3;
inline constexpr std::chrono::milliseconds kConfirmationDuration{8000};

struct Row
{
    Suggestion suggestion;
    bool expanded = false;
    QString chevronSymbol; // "chevron.down" when expanded, else "chevron.right"
    QString change;        // "30分 → 45分"
    QString accessibleName;
    QString accessibleValue;
    QString accessibleDescription;
    QString moreName; // the menu button's: 「title」の提案のその他の操作, whose suggestion it acts on
    bool operator==(const Row &) const = default;
};
struct Confirmation
{
    QString text;         // "見積を45分に更新しました"
    bool undoable = true; // false once an undo was refused: the estimate stays as adopted
    bool operator==(const Confirmation &) const = default;
};
struct Presentation
{
    bool shown = false;
    std::vector<Row> rows; // at most kRowLimit
    std::optional<Confirmation> confirmation;
    bool operator==(const Presentation &) const = default;
};

class Card
{
public:
    // Takes back an adoption; false when the operation refused and wrote nothing.
    using Undo = std::function<bool()>;
    // Writes `minutes` for the suggestion `id`, whose estimate was `previousMinutes`; how to take
    // it back, or nothing when the operation refused and wrote nothing.
    using Apply = std::function<std::optional<Undo>(const QUuid &id, qint64 minutes, qint64 previousMinutes)>;
    // Runs `work` once after `delay` (a single-shot timer in the application).
    using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> work)>;
    // Where "today" is read: the clock and the user's calendar at the moment of asking.
    using TodayKey = std::function<QString()>;

    Card(Kind kind, StoredText hidden, StoredText dismissed, SharedState &shared, Apply apply, Schedule schedule,
         TodayKey todayKey);

    Kind kind() const { return m_kind; }
    void setSuggestions(std::vector<Suggestion> suggestions) { m_suggestions = std::move(suggestions); }
    const std::vector<Suggestion> &allSuggestions() const { return m_suggestions; }

    // The suggestions neither hidden nor put off today, in order. Both settings and the day are
    // read again at every call, so a put-off row comes back by itself once the day changes.
    std::vector<Suggestion> visibleSuggestions() const;
    Presentation presentation() const;
    bool hasConfirmation() const { return m_applied.has_value(); }

    // The card has come into view: the first visible row opens unless a row (of either card) is
    // open already.
    void appear();
    // A row's button: closes the row when it is open, else opens it (closing any other).
    void toggle(const QUuid &id);
    // Writes the suggestion's estimate; then the confirmation shows, the suggestion is put off for
    // today and the confirmation's end is scheduled. When the operation refuses, nothing follows:
    // the row stays and no confirmation or undo is offered.
    void adopt(const QUuid &id);
    void dismissForToday(const QUuid &id);
    void hide(const QUuid &id);
    // Takes the shown adoption back and ends the confirmation; the suggestion stays put off. When
    // the operation refuses, the confirmation stays without its undo.
    void undo();

    // Called after every change the card makes of its own or the shared state (not after a change
    // of the suggestions given).
    std::function<void()> changed;

private:
    struct AppliedSuggestion
    {
        QUuid token;
        QUuid id;
        qint64 previousMinutes = 0;
        qint64 recommendedMinutes = 0;
        Undo undo;
        bool undoable = true;
    };

    std::set<QUuid> hiddenIDs() const;
    std::set<QUuid> dismissedIDs() const;
    void expandFirstVisibleOtherThan(const QUuid &id);
    void scheduleFeedbackDismissal();
    void notify();

    Kind m_kind;
    StoredText m_hidden;
    StoredText m_dismissed;
    SharedState &m_shared;
    Apply m_apply;
    Schedule m_schedule;
    TodayKey m_todayKey;
    std::vector<Suggestion> m_suggestions;
    std::optional<AppliedSuggestion> m_applied;
};

} // namespace EstimateSuggestions
