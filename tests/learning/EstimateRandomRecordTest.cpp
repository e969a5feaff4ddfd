// Random records compared with a plain reading of the rules: every task and every review looked at
// for every question, nothing shared between questions. The shared grouping, over whole lists and
// over the day index, must give the same answers.

#include "EstimateFixture.h"

#include "model/Saturating.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace LearningInsights;

namespace {

constexpr const char *kZone = "America/New_York"; // windows that cross a change of the clocks

// One lineage that counted. The root is kept only to break ties in the sort; the comparison with
// EstimateHistory uses date and minutes.
struct Observed
{
    QUuid root;
    QDateTime date;
    qint64 minutes;
};

// The rules read literally, over whole lists.
class PlainReading
{
public:
    // The two lists are held by reference, so they must outlive this object, and a later change to
    // them changes its answers.
    PlainReading(const std::vector<TaskItem *> &tasks, const std::vector<DayReview *> &reviews, const QDateTime &before)
        : m_tasks(tasks)
        , m_reviews(reviews)
        , m_before(before)
    {
    }

    // Works in a fixed order: filter tasks, group them by lineage root, ask the rule, check that
    // the lineage is finished, add up its time, then sort and cut to ten. The rule sees a
    // lineage's tasks in list order, without the deleted ones or those outside the window.
    std::vector<Observed> observations(const std::function<bool(const std::vector<const TaskItem *> &)> &rule)
    {
        const UserCalendar &calendar = UserCalendar::current();
        // Counted in calendar days, so the start keeps the clock time of m_before. Subtracting 90
        // × 86400 seconds would be an hour off when the clocks change once in between.
        const QDateTime start = addingDays(m_before, -90);
        std::vector<QDateTime> closedDays;
        // Reviews are not held to the window. A task planned late on the window's first day can be
        // closed by a review dated at that day's start, which lies before the window.
        for (const DayReview *review : m_reviews) {
            if (review->closedAt())
                closedDays.push_back(calendar.startOfDay(review->date()));
        }
        std::vector<std::pair<QUuid, std::vector<const TaskItem *>>> groups;
        for (const TaskItem *task : m_tasks) {
            // The window includes its start and excludes its end. Filtering comes before grouping,
            // so a dropped task adds no seconds, no status and no match to its lineage.
            if (task->deletedAt() || task->plannedDate() < start || !(task->plannedDate() < m_before))
                continue;
            // Only the root's id is needed. The root task itself may be deleted, outside the
            // window or not in the list at all, and its remaining tasks still form one group.
            const QUuid root = task->lineageRootTaskId();
            auto group = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == root; });
            if (group == groups.end())
                group = groups.insert(groups.end(), {root, {}});
            group->second.push_back(task);
        }
        std::vector<Observed> result;
        for (const auto &[root, tasks] : groups) {
            // The rule picks whole lineages: if one task makes it answer true, the seconds of the
            // tasks that do not match are added up too.
            if (!rule(tasks))
                continue;
            // One completed task is enough for the whole lineage, and so is one task planned on a
            // day whose review is closed.
            const bool finished = std::any_of(tasks.begin(), tasks.end(), [&](const TaskItem *t) {
                return t->statusRaw() == u"completed"
                    || std::any_of(closedDays.begin(), closedDays.end(),
                                   [&](const QDateTime &d) { return calendar.isSameDay(t->plannedDate(), d); });
            });
            if (!finished)
                continue;
            // The sum saturates because the random records hold tasks with the largest qint64 as
            // seconds; a plain addition of a second task would overflow.
            qint64 seconds = 0;
            // The group has at least one task, since it is created just before its first
            // push_back.
            QDateTime date = tasks.front()->plannedDate();
            for (const TaskItem *t : tasks) {
                seconds = saturatingAdd(seconds, t->actualSeconds());
                date = std::max(date, t->plannedDate());
            }
            // Rounding happens once, on the total: 40 s + 40 s gives 80 s and 1 minute, while a
            // lineage of 59 s is dropped. Dropped lineages take none of the ten places.
            if (seconds >= 60)
                result.push_back({root, date, seconds / 60});
        }
        // Newest first. Roots are unique among the groups, so the tie-break fixes the order
        // completely, and with it which lineages survive the cut below.
        std::stable_sort(result.begin(), result.end(), [](const Observed &a, const Observed &b) {
            return a.date != b.date ? a.date > b.date : a.root < b.root;
        });
        if (result.size() > 10)
            result.resize(10);
        return result;
    }

    // Answers nothing for a target that is deleted, belongs to a routine, is an interruption, is
    // completed or already has a minute measured. 59 seconds still leave it open to a suggestion.
    std::optional<TaskEstimate> taskEstimate(const TaskItem &target)
    {
        if (target.deletedAt() || target.routineId() || target.sourceRaw() == u"interruption"
            || target.statusRaw() == u"completed" || target.actualSeconds() >= 60)
            return std::nullopt;
        // A copy, because normalized() returns a reference into m_titles and the rule's later
        // calls may insert there and move the entries.
        const QString title = normalized(target.title());
        // Without this, blank titles would all match one another.
        if (title.isEmpty())
            return std::nullopt;
        // Builds the rule for one scope. sameProject is captured by value because the returned
        // lambda runs after this parameter is gone; target and title outlive both calls.
        auto rule = [&](bool sameProject) {
            return [&, sameProject](const std::vector<const TaskItem *> &tasks) {
                return std::any_of(tasks.begin(), tasks.end(), [&](const TaskItem *t) {
                    // The target is no evidence for itself, but its lineage still counts when
                    // another of its tasks matches, and then the target's own seconds are in the
                    // total.
                    return t->id() != target.id() && !t->routineId() && t->sourceRaw() != u"interruption"
                        && normalized(t->title()) == title
                        && (!sameProject || (t->projectId() && t->projectId() == target.projectId()));
                });
            };
        };
        auto scope = TaskEstimate::MatchScope::titleAndProject;
        auto kept = observations(rule(true));
        // The wider scope replaces the narrow result instead of adding to it. With 2 lineages in
        // the project and 2 elsewhere, all 4 are used under the title scope. With 3 or more in the
        // project the narrow scope stands, even if fill() then declines because the median equals
        // the current estimate.
        if (kept.size() < 3) {
            scope = TaskEstimate::MatchScope::title;
            kept = observations(rule(false));
        }
        TaskEstimate e;
        if (!fill(kept, target.estimatedMinutes(), e))
            return std::nullopt;
        e.taskID = target.id();
        e.taskTitle = target.title();
        e.matchScope = scope;
        e.recommendedEstimateMinutes = e.medianActualMinutes;
        return e;
    }

    std::optional<RoutineEstimate> routineEstimate(const RoutineItem &routine)
    {
        // One task with the routine's id brings in its whole lineage. Whether the routine is
        // active is not looked at, so inactive ones are expected in the answers too.
        const auto kept = observations([&](const std::vector<const TaskItem *> &tasks) {
            return std::any_of(tasks.begin(), tasks.end(),
                               [&](const TaskItem *t) { return t->routineId() == routine.id(); });
        });
        RoutineEstimate e;
        if (!fill(kept, routine.estimatedMinutes(), e))
            return std::nullopt;
        e.routineID = routine.id();
        e.routineTitle = routine.title();
        e.recommendedEstimateMinutes = std::max<qint64>(1, e.medianActualMinutes);
        return e;
    }

