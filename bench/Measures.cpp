// The measures' names in the table's order, and their registration with Google Benchmark.

#include "Measures.h"

#include "MeasureBodies.h"
#include "MeasureSupport.h"

#include "analytics/ClassificationPeriodStats.h"
#include "model/Clock.h"

#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// A constant date instead of the system date keeps a run repeatable on whatever day it happens.
// 2026-12-14 is a Monday, and the header's description of the measures depends on that, so another
// date put here has to be a Monday too.
QDate benchToday()
{
    return QDate(2026, 12, 14);
}

QDateTime benchMorning()
{
    // The wall-clock time is built in kZone first and only then converted. Tokyo is nine hours
    // ahead of UTC with no daylight saving, so 09:00 there becomes 2026-12-14 00:00 UTC. Building
    // it in the machine's own zone would move the morning from one machine to another.
    return QDateTime(benchToday(), QTime(9, 0), QTimeZone(kZone)).toUTC();
}

namespace {

// "raw_select" is measured by the load benchmark, iteration by iteration beside the load.
const MeasureName kMeasures[] = {
    {"raw_select", "raw `SELECT` of every row (reference)", false, false},
    {"load", "open + load of the whole store", false, false},
    {"startup", "start-up: root construction + start-up sequence (cold caches)", true, false},
    {"startup_backup", "start-up with the daily backup due (the archive built and written)", false, false},
    {"tick", "one tick (a second later, same minute)", false, false},
    {"start_stop", "start then stop of a today task, both saves", false, false},
    {"new_day", "new day: tick over midnight (carry-over, routines)", true, false},
    {"today_lists_changed", "today lists after a change", false, false},
    {"today_lists_read", "today lists, pure read", false, false},
    {"unknown_id_lookups", "20 lookups of ids no task holds (the history not read)", false, false},
    {"planning_cancel", "planning session opened, one estimate changed, cancelled (save included)", false, false},
    {"planning_hints", "planning hints inputs (estimates for the 30 routines and today's 16 tasks)", false, true},
    {"weekly_comparison", "weekly comparison (the 7 days ending today beside the 7 before, from the day index)", false,
     true},
    {"review_history_list", "review history list (every closed review up to today, newest first)", false, false},
    {"calendar_minute", "the minute's calendar work: 20 events read (unchanged), mirrored, saved, completed", false,
     false},
};

// The stems do more than name the rows: registerMeasures hands each to calendarFolder and compares
// it with "calendar_vdir" to choose the fixed iteration count. Renaming that row here alone would
// quietly put its cold read on the minimum-time rule.
const CalendarMeasureName kCalendarMeasures[] = {
    {"calendar_vdir", "a day from a vdir of 10,000 `.ics` files"},
    {"calendar_single", "a day from one ten-year file with 200 series"},
};

// Each row gives the stem, its label, the counter carrying the reference's time, the reference's
// label and the ratio's label. The stems are repeated in the entries of registerMeasures and
// nothing checks that the two agree, so rename them together.
const ArchiveMeasureName kArchiveMeasures[] = {
    {"archive_write", "writing: export of every record", "nlohmann_dump",
     "nlohmann `dump(2)` of the same data (reference)", "writing ÷ nlohmann `dump`"},
    {"archive_read", "reading: strict read into the records", "nlohmann_parse",
     "nlohmann `parse` of the same text into a tree (reference)", "reading ÷ nlohmann `parse`"},
};

// The plain pass has to stay first, since the header promises the first row as the reference for
// the others. The stems are written again beside their bodies in registerMeasures, so a row added
// here alone gets a name but no benchmark.
const ClassificationMeasureName kClassificationMeasures[] = {
    {"classification_plain_pass", "one plain pass summing the five fields over all tasks (reference)"},
    {"classification_projects_all", "project manager, すべて"},
    {"classification_tags_all", "tag manager, すべて"},
    {"classification_projects_30d", "project manager, 30日"},
    {"classification_tags_30d", "tag manager, 30日"},
    {"classification_tags_all_first", "tag manager, すべて, first pass (the screen opens)"},
};

// The last two columns are limitMs and limitRatio. For backlog_switch both apply: with a reference
// of 40 ms the ratio allows 40 × 1.5 = 60 ms, which is tighter than the 100 ms limit. The 0 in the
// other rows means no ratio limit. Registration loops over this table directly, so a new row is
// registered at once, but its body is chosen by its stem.
const ScreenMeasureName kScreenMeasures[] = {
    {"backlog_switch", "switching to the backlog (the screen built, laid out and drawn)", 100, 1.5},
    {"backlog_search_narrow", "one search keystroke that narrows the backlog", 30, 0},
    {"backlog_search_widen", "one BackSpace that widens the search back to the whole backlog", 30, 0},
    {"manager_first_open", "the project manager's first open", 100, 0},
    {"manager_period_change", "a period change in the project manager (30日 ⇄ すべて)", 100, 0},
    {"manager_first_all_projects", "the project manager's first すべて, a second after it opened", 300, 0},
    {"manager_first_all_tags", "the tag manager's first すべて, a second after it opened", 300, 0},
    {"manager_first_all_at_once", "the project manager's first すべて, as soon as it opened", 300, 0},
};

} // namespace

