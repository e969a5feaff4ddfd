/*
 * Simulates years of a user's working days and stores the resulting records through a
 * ModelContext, drawing each random choice from one seeded stream. Generator::run() picks the
 * working days, makes projects, tags and routines, plays each day in order, adds the backlog and
 * then writes the lot. A day hands its unfinished tasks to the next through m_waiting, so days
 * must be played oldest first. Records are owned by m_created until write() moves them into the
 * context; the other containers hold plain pointers to them.
 */
#include "HistoryGenerator.h"

#include "engine/CarryOverPlanning.h"
#include "model/RoutineSchedule.h"
#include "model/StoredEnums.h"
#include "model/TextHelpers.h"
#include "model/UserCalendar.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace bench {
namespace {

// A small deterministic generator (SplitMix64): the same seed gives the same history on every
// machine, which the standard distributions do not promise.
//
// That holds only while the draws are sequenced: the order in which a call's arguments, or the
// operands of `+`, are evaluated is the compiler's (g++ takes them last to first, clang first to
// last), so two draws in one call give each compiler a history of its own. Each draw is therefore
// a statement of its own or an operand of `?:`. Where the order looks backwards (an action before
// its subject, a day's end before its start), it is the order g++ drew them in, which the stores
// already generated hold.
class Rng
{
public:
    explicit Rng(quint64 seed)
        : m_state(seed)
    {
    }

    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A whole number in [lo, hi].
    qint64 between(qint64 lo, qint64 hi) { return lo + qint64(next() % quint64(hi - lo + 1)); }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them into [0, 1). The
    // result does not reach 1.0, so chance(1.0) is true for every draw and chance(0.0) for none.
    double unit() { return double(next() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    template<class C>
    const auto &pick(const C &c)
    {
        // An empty container would mean a remainder by zero, so callers must have something to
        // pick from; createProjectsAndTags() sees to that for projects and tags.
        return c[size_t(next() % std::size(c))];
    }
    // A version-4 UUID from the generator's stream.
    QUuid uuid()
    {
        // Takes two draws, in separate statements so that their order is fixed.
        std::array<char, 16> bytes{};
        const quint64 a = next();
        const quint64 b = next();
        std::memcpy(bytes.data(), &a, 8);
        std::memcpy(bytes.data() + 8, &b, 8);
        // The high half of byte 6 holds the version, 4, and the top two bits of byte 8 hold the
        // variant, binary 10. The other 122 bits stay as drawn.
        bytes[6] = char((bytes[6] & 0x0F) | 0x40);
        bytes[8] = char((bytes[8] & 0x3F) | 0x80);
        return QUuid::fromRfc4122(QByteArrayView(bytes.data(), 16));
    }

private:
    quint64 m_state;
};

const char *const kSubjects[] = {"週次レポート",
                                 "見積書",
                                 "議事録",
                                 "設計書",
                                 "テスト計画",
                                 "請求書",
                                 "企画書",
                                 "提案資料",
                                 "API 仕様",
                                 "リリースノート",
                                 "採用面接の準備資料",
                                 "予算案",
                                 "顧客アンケート",
                                 "月次報告",
                                 "障害報告",
                                 "ロードマップ",
                                 "契約書",
                                 "勉強会の資料",
                                 "データ移行手順",
                                 "経費精算",
                                 "問い合わせ一覧",
                                 "マニュアル",
                                 "評価シート",
                                 "在庫表"};
const char *const kActions[] = {"作成", "レビュー", "修正", "確認", "送付", "整理", "更新", "下書き", "仕上げ"};
const char *const kRoutineTitles[] = {"メールの確認",         "日報を書く",     "チャットの未読を片づける",
                                      "朝のタスク整理",       "週次定例の準備", "経費の入力",
                                      "バックアップの確認",   "1on1 の準備",    "請求書の確認",
                                      "ジャーナリング",       "ストレッチ",     "受信箱を空にする",
                                      "ToDo の見直し",        "週次レビュー",   "月次締め",
                                      "KPI の更新",           "読書 30 分",     "英語の勉強",
                                      "机の片づけ",           "翌日の予定確認", "進捗の共有",
                                      "チケットの棚卸し",     "売上の確認",     "議事録の清書",
                                      "ニュースレターを読む", "勤怠の入力",     "ToDo の棚卸し",
                                      "予定表の整理",         "コードレビュー", "週報の提出"};
const char *const kInterruptionTitles[] = {"電話対応",       "急ぎの問い合わせ", "上司からの相談",
                                           "障害の一次対応", "来客対応",         "チャットでの質問対応"};
const char *const kMeetingTitles[] = {"定例ミーティング", "1on1",           "顧客との打ち合わせ",
                                      "チーム朝会",       "設計レビュー会", "全社会議"};
const char *const kNotes[] = {"先方の返信を待ってから進める。", "前回のコメントを反映する。", "締め切りは金曜。",
                              "関係者に共有すること。", "前回の版との差分を必ず確認する。\n数字は経理の最新版を使う。"};
const char *const kFirstActions[] = {"ファイルを開く", "メールを検索する", "前回の版と比べる", "見出しだけ書く",
                                     "チケットを読む"};
const char *const kReviewTexts[] = {"集中できた一日だった。",
                                    "割り込みが多く、予定どおりには進まなかった。",
                                    "午前中に重い作業を片づけられた。",
                                    "見積が甘かった。明日は余裕を持たせる。",
                                    "会議が多く、まとまった時間が取れなかった。",
                                    ""};
const char *const kProjectNames[] = {"顧客ポータル刷新", "社内ツール改善", "採用", "経理", "新規事業調査",
                                     "サポート",         "インフラ移行",   "広報", "研修", "品質改善"};
const char *const kTagNames[] = {"優先", "待ち", "集中", "電話", "外出", "調査", "相談", "定型", "急ぎ", "学習"};
const char *const kConditions[] = {"light", "normal", "ambitious"};
// Repeated values weigh the draw: 30, 45 and 60 each come up in 2 of 12 picks, the others in 1 of
// 12.
const qint64 kEstimates[] = {10, 15, 20, 25, 30, 30, 45, 45, 60, 60, 90, 120};

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Holds the whole state of one simulated history. It is meant for a single run(), since the
// stream, the summary and the lists are filled as it goes and are not reset.
class Generator
{
public:
    Generator(ModelContext &context, const HistoryShape &shape, QDate today)
        : m_context(context)
        , m_shape(shape)
        , m_today(today)
        , m_rng(shape.seed)
        , m_calendar(UserCalendar::current())
    {
    }

    HistorySummary run()
    {
        // The steps depend on one another: dates come from m_days, routines and tasks pick from
        // the projects and tags, and each day looks through the routines. Moving a step also
        // shifts the random stream, and with it every record made afterwards.
        chooseWorkingDays();
        m_summary.workingDays = int(m_days.size());
        // historyDay() takes size() - 1, which would wrap around for an empty list, so nothing is
        // made or saved without working days.
        if (m_days.empty())
            return m_summary;
        createProjectsAndTags();
        createRoutines();
        for (size_t i = 0; i < m_days.size(); ++i)
            simulateDay(i);
        createBacklog();
        write();
        return m_summary;
    }

private:
    // The days on which a routine makes tasks, from `from` up to but not including `until`. Kept
    // apart from the record, whose active flag only tells how things stand at the end of the
    // history.
    struct RoutineSpan
    {
        RoutineItem *routine;
        QDate from;
        QDate until; // invalid while the routine is still active
    };
    // One stretch of work on a task. `key` places it among the day's other stretches, and
    // `completes` marks the one after which the task is done.
    struct Chunk
    {
        TaskItem *task;
        qint64 seconds;
        double key;
        bool completes;
    };

    // Takes ownership and hands back a pointer that stays good while the record is in m_created,
    // since a growing vector moves the unique_ptrs and not the records. The order of the calls is
    // the order in which write() inserts.
    template<class T>
    T *keep(std::unique_ptr<T> record)
    {
        T *raw = record.get();
        m_created.push_back(std::move(record));
        return raw;
    }

    QDateTime dayStart(QDate day) const { return m_calendar.startOfDay(day); }
    // Times of day in this class are seconds after the day's start; the clock times in the
    // comments below assume a day that starts at midnight.
    static QDateTime at(const QDateTime &start, qint64 seconds) { return start.addSecs(seconds); }

    // Monday to Friday, with a year-end break and a few scattered days off, counted back from the
    // day before `today`.
    void chooseWorkingDays()
    {
        // Three years of 240 days ask for 720 days; a negative product counts as none.
        const int wanted = std::max(0, m_shape.years * m_shape.workingDaysPerYear);
        QDate day = m_today.addDays(-1);
        while (int(m_days.size()) < wanted) {
            const bool weekday = day.dayOfWeek() <= 5;
            const bool yearEnd = (day.month() == 12 && day.day() >= 29) || (day.month() == 1 && day.day() <= 3);
            // The draw comes last in the condition, so only weekdays outside the break from 29
            // December to 3 January use one up. A day that is skipped does not count, and the walk
            // goes further back until enough are found.
            if (weekday && !yearEnd && !m_rng.chance(0.03))
                m_days.push_back(day);
            day = day.addDays(-1);
        }
        // Collected newest first, but historyDay() and simulateDay() read the list as oldest
        // first.
        std::reverse(m_days.begin(), m_days.end());
    }

    // Maps a fraction of the history to a working day: with 500 days, 0.5 gives index 250. A
    // fraction of 1.0 would give 500, one past the end, and is held to the last day. The fraction
    // must not be negative, and m_days must not be empty.
    QDate historyDay(double fraction) const
    {
        const size_t i = std::min(m_days.size() - 1, size_t(fraction * double(m_days.size())));
        return m_days[i];
    }

    // A title of a subject and an action ("予算案の作成").
    QString taskTitle()
    {
        // Two statements, because both picks in one expression would leave their order to the
        // compiler.
        const char *action = m_rng.pick(kActions);
        return text(m_rng.pick(kSubjects)) + u'の' + text(action);
    }

    QList<QUuid> someTags(int most)
    {
        QList<QUuid> ids;
        const int count = int(m_rng.between(0, most));
        // Each pick is independent, so the same tag can turn up twice in the list.
        for (int i = 0; i < count; ++i)
            ids.append(m_rng.pick(m_tags)->id());
        return ids;
    }

    OptionalUuid someProject(double p)
    {
        // Takes one draw when there is no project and two when there is, so a changed probability
        // alters everything generated after it.
        if (!m_rng.chance(p))
            return std::nullopt;
        return m_rng.pick(m_projects)->id();
    }

    void createProjectsAndTags()
    {
        for (int i = 0; i < m_shape.projectCount; ++i) {
            // Names are reused once the list is exhausted, with a number to tell them apart: with
            // ten names, index 10 takes the first again and gets 10 / 10 + 1 = 2 as its number.
            const QString name = text(kProjectNames[i % std::size(kProjectNames)])
                + (i >= int(std::size(kProjectNames)) ? QStringLiteral(" %1期").arg(i / std::size(kProjectNames) + 1)
                                                      : QString());
            auto project = std::make_unique<ProjectItem>(name);
            project->setId(m_rng.uuid());
            // Spreads the creation days evenly over the history: with 9 projects, index 3 falls at
            // 3 / 10 of the way through.
            const QDateTime created = at(dayStart(historyDay(double(i) / (m_shape.projectCount + 1))), 10 * 3600);
            project->setCreatedAt(created);
            project->setUpdatedAt(created);
            // Archives the first, and so oldest, three tenths, rounded down: 3 of 10 projects,
            // none of 3. Archived projects stay in m_projects and are still given to tasks.
            project->setIsArchived(i < m_shape.projectCount * 3 / 10);
            m_projects.push_back(keep(std::move(project)));
        }
        for (int i = 0; i < m_shape.tagCount; ++i) {
            const QString name = text(kTagNames[i % std::size(kTagNames)])
                + (i >= int(std::size(kTagNames)) ? QString::number(i / std::size(kTagNames) + 1) : QString());
            auto tag = std::make_unique<TagItem>(name);
            tag->setId(m_rng.uuid());
            // The doubled divisor puts the tags in the first half of the history: with 9 tags,
            // index 8 falls at 8 / 20.
            const QDateTime created = at(dayStart(historyDay(double(i) / (2.0 * (m_shape.tagCount + 1)))), 10 * 3600);
            tag->setCreatedAt(created);
            tag->setUpdatedAt(created);
            m_tags.push_back(keep(std::move(tag)));
        }
        // A shape that asks for no projects or tags still gets one of each, because pick() cannot
        // draw from an empty list. The summary counts these as well.
        if (m_projects.empty())
            m_projects.push_back(keep(std::make_unique<ProjectItem>(QStringLiteral("-"))));
        if (m_tags.empty())
            m_tags.push_back(keep(std::make_unique<TagItem>(QStringLiteral("-"))));
    }

    // Routines come and go over the years: a third exist from the start, the others are made
    // later, and some are switched off again.
    void createRoutines()
    {
        // Thirty routines: one daily, three on weekdays, the rest weekly or rarer.
        static const RecurrenceType kinds[] = {RecurrenceType::daily,
                                               RecurrenceType::weekdays,
                                               RecurrenceType::weekly,
                                               RecurrenceType::weekly,
                                               RecurrenceType::selectedWeekdays,
                                               RecurrenceType::biweekly,
                                               RecurrenceType::weekdays,
                                               RecurrenceType::weekly,
                                               RecurrenceType::weekly,
                                               RecurrenceType::monthly,
                                               RecurrenceType::selectedWeekdays,
                                               RecurrenceType::weekly,
                                               RecurrenceType::weekdays,
                                               RecurrenceType::weekly,
                                               RecurrenceType::biweekly,
                                               RecurrenceType::weekly,
                                               RecurrenceType::selectedWeekdays,
                                               RecurrenceType::monthly,
                                               RecurrenceType::weekly,
                                               RecurrenceType::weekly,
                                               RecurrenceType::selectedWeekdays,
                                               RecurrenceType::biweekly,
                                               RecurrenceType::weekly,
                                               RecurrenceType::monthly,
                                               RecurrenceType::selectedWeekdays,
                                               RecurrenceType::weekly,
                                               RecurrenceType::biweekly,
                                               RecurrenceType::selectedWeekdays,
                                               RecurrenceType::monthly,
                                               RecurrenceType::weekly};
        for (int i = 0; i < m_shape.routineCount; ++i) {
            const RecurrenceType kind = kinds[i % std::size(kinds)];
            // Of 30 routines the first 10 start with the history. The others start somewhere in
            // its first 85 percent, which leaves them some days to run.
            const QDate from = i < m_shape.routineCount / 3 ? m_days.front() : historyDay(m_rng.unit() * 0.85);
            QDate until;
            if (m_rng.chance(0.3)) {
                // How far into the history the routine starts, as a fraction. `from` was taken
                // from m_days, so the search finds it.
                const double start = double(std::find(m_days.begin(), m_days.end(), from) - m_days.begin())
                    / double(m_days.size());
                // Ends the routine between 20 and 90 percent of the way from its start to the end
                // of the history. One that starts at 0.4 ends between 0.4 + 0.6 * 0.2 = 0.52 and
                // 0.4 + 0.6 * 0.9 = 0.94.
                until = historyDay(start + (1.0 - start) * (0.2 + 0.7 * m_rng.unit()));
                // In a short history, or for a late start, both fractions can land on the same
                // day. The routine then has no end and stays active.
                if (until <= from)
                    until = QDate();
            }
            // Drawn for every kind of recurrence and ahead of the constructor call, which has a
            // draw of its own for the estimate of 5 to 30 minutes.
            const qint64 weekday = m_rng.between(2, 6);
            const QDateTime created = at(dayStart(from), 8 * 3600 + m_rng.between(0, 1800));
            auto routine = std::make_unique<RoutineItem>(text(kRoutineTitles[i % std::size(kRoutineTitles)]),
                                                         5 * m_rng.between(1, 6), kind, weekday);
            routine->setId(m_rng.uuid());
            if (kind == RecurrenceType::selectedWeekdays) {
                qint64 mask = 0;
                // Draws until two bits are set, because a repeated weekday adds nothing to the
                // mask. The number of draws therefore varies from routine to routine.
                while (__builtin_popcountll(quint64(mask)) < 2)
                    mask |= RoutineSchedule::weekdayBit(m_rng.between(2, 6));
                routine->setWeekdayMask(mask);
            }
            routine->setAnchorDate(created);
            // Stops at 28 so that the day exists in every month.
            routine->setDayOfMonth(m_rng.between(1, 28));
            if (m_rng.chance(0.3))
                routine->setDefaultNoteStorage(text(m_rng.pick(kNotes)));
            routine->setProjectId(someProject(0.5));
            routine->setTagIDsRaw(formatTagList(someTags(2)));
            // The flag gives the state at the end of the history. simulateDay() goes by the span
            // instead, so a routine that was switched off still makes tasks on the days before
            // that.
            routine->setIsActive(!until.isValid());
            routine->setCreatedAt(created);
            routine->setUpdatedAt(until.isValid() ? at(dayStart(until), 9 * 3600) : created);
            m_routines.push_back({keep(std::move(routine)), from, until});
        }
    }

    void createBacklog()
    {
        const int count = m_shape.backlogCount;
        for (int i = 0; i < count; ++i) {
            // Recent items are more common: the older ones were planned or dropped long ago.
            const double u = m_rng.unit();
            // Squaring pulls the draw towards 0 and so the day towards the end: u = 0.5 gives
            // 0.75, which puts half of the items in the last quarter of the history.
            const QDate day = historyDay(1.0 - u * u);
            const QString title = taskTitle();
            const QList<QUuid> tags = someTags(3);
            const OptionalUuid project = someProject(0.6);
            const qint64 estimate = m_rng.pick(kEstimates);
            const QString firstAction = m_rng.chance(0.3) ? text(m_rng.pick(kFirstActions)) : QString();
            const QString note = m_rng.chance(0.3) ? text(m_rng.pick(kNotes)) : QString();
            auto item = std::make_unique<BacklogItem>(title, note, firstAction, estimate, project, tags);
            item->setId(m_rng.uuid());
            const QDateTime created = at(dayStart(day), 12 * 3600 + m_rng.between(0, 5 * 3600));
            item->setCreatedAt(created);
            item->setUpdatedAt(created);
            keep(std::move(item));
        }
        m_summary.backlogItems = count;
    }

    // Makes a task with an id from the stream and counts it, whatever its source. The id has to be
    // set here, before time entries, interruptions or carried copies refer to the task.
    TaskItem *newTask(const QString &title, qint64 estimate, const QDateTime &plannedDate, TaskSource source,
                      double sortOrder, const QDateTime &created)
    {
        auto task = std::make_unique<TaskItem>(title, estimate, plannedDate, source, sortOrder);
        task->setId(m_rng.uuid());
        task->setCreatedAt(created);
        task->setUpdatedAt(created);
        ++m_summary.tasks;
        return keep(std::move(task));
    }

    // The engine's own carry-over plan for the unfinished tasks, written as the engine writes it.
    std::vector<TaskItem *> carryOver(const std::vector<TaskItem *> &sources, QDate to, const QDateTime &when)
    {
        CarryOverPlanning::CarryOverFacts facts;
        // The planner asks through these callbacks what the store holds. Nothing has been stored
        // yet, so both questions about existing copies are answered with no; calendar tasks were
        // left out of `sources` by simulateDay().
        facts.hasCopy = [](const QUuid &) { return false; };
        facts.hasLiveCopy = facts.hasCopy;
        facts.isCalendarTaskId = [](const QUuid &) { return false; };
        facts.baseSortOrder = -1; // nothing is planned on the target day yet
        CarryOverPlanning::CarryOverPlan plan = CarryOverPlanning::planCarryOver(sources, facts, dayStart(to),
                                                                                 m_calendar, when);
        std::vector<TaskItem *> copies;
        for (auto &copy : plan.newTasks) {
            // An id from the stream keeps the history the same for the same seed.
            copy->setId(m_rng.uuid());
            const QUuid root = copy->lineageRootTaskId();
            // Counts the copies that share a first task. One left open on Friday can be copied to
            // Saturday at the close and to Monday at start-up, which adds 2 to its chain.
            m_longestChain = std::max(m_longestChain, ++m_chainLengths[root]);
            copies.push_back(keep(std::move(copy)));
        }
        for (TaskItem *source : sources) {
            // Only the tasks the plan accepted change state; the others keep the status they had.
            // This comes after the planning, which has to see the sources as the day left them.
            if (!plan.sourceTaskIDs.count(source->id()))
                continue;
            source->setStatusRaw(rawValue(TaskStatus::carriedOver));
            source->setStartedAt(std::nullopt);
            source->setUpdatedAt(when);
        }
        m_summary.tasks += qint64(copies.size());
        m_summary.carryOverCopies += qint64(copies.size());
        return copies;
    }

    // Records one stretch of time and adds it to the task's total in m_worked. finishTask() reads
    // that total, so it has to be called after this.
    TimeEntry *entry(TaskItem *task, const QDateTime &start, qint64 seconds, TimeEntryType type)
    {
        auto e = std::make_unique<TimeEntry>(task->id(), start, type);
        e->setId(m_rng.uuid());
        e->setEndedAt(at(start, seconds));
        e->setDurationSecondsStorage(seconds);
        // Rounded down for each entry, while finishTask() rounds the task's total: two entries of
        // 90 seconds store 1 minute each, but the task gets 3.
        e->setDurationMinutes(seconds / 60);
        m_worked[task] += seconds;
        ++m_summary.entries;
        return keep(std::move(e));
    }

    // Plays one day from start-up to close: takes in the waiting copies, makes the day's tasks,
    // decides how each will end, lays their work along a clock, then writes the review and carries
    // the rest forward. Deciding comes before laying out because the stretches of different tasks
    // are mixed and scaled together. `cursor` is that clock and only moves forward, so the work
    // entries of a day do not overlap.
    void simulateDay(size_t index)
    {
        const QDate day = m_days[index];
        const QDateTime start = dayStart(day);
        // Between 8:30 and 8:55. The later times of the day are built on this one or held behind
        // it.
        const QDateTime startup = at(start, 8 * 3600 + 30 * 60 + m_rng.between(0, 25 * 60));
        std::vector<TaskItem *> tasks;
        double nextSort = 0;

        // Start-up: the copies made at the last close wait on the day after it; when that was not a
        // working day they move on to this one.
        if (!m_waiting.empty()) {
            // After a Friday the copies wait on Saturday, so Monday's start-up carries them once
            // more. After a Monday they already wait on Tuesday and are used as they are.
            if (m_waitingDay < day)
                m_waiting = carryOver(m_waiting, day, startup);
            tasks = m_waiting;
            m_waiting.clear();
            // New tasks are numbered from one past the highest carried task, so they sort after
            // the carried ones.
            for (const TaskItem *t : tasks)
                nextSort = std::max(nextSort, t->sortOrder() + 1);
        }

        // The day plan, planned and started a few minutes after start-up.
        const bool edited = m_rng.chance(0.2);
        // An edited plan ends between 17:00 and 19:30 and starts between 8:30 and 9:30, in steps
        // of half an hour; an unedited one runs from 9:00 to 18:00.
        const qint64 endSeconds = edited ? 17 * 3600 + 30 * 60 * m_rng.between(0, 5) : 18 * 3600;
        const qint64 startSeconds = edited ? 8 * 3600 + 30 * 60 * m_rng.between(1, 3) : 9 * 3600;
        auto plan = std::make_unique<DayPlan>(start, at(start, startSeconds), at(start, endSeconds));
        plan->setId(m_rng.uuid());
        const QDateTime plannedAt = at(startup, m_rng.between(120, 600));
        const QDateTime startedAt = at(plannedAt, m_rng.between(0, 300));
        plan->setPlannedAt(plannedAt);
        plan->setDayStartedAt(startedAt);
        if (m_rng.chance(0.5))
            plan->setConditionRaw(text(m_rng.pick(kConditions)));
        plan->setCreatedAt(startup);
        plan->setUpdatedAt(startedAt);
        keep(std::move(plan));
        ++m_summary.plans;

        // Routine tasks, skipping a routine that already has a live task today (a carried copy).
        for (const RoutineSpan &span : m_routines) {
            // The end day itself is excluded: a routine switched off on a Wednesday last makes a
            // task on Tuesday at the latest.
            if (day < span.from || (span.until.isValid() && !(day < span.until)))
                continue;
            const RoutineItem &r = *span.routine;
            if (!RoutineSchedule::applies(r, start, m_calendar))
                continue;
            // Works only because the carried copies are already in `tasks`. Without this check an
            // unfinished routine would appear twice on the next day it applies.
            const bool has = std::any_of(tasks.begin(), tasks.end(), [&r](const TaskItem *t) {
                return !t->isDeleted() && t->routineId() == r.id();
            });
            if (has)
                continue;
            TaskItem *t = newTask(r.title(), r.estimatedMinutes(), startup, TaskSource::routine, nextSort++, startup);
            t->setRoutineId(r.id());
            t->setNoteStorage(r.defaultNoteStorage());
            t->setProjectId(r.projectId());
            t->setTagIDsRaw(r.tagIDsRaw());
            tasks.push_back(t);
            ++m_summary.routineTasks;
        }

        // Planned tasks, a few of them taken from the backlog.
        const int planned = int(m_rng.between(5, 7));
        for (int i = 0; i < planned; ++i) {
            const QDateTime created = at(startup, m_rng.between(60, 540));
            // Drawn before the call below, whose arguments already include the draws for the
            // title.
            const qint64 estimate = m_rng.pick(kEstimates);
            TaskItem *t = newTask(taskTitle(), estimate, created, TaskSource::planned, nextSort++, created);
            if (m_rng.chance(0.2))
                t->setNoteStorage(text(m_rng.pick(kNotes)));
            if (m_rng.chance(0.3))
                t->setFirstActionStorage(text(m_rng.pick(kFirstActions)));
            t->setProjectId(someProject(0.6));
            const QList<QUuid> tags = someTags(3);
            if (!tags.isEmpty())
                t->setTagIDsRaw(formatTagList(tags));
            // Some came from the backlog. Their link to the item lasts only until the plan is saved
            // (or the next start repairs it), so no task of the history keeps one; the draws stay so
            // that every other record comes out as before.
            if (m_rng.chance(0.1))
                m_rng.uuid();
            tasks.push_back(t);
        }

        // Calendar events mirrored as tasks; they complete by themselves when they end.
        struct Block
        {
            QDateTime begin, end;
        };
        std::vector<Block> blocks;
        const qint64 meetings = m_rng.chance(0.35) ? 0 : m_rng.between(1, 2);
        for (qint64 i = 0; i < meetings; ++i) {
            // The first meeting starts at 10, 11 or 12 and the second at 13, 14 or 15. As they
            // last an hour at most, the first is over by 13:00, so `blocks` is in order and free
            // of overlaps, which the layout below relies on.
            const QDateTime begin = at(start, (10 + 3 * i + m_rng.between(0, 2)) * 3600);
            const qint64 minutes = 30 * m_rng.between(1, 2);
            TaskItem *t = newTask(text(m_rng.pick(kMeetingTitles)), minutes, begin, TaskSource::calendar, nextSort++,
                                  startup);
            t->setScheduledStartAt(begin);
            t->setScheduledEndAt(at(begin, minutes * 60));
            t->setCalendarEventIdentifier(uuidText(m_rng.uuid()));
            t->setCalendarIdentifier(QStringLiteral("work"));
            t->setCalendarName(QStringLiteral("仕事"));
            if (m_rng.chance(0.3))
                t->setCalendarLocation(QStringLiteral("会議室 A"));
            // Completed at once, with no time entries. The passes below skip calendar tasks; only
            // their blocks matter, as time in which no other work is placed.
            t->setStatusRaw(rawValue(TaskStatus::completed));
            t->setCompletedAt(at(begin, minutes * 60));
            t->setUpdatedAt(at(begin, minutes * 60));
            blocks.push_back({begin, at(begin, minutes * 60)});
            ++m_summary.calendarTasks;
        }

        // What becomes of each task, and the stretches of work it gets.
        std::vector<Chunk> chunks;
        std::vector<TaskItem *> unfinished;
        qint64 totalWork = 0;
        for (size_t i = 0; i < tasks.size(); ++i) {
            TaskItem *t = tasks[i];
            if (t->isCalendarTask())
                continue;
            // Removed during the day, between 10:00 and 16:00. Going on to the next task here
            // keeps it out of both the work and the carry-over.
            if (m_rng.chance(0.02)) {
                const QDateTime when = at(start, 10 * 3600 + m_rng.between(0, 6 * 3600));
                t->setDeletedAt(when);
                t->setUpdatedAt(when);
                ++m_summary.softDeleted;
                continue;
            }
            // Carried tasks are the least likely to be finished, which lets some of them be
            // carried again and again into long chains.
            const double pComplete = t->sourceRaw() == u"carryOver" ? 0.7 : (t->sourceRaw() == u"routine" ? 0.88 : 0.8);
            const bool completes = m_rng.chance(pComplete);
            qint64 seconds = 0;
            int stretches = 0;
            if (completes) {
                // Half to one and a half times the estimate, plus up to 59 seconds: a task of 30
                // minutes gets 900 to 2700 seconds before the extra.
                seconds = qint64(double(t->estimatedMinutes() * 60) * (0.5 + m_rng.unit()));
                seconds += m_rng.between(0, 59);
                stretches = int(m_rng.between(1, 7));
            } else {
                unfinished.push_back(t);
                // Fewer than half of the unfinished tasks get any work, a tenth to six tenths of
                // their estimate. The others have no stretch at all and are carried over or closed
                // untouched.
                if (m_rng.chance(0.45)) {
                    seconds = qint64(double(t->estimatedMinutes() * 60) * (0.1 + 0.5 * m_rng.unit()));
                    stretches = int(m_rng.between(1, 2));
                }
            }
            // Allows at least 30 seconds for each stretch, so 7 stretches need 210.
            seconds = std::max<qint64>(seconds, stretches * 30);
            for (int p = 0; p < stretches; ++p) {
                // The last stretch takes what the division leaves over: 1000 seconds in 3
                // stretches become 333, 333 and 334.
                const qint64 share = seconds / stretches + (p == stretches - 1 ? seconds % stretches : 0);
                // A stretch of task 3 gets a key from 3.0 up to 5.5 and so can fall among those of
                // tasks 1 to 5, while the day still runs roughly in list order.
                chunks.push_back({t, share, double(i) + 2.5 * m_rng.unit(), completes && p == stretches - 1});
            }
            totalWork += seconds;
        }
        // Stretches of neighbouring tasks interleave; a completed task completes with its last one.
        std::stable_sort(chunks.begin(), chunks.end(), [](const Chunk &a, const Chunk &b) { return a.key < b.key; });
        // Sorting can put the stretch marked as completing ahead of others of the same task. Later
        // indexes overwrite earlier ones here, so the map ends up with each task's last stretch.
        std::unordered_map<const TaskItem *, size_t> lastChunk;
        for (size_t i = 0; i < chunks.size(); ++i)
            lastChunk[chunks[i].task] = i;
        for (size_t i = 0; i < chunks.size(); ++i) {
            const bool completesTask = chunks[i].completes;
            // Cleared before the mark is moved, so that a stretch that is already the last gets it
            // straight back. A mark moved to a later stretch is met again when the loop arrives
            // there, and stays.
            chunks[i].completes = false;
            if (completesTask)
                chunks[lastChunk[chunks[i].task]].completes = true;
        }
        // Long days are compressed to about eight and a half hours of work.
        const double scale = std::min(1.0, 8.5 * 3600.0 / double(std::max<qint64>(totalWork, 1)));

        // Lay the stretches out from the start of the day, around the meetings, with interruptions.
        int interruptions = m_rng.chance(0.4) ? 0 : int(m_rng.between(1, 2));
        QDateTime cursor = at(startedAt, m_rng.between(30, 300));
        size_t nextBlock = 0;
        for (const Chunk &chunk : chunks) {
            // Scaling can take a stretch below 30 seconds, so the minimum is applied again. A
            // compressed day may therefore run slightly over the target.
            qint64 seconds = std::max<qint64>(30, qint64(double(chunk.seconds) * scale));
            // A stretch that would run into a meeting is moved whole to the end of it: at 9:50,
            // with 30 minutes to place and a meeting from 10:00 to 11:00, it starts at 11:00. The
            // loop goes on because the new place may run into the next meeting, and max() keeps a
            // meeting already past from turning the clock back.
            while (nextBlock < blocks.size() && blocks[nextBlock].begin < at(cursor, seconds)) {
                cursor = std::max(cursor, blocks[nextBlock].end);
                ++nextBlock;
            }
            TaskItem *task = chunk.task;
            // More than 600 seconds leaves room to cut at least 120 from either end: a stretch of
            // 900 is broken after 120 to 780. The draw comes last, so stretches that cannot be
            // interrupted use none.
            if (interruptions > 0 && seconds > 600 && m_rng.chance(0.15)) {
                --interruptions;
                const qint64 before = m_rng.between(120, seconds - 120);
                entry(task, cursor, before, TimeEntryType::work);
                cursor = at(cursor, before);
                TaskItem *i = newTask(text(m_rng.pick(kInterruptionTitles)), 15, cursor, TaskSource::interruption,
                                      nextSort++, cursor);
                i->setInterruptedTaskId(task->id());
                const qint64 length = m_rng.between(3 * 60, 30 * 60);
                entry(i, cursor, length, TimeEntryType::interruption);
                cursor = at(cursor, length);
                // The interruption is finished before the work resumes. Its update time is then
                // moved on to the end of the recovery, 10 to 90 seconds later.
                finishTask(i, true, cursor);
                cursor = at(cursor, m_rng.between(10, 90));
                i->setInterruptionRecoveryResolvedAt(cursor);
                i->setUpdatedAt(cursor);
                // Added so that the review below counts its estimate and its time with the rest of
                // the day.
                tasks.push_back(i);
                ++m_summary.interruptions;
                // What is left of the stretch becomes a second entry for the same task below.
                seconds -= before;
            }
            entry(task, cursor, seconds, TimeEntryType::work);
            cursor = at(cursor, seconds);
            // Called after every stretch, so a task worked on in three goes is brought up to date
            // each time and gets its final status from the last.
            finishTask(task, chunk.completes, cursor);
            cursor = at(cursor, m_rng.between(0, 180));
        }

        // Closing the day: a review, a few tasks closed for good, the rest carried to tomorrow.
        const QDateTime closingAtTheEarliest = at(start, 17 * 3600 + m_rng.between(0, 3600));
        // Closes 5 to 40 minutes after the last work, but not before the drawn time between 17:00
        // and 18:00. A day whose work ends at 15:00 still closes in that hour.
        const QDateTime closing = std::max(at(cursor, m_rng.between(300, 2400)), closingAtTheEarliest);
        qint64 postponed = 0;
        qint64 estimated = 0;
        qint64 actual = 0;
        // Has to run before the tasks are closed or carried over below, since that changes the
        // statuses counted here.
        for (const TaskItem *t : tasks) {
            if (t->isDeleted() || t->isCalendarTask())
                continue;
            // Both tests are needed: a task completed in less than a minute does not count as
            // started, yet it was not postponed.
            if (!t->hasStarted() && t->statusRaw() == u"planned")
                ++postponed;
            estimated += t->estimatedMinutes();
            actual += t->actualMinutes();
        }
        auto review = std::make_unique<DayReview>(start, text(m_rng.pick(kReviewTexts)), postponed, estimated, actual,
                                                  QStringLiteral("見積 %1分 / 実績 %2分").arg(estimated).arg(actual));
        review->setId(m_rng.uuid());
        review->setClosedAt(closing);
        review->setCreatedAt(closing);
        review->setUpdatedAt(closing);
        keep(std::move(review));
        ++m_summary.reviews;

        std::vector<TaskItem *> tomorrow;
        // New estimates wait here because the copies that receive them do not exist until
        // carryOver() has run.
        std::unordered_map<TaskItem *, qint64> estimates;
        for (TaskItem *t : unfinished) {
            if (m_rng.chance(0.2)) {
                t->setStatusRaw(rawValue(TaskStatus::closedToday));
                t->setUpdatedAt(closing);
                ++m_summary.closedToday;
                continue;
            }
            tomorrow.push_back(t);
            // What is left of the estimate, but at least 5 minutes: 60 with 35 worked gives 25,
            // and 10 with 8 worked gives 5.
            if (m_rng.chance(0.3))
                estimates[t] = std::max<qint64>(5, t->estimatedMinutes() - t->actualMinutes());
        }
        // The next calendar day, whether or not it is worked; the next simulated day moves the
        // copies on if needed.
        m_waitingDay = day.addDays(1);
        m_waiting = carryOver(tomorrow, m_waitingDay, closing);
        for (TaskItem *copy : m_waiting) {
            for (auto &[source, minutes] : estimates) {
                // At most one source matches a copy, so the map's unspecified order has no effect
                // on the result.
                if (copy->carriedOverFromTaskId() == source->id()) {
                    copy->setEstimatedMinutes(minutes);
                    break;
                }
            }
        }
    }

    // Copies the total from m_worked onto the task and sets the status that follows from it. Less
    // than 60 seconds does not count as a start, so an unfinished task with 45 seconds stays
    // planned, while one with 60 becomes paused.
    void finishTask(TaskItem *task, bool completes, const QDateTime &at)
    {
        const qint64 seconds = m_worked[task];
        task->setActualSecondsStorage(seconds);
        task->setActualMinutes(seconds / 60);
        task->setHasStarted(seconds >= 60);
        if (completes) {
            task->setStatusRaw(rawValue(TaskStatus::completed));
            task->setCompletedAt(at);
        } else {
            task->setStatusRaw(rawValue(task->hasStarted() ? TaskStatus::paused : TaskStatus::planned));
        }
        task->setUpdatedAt(at);
    }

    // Only what a day without history would also hold: everything but the days' own records, and
    // of the tasks only those still waiting for a day.
    bool belongsToToday(const Record &record) const
    {
        switch (record.recordType()) {
        // Compares addresses, not ids: m_waiting points at the very records m_created owns.
        case RecordType::TaskItem: return std::find(m_waiting.begin(), m_waiting.end(), &record) != m_waiting.end();
        case RecordType::TimeEntry:
        case RecordType::DayPlan:
        case RecordType::DayReview: return false;
        default: return true;
        }
    }

    // Inserts everything in the order it was made and saves it in a few transactions.
    void write()
    {
        constexpr size_t kBatch = 50000;
        m_summary.waitingTasks = qint64(m_waiting.size());
        // The whole history is simulated even when it is not wanted, so that the projects,
        // routines, backlog and waiting tasks come out the same as with it.
        if (!m_shape.keepHistory) {
            std::erase_if(m_created, [this](const std::unique_ptr<Record> &r) { return !belongsToToday(*r); });
            // The counts made along the way include records just dropped, so the summary starts
            // afresh. Working days, entries and the like then read as they do in a new summary;
            // the totals common to both cases are set at the end.
            m_summary = HistorySummary{};
            m_summary.tasks = m_summary.waitingTasks = qint64(m_waiting.size());
            m_summary.backlogItems = m_shape.backlogCount;
        }
        size_t pending = 0;
        for (auto &record : m_created) {
            // A record type without a case here would stay in m_created and be destroyed by
            // clear() without being stored.
            switch (record->recordType()) {
            case RecordType::TaskItem: insertAs<TaskItem>(record); break;
            case RecordType::TimeEntry: insertAs<TimeEntry>(record); break;
            case RecordType::DayPlan: insertAs<DayPlan>(record); break;
            case RecordType::DayReview: insertAs<DayReview>(record); break;
            case RecordType::RoutineItem: insertAs<RoutineItem>(record); break;
            case RecordType::ProjectItem: insertAs<ProjectItem>(record); break;
            case RecordType::TagItem: insertAs<TagItem>(record); break;
            case RecordType::BacklogItem: insertAs<BacklogItem>(record); break;
            }
            // Bounds how much one save has to take: 120000 records are saved as 50000, 50000 and,
            // after the loop, 20000.
            if (++pending == kBatch) {
                m_context.save();
                pending = 0;
            }
        }
        m_created.clear();
        m_context.save();
        m_summary.routines = qint64(m_routines.size());
        m_summary.projects = qint64(m_projects.size());
        m_summary.tags = qint64(m_tags.size());
        m_summary.longestCarryOverChain = m_longestChain;
    }

    // Hands the record to the context as its own type. The cast is unchecked and relies on write()
    // having chosen T by recordType(); release() leaves a null pointer behind in m_created.
    template<class T>
    void insertAs(std::unique_ptr<Record> &record)
    {
        m_context.insert(std::unique_ptr<T>(static_cast<T *>(record.release())));
    }

    ModelContext &m_context;
    HistoryShape m_shape;
    QDate m_today;
    // The one stream behind every choice. An added, removed or reordered draw changes all that is
    // generated after it, for every seed.
    Rng m_rng;
    const UserCalendar &m_calendar;
    HistorySummary m_summary;
    std::vector<QDate> m_days;
    std::vector<std::unique_ptr<Record>> m_created; // in the order the user made them
    std::vector<ProjectItem *> m_projects;
    std::vector<TagItem *> m_tags;
    std::vector<RoutineSpan> m_routines;
    // The copies made at the last close, dated m_waitingDay. The next simulated day takes them
    // over; after the last day they are the tasks still open for today.
    std::vector<TaskItem *> m_waiting;
    QDate m_waitingDay;
    // Seconds worked so far, by task. Filled by entry() and read by finishTask().
    std::unordered_map<TaskItem *, qint64> m_worked;
    // Number of copies made so far for each first task, by its id.
    QHash<QUuid, int> m_chainLengths;
    int m_longestChain = 0;
};

} // namespace

// The same seed is not enough for the same history: days are counted back from `today` and begin
// where the user's calendar says, so both have to match as well.
HistorySummary writeHistory(ModelContext &context, const HistoryShape &shape, QDate today)
{
    return Generator(context, shape, today).run();
}

} // namespace bench