private:
    // The part both kinds of estimate share. It returns false and leaves e untouched with fewer
    // than three observations, or when the median is already the current estimate. Id, title,
    // scope and recommendation are left to the caller.
    template<class Estimate>
    static bool fill(const std::vector<Observed> &kept, qint64 current, Estimate &e)
    {
        std::vector<qint64> minutes;
        for (const Observed &o : kept)
            minutes.push_back(o.minutes);
        std::sort(minutes.begin(), minutes.end());
        if (minutes.size() < 3)
            return false;
        const size_t n = minutes.size();
        // With an even count the two middle entries are averaged and a half is rounded away from
        // zero: 5, 6, 7, 8 has 6 and 7 in the middle, giving 6.5 and then 7.
        const qint64 median = n % 2 == 1
            ? minutes[n / 2]
            : qint64(std::round((double(minutes[n / 2 - 1]) + double(minutes[n / 2])) * 0.5));
        if (median == current)
            return false;
        e.sampleCount = qint64(n);
        e.currentEstimateMinutes = current;
        e.medianActualMinutes = median;
        e.minimumActualMinutes = minutes.front();
        e.maximumActualMinutes = minutes.back();
        // The dates span only the lineages that were kept, at most ten, not the whole window.
        e.observationStartDate = std::min_element(kept.begin(), kept.end(), [](auto &a, auto &b) {
                                     return a.date < b.date;
                                 })->date;
        e.observationEndDate = std::max_element(kept.begin(), kept.end(), [](auto &a, auto &b) {
                                   return a.date < b.date;
                               })->date;
        return true;
    }

    // Remembers the folded form of each raw title, since every target compares its title with
    // those of many tasks. The result depends on the title alone, so no answer carries over
    // between questions. Use the returned reference before the next call.
    const QString &normalized(const QString &title)
    {
        auto it = m_titles.find(title);
        if (it == m_titles.end())
            it = m_titles.insert(title, normalizedTitle(title));
        return *it;
    }

    const std::vector<TaskItem *> &m_tasks;
    const std::vector<DayReview *> &m_reviews;
    QDateTime m_before;
    QHash<QString, QString> m_titles;
};