// Returns the table itself, not a copy: the pointer stays valid for the whole run and the caller
// must not free it. The length goes out through count, which is written unconditionally and so
// must not be null. The other name functions below work the same way.
const ScreenMeasureName *screenMeasureNames(int *count)
{
    *count = int(std::size(kScreenMeasures));
    return kScreenMeasures;
}

// The count includes raw_select, which has a row here but no entry in registerMeasures, so a
// caller can't assume that every name returned was registered there.
const MeasureName *measureNames(int *count)
{
    *count = int(std::size(kMeasures));
    return kMeasures;
}

const CalendarMeasureName *calendarMeasureNames(int *count)
{
    *count = int(std::size(kCalendarMeasures));
    return kCalendarMeasures;
}

// The order is that of the table, so element 0 is the plain pass the others are compared with.
const ClassificationMeasureName *classificationMeasureNames(int *count)
{
    *count = int(std::size(kClassificationMeasures));
    return kClassificationMeasures;
}

// Covers the write and read measures only; the archive import measures are registered without a
// row in this table.
const ArchiveMeasureName *archiveMeasureNames(int *count)
{
    *count = int(std::size(kArchiveMeasures));
    return kArchiveMeasures;
}

// Only registers; the bodies run later, when Google Benchmark is started. The closures copy the
// paths they need but hold clock by reference, so the clock must outlive the benchmark run, while
// stores, workDir and options may go once this returns.
void registerMeasures(const StorePaths &stores, const QString &workDir, FixedClock &clock,
                      const MeasureOptions &options)
{
    using Body = std::function<void(benchmark::State &, const QString &)>;
    // One store-based measure before it is spread over its stores. The two iteration counts use 0
    // for "not fixed", which leaves the run length to options.minSeconds.
    struct Entry
    {
        const char *stem;
        Body body;
        // When true, the benchmark is timed by what the body reports for each iteration, so set-up
        // inside the loop can be left out. It has to match the body: a reported time is ignored
        // without it, and with it a body that reports none has no time to show.
        bool manual;
        int historyIterations; // fixed on the history store when set (each needs a fresh load)
        int iterations;        // fixed on every store when set
    };
    // The stem links an entry to its row in kMeasures, from which the choice of stores is taken.
    // The archive and window import entries have no row there and so get the default pair,
    // "/empty" and "/history". Order here sets the order of registration, not that of the names
    // table.
    const std::vector<Entry> entries = {
        {"load", [workDir](auto &s, auto &p) { load(s, p, workDir); }, true, kHeavyIterations, 0},
        {"startup", [workDir, &clock](auto &s, auto &p) { startup(s, p, workDir, clock); }, true, kHeavyIterations,
         kColdIterations},
        {"startup_backup", [workDir, &clock](auto &s, auto &p) { startupBackup(s, p, workDir, clock); }, true,
         kHeavyIterations, kColdIterations},
        {"tick", [workDir, &clock](auto &s, auto &p) { tick(s, p, workDir, clock); }, false, 0, 0},
        {"start_stop", [workDir, &clock](auto &s, auto &p) { startStop(s, p, workDir, clock); }, true, 0, 0},
        {"new_day", [workDir, &clock](auto &s, auto &p) { newDay(s, p, workDir, clock); }, true, 0,
         2 * kDaysPerSession},
        {"today_lists_changed", [workDir, &clock](auto &s, auto &p) { todayListsChanged(s, p, workDir, clock); }, true,
         0, 0},
        {"today_lists_read", [workDir, &clock](auto &s, auto &p) { todayListsRead(s, p, workDir, clock); }, false, 0,
         0},
        {"unknown_id_lookups", [workDir, &clock](auto &s, auto &p) { unknownIdLookups(s, p, workDir, clock); }, false,
         0, 0},
        {"planning_hints", [workDir, &clock](auto &s, auto &p) { planningHints(s, p, workDir, clock); }, false, 0, 0},
        {"weekly_comparison", [workDir, &clock](auto &s, auto &p) { weeklyComparison(s, p, workDir, clock); }, false, 0,
         0},
        {"review_history_list", [workDir, &clock](auto &s, auto &p) { reviewHistoryList(s, p, workDir, clock); }, false,
         0, 0},
        {"calendar_minute", [workDir, &clock](auto &s, auto &p) { calendarMinute(s, p, workDir, clock); }, true, 0, 0},
        {"planning_cancel", [workDir, &clock](auto &s, auto &p) { planningCancel(s, p, workDir, clock); }, true, 0, 0},
        {"archive_write", [workDir](auto &s, auto &p) { archiveWrite(s, p, workDir); }, true, kArchiveIterations, 0},
        {"archive_read", [workDir](auto &s, auto &p) { archiveRead(s, p, workDir); }, true, kArchiveIterations, 0},
        {"archive_import_new", [workDir](auto &s, auto &p) { archiveImport(s, p, workDir, false); }, true,
         kArchiveIterations, 0},
        {"archive_import_matched", [workDir](auto &s, auto &p) { archiveImport(s, p, workDir, true); }, true,
         kArchiveIterations, 0},
        {"archive_import_stall", [workDir](auto &s, auto &p) { archiveImportStall(s, p, workDir, false); }, true,
         kArchiveIterations, 0},
        {"window_import_stall", [workDir](auto &s, auto &p) { archiveImportStall(s, p, workDir, true); }, true, 1, 1},
        {"window_import_new_stall",
         [workDir, empty = stores.empty](auto &s, auto &p) {
             // Here path is the store the archive comes from and empty the one it is imported
             // into. In the "/empty" variant both are the same path.
             archiveImportStall(s, p, workDir, true, ImportedArchive::intoEmpty, empty);
         },
         true, 1, 1},
        {"window_import_changed_stall",
         [workDir](auto &s, auto &p) { archiveImportStall(s, p, workDir, true, ImportedArchive::everyRecordChanged); },
         true, 1, 1},
    };
    for (const Entry &entry : entries) {
        // The stems are compared by content, because two equal literals need not share an address.
        // Finding no row is a normal result, which is why both uses of name below test for the end
        // before dereferencing it.
        const MeasureName *name = std::find_if(
            std::begin(kMeasures), std::end(kMeasures),
            [&entry](const MeasureName &m) { return std::strcmp(m.stem, entry.stem) == 0; });
        struct Variant
        {
            const char *suffix;
            QString path;
            // Marks the years of history, the one variant to which historyIterations applies.
            bool history;
        };
        std::vector<Variant> variants;
        // Exactly one reference store is chosen. For example, startup gets "/empty", "/today" and
        // "/history"; weekly_comparison gets "/year" and "/history"; tick gets "/empty" and
        // "/history".
        if (name != std::end(kMeasures) && name->againstOneYear)
            variants.push_back({"/year", stores.oneYear, false});
        else
            variants.push_back({"/empty", stores.empty, false});
        if (name != std::end(kMeasures) && name->withToday)
            variants.push_back({"/today", stores.today, false});
        variants.push_back({"/history", stores.history, true});
        for (const Variant &variant : variants) {
            const std::string benchmarkName = std::string(entry.stem) + variant.suffix;
            // Copied because entry belongs to a local vector that is gone by the time the
            // benchmark runs; the registered closure needs a body of its own.
            Body body = entry.body;
            const QString path = variant.path;
            // Every measure starts on the bench morning: the recent part a store opens over is
            // counted from the clock's today.
            auto *b = benchmark::RegisterBenchmark(benchmarkName.c_str(),
                                                   [body, path, &clock](benchmark::State &state) {
                                                       clock.set(benchMorning());
                                                       body(state, path);
                                                   });
            b->Unit(benchmark::kMicrosecond)->Repetitions(options.repetitions);
            if (entry.manual)
                b->UseManualTime();
            // One rule is applied per benchmark, since Google Benchmark does not accept a fixed
            // iteration count together with a minimum time. The history count wins over the
            // general one: startup runs kHeavyIterations times on "/history" and kColdIterations
            // times on "/empty" and "/today", while load, with 0 as its general count, uses the
            // minimum time on "/empty".
            if (variant.history && entry.historyIterations > 0)
                b->Iterations(entry.historyIterations);
            else if (entry.iterations > 0)
                b->Iterations(entry.iterations);
            else
                b->MinTime(options.minSeconds);
        }
    }

    // The managers' statistics, on the history alone: their reference is a pass over the same tasks.
    using ClassificationBody = std::function<void(benchmark::State &)>;
    // Taken out of stores so that each [=] closure below carries one path rather than a copy of
    // the whole StorePaths.
    const QString history = stores.history;
    const std::pair<const char *, ClassificationBody> classification[] = {
        {"classification_plain_pass", [=](auto &s) { classificationPlainPass(s, history, workDir); }},
        {"classification_projects_all",
         [=](auto &s) {
             classificationStats(s, history, workDir, ClassificationKind::project, ClassificationPeriod::all, false);
         }},
        {"classification_tags_all",
         [=](auto &s) {
             classificationStats(s, history, workDir, ClassificationKind::tag, ClassificationPeriod::all, false);
         }},
        {"classification_projects_30d",
         [=](auto &s) {
             classificationStats(s, history, workDir, ClassificationKind::project, ClassificationPeriod::last30Days,
                                 false);
         }},
        {"classification_tags_30d",
         [=](auto &s) {
             classificationStats(s, history, workDir, ClassificationKind::tag, ClassificationPeriod::last30Days, false);
         }},
        {"classification_tags_all_first",
         [=](auto &s) {
             // The only row that passes true as the last argument; it is otherwise the same call
             // as classification_tags_all, and this flag is what sets the first pass apart from
             // the repeated ones.
             classificationStats(s, history, workDir, ClassificationKind::tag, ClassificationPeriod::all, true);
         }},
    };
    for (const auto &[stem, body] : classification) {
        // The init-capture is needed because a structured binding can't be captured by its plain
        // name before C++20. It also copies the body out of the local array, which does not live
        // until the run.
        auto *b = benchmark::RegisterBenchmark((std::string(stem) + "/history").c_str(),
                                               [body = body, &clock](benchmark::State &state) {
                                                   // Google Benchmark may call this function several
                                                   // times, for its repetitions and while it looks for
                                                   // an iteration count. Setting the clock on each call
                                                   // stops time moved on by an earlier one from
                                                   // carrying over.
                                                   clock.set(benchMorning());
                                                   body(state);
                                               });
        b->Unit(benchmark::kMicrosecond)->Repetitions(options.repetitions)->MinTime(options.minSeconds);
        // The plain pass is timed by the library around its loop; the statistics measures report
        // their own time.
        if (std::strcmp(stem, "classification_plain_pass") != 0)
            b->UseManualTime();
    }

    // The screens: the backlog at its two sizes on the two stores, the manager on the same two.
    struct ScreenStore
    {
        const char *suffix;
        QString path;
        // Reaches only the backlog bodies; the manager bodies are not given it.
        int backlogItems;
    };
    // The two rows differ both in the store's past and in the backlog's size, 30 items against
    // 2000, so a ratio between them covers the two effects together.
    const ScreenStore screenStores[] = {{"/reference", stores.today, kReferenceBacklogItems},
                                        {"/history", stores.history, kScreenBacklogItems}};
    for (const ScreenMeasureName &measure : kScreenMeasures) {
        for (const ScreenStore &store : screenStores) {
            // A std::string rather than the table's pointer, so that the == tests below compare
            // text, and so that the closures own their copy.
            const std::string stem = measure.stem;
            const QString path = store.path;
            const int items = store.backlogItems;
            // The last branch takes every stem not named before it. A new row in kScreenMeasures
            // without a branch of its own would therefore run as a manager_first_all measure.
            std::function<void(benchmark::State &)> body;
            if (stem == "backlog_switch")
                body = [=, &clock](auto &s) { backlogSwitch(s, path, workDir, clock, items); };
            else if (stem == "backlog_search_narrow" || stem == "backlog_search_widen")
                body = [=, &clock](auto &s) {
                    // The last argument tells widening from narrowing, so the two keystroke
                    // measures share one body.
                    backlogSearch(s, path, workDir, clock, items, stem == "backlog_search_widen");
                };
            else if (stem == "manager_first_open")
                body = [=, &clock](auto &s) { managerFirstOpen(s, path, workDir, clock); };
            else if (stem == "manager_period_change")
                body = [=, &clock](auto &s) { managerPeriodChange(s, path, workDir, clock); };
            else
                body = [=, &clock](auto &s) {
                    // The stem gives both the kind and the wait in milliseconds:
                    // manager_first_all_tags means tags after 1000, manager_first_all_projects
                    // projects after 1000, and manager_first_all_at_once projects after 0.
                    managerFirstAll(s, path, workDir, clock,
                                    stem == "manager_first_all_tags" ? ClassificationKind::tag
                                                                     : ClassificationKind::project,
                                    stem == "manager_first_all_at_once" ? 0 : 1000);
                };
            auto *b = benchmark::RegisterBenchmark((stem + store.suffix).c_str(),
                                                   [body, &clock](benchmark::State &state) {
                                                       clock.set(benchMorning());
                                                       body(state);
                                                   });
            b->Unit(benchmark::kMillisecond)->Repetitions(options.repetitions)->UseManualTime();
            // rfind with position 0 is a prefix test. It matches the three manager_first_all stems
            // but not manager_first_open, which keeps the minimum-time rule.
            if (stem.rfind("manager_first_all", 0) == 0)
                b->Iterations(3); // each opens a session of its own and waits for the user
            else
                b->MinTime(options.minSeconds);
        }
    }

    // A day crowded with calendar events, in the window, on the empty store.
    for (const int events : kCrowdedDayEvents) {
        const QString path = stores.empty;
        // The number of events is part of the name, giving "calendar_day_stall/2000" and
        // "calendar_day_stall/20000".
        auto *b = benchmark::RegisterBenchmark(("calendar_day_stall/" + std::to_string(events)).c_str(),
                                               [path, workDir, events, &clock](benchmark::State &state) {
                                                   clock.set(benchMorning());
                                                   calendarDayStall(state, path, workDir, clock, events);
                                               });
        // One iteration per repetition, so with the default of 5 repetitions each crowded day is
        // lived through five times.
        b->Unit(benchmark::kMillisecond)->Repetitions(options.repetitions)->UseManualTime()->Iterations(1);
    }

    for (const CalendarMeasureName &measure : kCalendarMeasures) {
        const bool vdir = std::strcmp(measure.stem, "calendar_vdir") == 0;
        // Each calendar is registered twice, first cold and then unchanged, as two separate
        // benchmarks with the flag passed on to the body.
        for (const bool cold : {true, false}) {
            const std::string name = std::string(measure.stem) + (cold ? "/cold" : "/unchanged");
            // Capturing the bare pointer is enough here, because it points to a string literal in
            // a static table and not to a local string.
            const char *stem = measure.stem;
            auto *b = benchmark::RegisterBenchmark(name.c_str(),
                                                   [stem, workDir, cold, &clock](benchmark::State &state) {
                                                       clock.set(benchMorning());
                                                       // The folder is asked for when the benchmark runs,
                                                       // not at registration, and again on each call of
                                                       // this function.
                                                       calendarRead(state, calendarFolder(stem, workDir), cold);
                                                   });
            b->Unit(benchmark::kMillisecond)->Repetitions(options.repetitions)->UseManualTime();
            // Only the cold vdir read has a fixed count. The unchanged vdir read and both
            // single-file reads run for the minimum time.
            if (vdir && cold)
                b->Iterations(3); // each reads ten thousand files
            else
                b->MinTime(options.minSeconds);
        }
    }
}

} // namespace bench