// A record made at random around one moment, with every kind of oddity the rules must survive.
class RandomRecord
{
public:
    // The seed fixes the generator's sequence, so within one build a failing round can be run
    // again by its number.
    explicit RandomRecord(unsigned seed)
        : m_rng(seed)
    {
    }

    // Both ends are included, so lo must not be above hi.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }
    template<class T>
    const T &pick(const std::vector<T> &v)
    {
        // The list must not be empty: the upper bound would be -1, below the lower one.
        return v[size_t(between(0, int(v.size()) - 1))];
    }
    QUuid uuid()
    {
        // Few distinct first bytes, so that ties between lineages of one date are ordered by root.
        return QUuid(uint(between(0, 3)), ushort(m_rng()), ushort(m_rng()), uchar(m_rng()), uchar(m_rng()),
                     uchar(m_rng()), uchar(m_rng()), uchar(m_rng()), uchar(m_rng()), uchar(m_rng()), uchar(m_rng()));
    }

    // An instant around `before`: on the hour (so that dates tie), at the window's edges, or anywhere.
    QDateTime instant(const QDateTime &before, const QDateTime &start)
    {
        // Two draws in ten fall within a second of an edge of the window, three lie whole hours
        // from `before`, and five lie anywhere from a day after it to 100 days before it. Both
        // sides of the 90-day limit are reached.
        switch (between(0, 9)) {
        case 0: return start.addSecs(between(-1, 1));
        case 1: return before.addSecs(between(-1, 1));
        case 2:
        case 3:
        case 4: return before.addSecs(-3600 * qint64(between(-24, 100 * 24)));
        default: return before.addSecs(-qint64(between(-86400, 100 * 86400)));
        }
    }

    // Public because the test also hands it to std::shuffle.
    std::mt19937 m_rng;
};

} // namespace

TEST(EstimateRandomRecord, SharedGroupingAnswersAsAPlainReading)
{
    ScopedUserCalendar calendar(kZone);
    // The first four fold to the same title, and the half-width katakana folds to the full-width
    // entry after it. The accented one stays apart from "report", and the empty and blank ones
    // fold to nothing.
    const std::vector<QString> titles{QStringLiteral("Report"),
                                      QStringLiteral("report"),
                                      QString::fromUtf16(u"ＲＥＰＯＲＴ"),
                                      QStringLiteral(" report\t"),
                                      QString::fromUtf16(u"R\u00E9port"),
                                      QString::fromUtf16(u"\uFF9A\uFF8E\uFF9F\uFF70\uFF84"),
                                      QString::fromUtf16(u"レポート"),
                                      QString(),
                                      QStringLiteral("  "),
                                      QStringLiteral("memo")};
    // "completed" stands twice to be drawn twice as often. "done?" names no status, so it must not
    // count as finished.
    const std::vector<QString> statuses{
        QStringLiteral("planned"),     QStringLiteral("running"),          QStringLiteral("paused"),
        QStringLiteral("completed"),   QStringLiteral("completed"),        QStringLiteral("carriedOver"),
        QStringLiteral("closedToday"), QStringLiteral("removedFromToday"), QStringLiteral("done?")};
    const std::vector<QString> sources{QStringLiteral("planned"),   QStringLiteral("planned"),
                                       QStringLiteral("routine"),   QStringLiteral("interruption"),
                                       QStringLiteral("carryOver"), QStringLiteral("calendar"),
                                       QStringLiteral("robot")};
    // Counted over all rounds, because comparing one missing estimate with another also passes and
    // proves nothing.
    int suggestions = 0;
    int routineSuggestions = 0;
    for (unsigned round = 0; round < 60; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        RandomRecord random(round);
        const QDateTime before = zonedTime(kZone, 2026, 1, 1, 0, 0)
                                     .addSecs(qint64(random.between(0, 364)) * 86400 + random.between(0, 86399));
        const QDateTime start = addingDays(before, -90);
        const std::vector<std::optional<QUuid>> projects{std::nullopt, random.uuid(), random.uuid()};

        auto context = ModelContext::open(QStringLiteral(":memory:"));
        std::vector<RoutineItem *> routines;
        for (int i = 0; i < 4; ++i) {
            auto r = std::make_unique<RoutineItem>(random.pick(titles), random.between(1, 40), RecurrenceType::daily,
                                                   2);
            r->setId(random.uuid());
            r->setIsActive(random.chance(0.7));
            routines.push_back(context->insert(std::move(r)));
        }
        // Tasks are held here until all are made, because a later one may be carried over from any
        // earlier one.
        std::vector<std::unique_ptr<TaskItem>> made;
        const int taskCount = random.between(20, 140);
        for (int i = 0; i < taskCount; ++i) {
            auto t = std::make_unique<TaskItem>(random.pick(titles), random.between(1, 40),
                                                random.instant(before, start), TaskSource::planned, 0);
            t->setId(random.uuid());
            t->setStatusRaw(random.pick(statuses));
            t->setSourceRaw(random.pick(sources));
            t->setProjectId(random.pick(projects));
            if (random.chance(0.3))
                t->setRoutineId(routines[size_t(random.between(0, 3))]->id());
            // Covers missing seconds, values on both sides of the 60-second limit, negative ones,
            // now and then the largest value, and ordinary times up to 50 minutes.
            switch (random.between(0, 5)) {
            case 0: t->setActualSecondsStorage(std::nullopt); break;
            case 1: t->setActualSecondsStorage(random.between(0, 80)); break;
            case 2: t->setActualSecondsStorage(-random.between(1, 100)); break;
            case 3:
                if (random.chance(0.1))
                    t->setActualSecondsStorage(std::numeric_limits<qint64>::max());
                break;
            default: t->setActualSecondsStorage(random.between(0, 3000)); break;
            }
            t->setActualMinutes(random.chance(0.02) ? std::numeric_limits<qint64>::max() : random.between(0, 50));
            if (random.chance(0.1))
                t->setDeletedAt(t->plannedDate());
            // A predecessor is always a task made earlier, so the links cannot form a circle,
            // though several tasks may continue the same one.
            if (!made.empty() && random.chance(0.5)) {
                const TaskItem &from = *made[size_t(random.between(0, int(made.size()) - 1))];
                // One link in ten gets a fresh random id instead of its predecessor's. Three in
                // ten leave the stored root unset, so lineageRootTaskId() has to answer without
                // it.
                t->setCarriedOverFromTaskId(random.chance(0.9) ? from.id() : random.uuid());
                if (random.chance(0.7))
                    t->setCarryOverRootTaskId(from.lineageRootTaskId());
            }
            made.push_back(std::move(t));
        }
        // Into the store in another order than made, so lists and day buckets differ in order.
        std::shuffle(made.begin(), made.end(), random.m_rng);
        for (auto &t : made)
            context->insert(std::move(t));
        for (int day = -100; day <= 2; ++day) {
            if (!random.chance(0.5))
                continue;
            // Some reviews are dated later than the start of their day, so matching must go by day
            // and not by instant.
            QDateTime date = UserCalendar::current().startOfDay(addingDays(before, day));
            if (random.chance(0.2))
                date = date.addSecs(random.between(0, 86399));
            auto review = std::make_unique<DayReview>(date, QString(), 0, 0, 0, QString());
            // One review in five stays open and must not finish the lineages of its day.
            if (random.chance(0.8))
                review->setClosedAt(date.addSecs(3600));
            context->insert(std::move(review));
        }

        // Taken after the last insert. PlainReading keeps references to these lists, so the
        // context must stay alive and unchanged while the answers are compared.
        const auto &tasks = context->records<TaskItem>();
        const auto &reviews = context->records<DayReview>();
        PlainReading plain(tasks, reviews, before);
        const EstimateHistory overLists(tasks, reviews, before, UserCalendar::current());
        const EstimateHistory overIndex = EstimateHistory::fromContext(*context, before);

        // Every lineage, and lineages by one of their roots' first bytes, as a rule of the caller's.
        for (const uint part : {~0u, 0u, 1u}) {
            // The parameter is generic because PlainReading passes a vector and EstimateHistory
            // passes LineageTasks. The first fields drawn are 0 to 3, so ~0u cannot be one of them
            // and can stand for every lineage.
            auto rule = [part](auto tasks) {
                return part == ~0u || std::any_of(tasks.begin(), tasks.end(), [part](const TaskItem *t) {
                           return t->id().data1 == part;
                       });
            };
            std::vector<EstimateObservation> expected;
            for (const Observed &o : plain.observations(rule))
                expected.push_back({o.date, o.minutes});
            EXPECT_EQ(overLists.estimateObservations(rule), expected);
            EXPECT_EQ(overIndex.estimateObservations(rule), expected);
        }
        // Every task is a target, including deleted and completed ones, so the cases that must
        // give no estimate are compared as well.
        for (const TaskItem *target : tasks) {
            const auto expected = plain.taskEstimate(*target);
            suggestions += expected.has_value();
            EXPECT_EQ(overLists.taskEstimate(*target), expected) << target->title().toStdString();
            EXPECT_EQ(overIndex.taskEstimate(*target), expected) << target->title().toStdString();
        }
        // Routines without a suggestion are left out and the rest keep the order of `routines`,
        // which the comparison of whole vectors also checks.
        std::vector<RoutineEstimate> expectedRoutines;
        for (const RoutineItem *r : routines) {
            if (auto e = plain.routineEstimate(*r))
                expectedRoutines.push_back(*e);
        }
        routineSuggestions += int(expectedRoutines.size());
        EXPECT_EQ(overLists.routineEstimates(routines), expectedRoutines);
        EXPECT_EQ(overIndex.routineEstimates(routines), expectedRoutines);
    }
    // The records must be rich enough to reach suggestions at all.
    EXPECT_GT(suggestions, 50);
    EXPECT_GT(routineSuggestions, 20);
}
