/*
 * Turns benchmark results, together with separately gathered memory, launch and import figures,
 * into Markdown tables on standard output, and counts the figures that exceed their targets. The
 * reporter files times and counters under benchmark names while the benchmarks run; the printing
 * functions later look them up by strings such as "load/history" or "load/history#raw_select", so
 * the runs must be over first and the names must match to the letter. A missing figure travels as
 * an empty optional: the formatters print it as "n/a", and verdictAtMost calls it "not measured"
 * without counting it. Each printing function keeps its own count of misses and returns it.
 */
#include "RatioTable.h"

#include "Measures.h"

#include "integration/CalendarManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>

namespace bench {

// Splits what is kept from what is shown. Single repetitions feed m_seconds for the tables, while
// the console gets errors, medians, and the iteration itself when there is just one repetition,
// since the library then produces no median to stand for it.
void CollectingReporter::ReportRuns(const std::vector<Run> &runs)
{
    std::vector<Run> shown;
    for (const Run &run : runs) {
        // A failed run is shown but its time is not stored, so its figures cannot pass for a
        // measurement. If no other repetition succeeded, the lookup finds nothing and the table
        // says "not measured".
        if (run.error_occurred) {
            m_error = true;
            shown.push_back(run);
            continue;
        }
        if (run.run_type == Run::RT_Iteration) {
            // GetAdjustedRealTime gives the time per iteration in the benchmark's own unit;
            // dividing by the unit's multiplier brings all of them to seconds. A run reported as
            // 1.5 in milliseconds becomes 1.5 / 1000 = 0.0015.
            const double perIteration = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // The key is the function name alone, to which the library does not add arguments or
            // repetition suffixes. Repetitions of one benchmark therefore gather in one list, and
            // a number in a lookup such as "calendar_day_stall/" plus a count has to be part of
            // the registered name.
            m_seconds[run.run_name.function_name].push_back(perIteration);
            // Counters go into the same map under "name#counter" with their value unscaled.
            // Whatever unit the benchmark set is what a lookup returns: the tables read some
            // counters as seconds and "#bytes" as a size.
            for (const auto &[counter, value] : run.counters)
                m_seconds[run.run_name.function_name + "#" + counter].push_back(value.value);
            if (run.repetitions <= 1)
                shown.push_back(run);
        } else if (run.aggregate_name == "median") {
            // With several repetitions the median is the one aggregate passed on; mean, deviation
            // and the like are dropped from the console.
            shown.push_back(run);
        }
    }
    if (!shown.empty())
        ConsoleReporter::ReportRuns(shown);
}

// Takes the smallest value over the repetitions, the one least lengthened by other load on the
// machine. For a "#counter" name it is the smallest counter value, in that counter's unit. An
// unknown name gives an empty optional rather than zero, which would pass any upper limit.
std::optional<double> CollectingReporter::bestSeconds(const std::string &name) const
{
    auto it = m_seconds.find(name);
    if (it == m_seconds.end() || it->second.empty())
        return std::nullopt;
    return *std::min_element(it->second.begin(), it->second.end());
}

namespace {

// Picks the unit from the unrounded value, so 0.0456 s prints as "45.60 ms" and 0.0000025 s as
// "2.50 µs". Nanoseconds are printed whole.
std::string duration(std::optional<double> seconds)
{
    if (!seconds)
        return "n/a";
    char text[32];
    const double s = *seconds;
    if (s < 1e-6)
        std::snprintf(text, sizeof text, "%.0f ns", s * 1e9);
    else if (s < 1e-3)
        std::snprintf(text, sizeof text, "%.2f µs", s * 1e6);
    else if (s < 1)
        std::snprintf(text, sizeof text, "%.2f ms", s * 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f s", s);
    return text;
}

// Divides the measured figure by its reference, so the order of the arguments matters: the
// reference comes second. A missing side, or a reference of zero or less, gives no ratio, which
// keeps infinities out of the cells and the verdicts.
std::optional<double> ratio(std::optional<double> a, std::optional<double> b)
{
    if (!a || !b || *b <= 0)
        return std::nullopt;
    return *a / *b;
}

// Two decimals are kept below ten, where the limits lie and small differences matter: 1.25 prints
// as "1.25×", while 37.4 prints as "37×". Verdicts are taken on the unrounded ratio, not on this
// text.
std::string times(std::optional<double> r)
{
    if (!r)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, *r < 10 ? "%.2f×" : "%.0f×", *r);
    return text;
}

// Expects kilobytes of 1024 bytes, as /proc reports them, and divides once more by 1024: 81920
// prints as "80.0 MB".
std::string megabytes(std::optional<long long> kb)
{
    if (!kb)
        return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(*kb) / 1024.0);
    return text;
}

// Takes bytes, not kilobytes. Below 1,048,576 the exact count is printed; from there on megabytes,
// so 2,621,440 becomes "2.5 MB".
std::string byteCount(std::optional<double> bytes)
{
    if (!bytes)
        return "n/a";
    char text[32];
    if (*bytes < 1024 * 1024)
        std::snprintf(text, sizeof text, "%.0f bytes", *bytes);
    else
        std::snprintf(text, sizeof text, "%.1f MB", *bytes / (1024.0 * 1024.0));
    return text;
}

// Prints one line of a six-column table. Several tables share it, so the second and third cells
// hold whatever the header above them names, such as cold and unchanged reads. An empty string
// leaves a blank cell; a "|" inside a text would shift the columns.
void row(const std::string &measure, const std::string &empty, const std::string &history, const std::string &ratioText,
         const std::string &target, const std::string &result)
{
    std::printf("| %s | %s | %s | %s | %s | %s |\n", measure.c_str(), empty.c_str(), history.c_str(), ratioText.c_str(),
                target.c_str(), result.c_str());
}

// A row's verdict on a figure that must stay at most `limit`; a miss is counted in `missed`.
std::string verdictAtMost(std::optional<double> value, double limit, int &missed)
{
    // An absent figure is neither a pass nor a miss and leaves the count alone, so a partial run
    // of the benchmarks does not report failures for what it left out. The limit itself still
    // passes: 1.2 against 1.2 is a "pass".
    if (!value)
        return "not measured";
    if (*value <= limit)
        return "pass";
    ++missed;
    return "**miss**";
}

} // namespace

// Prints the tables that compare an empty or otherwise reduced store with the full history, in a
// fixed order, and returns how many verdicts were misses. Times come from the reporter, memory and
// launch figures from the other arguments, which are already reduced to one value per store.
int printRatioTable(const CollectingReporter &results, const PeakMemories &memories, const LaunchTimes &launch,
                    const std::string &historyLabel)
{
    const PeakMemory &memory = memories.workingDay;
    int missed = 0;
    // Wraps verdictAtMost around this function's own count. Each call over the limit adds one to
    // it, so asking for a verdict has an effect beyond the returned text.
    auto verdict = [&missed](std::optional<double> value, double limit) { return verdictAtMost(value, limit, missed); };
    // Returns the best times of a measure as a pair, empty store first and history second. The raw
    // SELECT has no benchmark of its own name: its times are counters of the load benchmark, hence
    // the "#" names that ReportRuns builds.
    auto best = [&results](const char *stem) {
        const std::string measure = stem;
        if (measure == "raw_select") // measured beside the load, iteration by iteration
            return std::make_pair(results.bestSeconds("load/empty#raw_select"),
                                  results.bestSeconds("load/history#raw_select"));
        return std::make_pair(results.bestSeconds(measure + "/empty"), results.bestSeconds(measure + "/history"));
    };

    std::printf("\n| measure | empty store | %s | %s ÷ empty | target | result |\n", historyLabel.c_str(),
                historyLabel.c_str());
    std::printf("|---|---:|---:|---:|---|---|\n");

    int count = 0;
    const MeasureName *names = measureNames(&count);
    // Fetched before the loop because the load row divides by it, wherever raw_select stands in
    // the list of measures.
    const auto raw = best("raw_select");
    for (int i = 0; i < count; ++i) {
        // These measures are compared with one year of history instead of an empty store and get
        // their rows in a later table.
        if (names[i].againstOneYear)
            continue;
        const std::string stem = names[i].stem;
        const auto [empty, history] = best(names[i].stem);
        const auto r = ratio(history, empty);
        if (stem == "raw_select") {
            row(names[i].label, duration(empty), duration(history), times(r), "reference", "");
        } else if (stem == "load") {
            row(names[i].label, duration(empty), duration(history), times(r), "", "");
            // Judges the load by its cost over the bare query on the same store. With 50 ms
            // against 40 ms the ratio is 1.25 and passes; 70 ms gives 1.75 and misses. The empty
            // store's ratio is printed beside it but not judged, and the load row above leaves its
            // result blank for this one.
            const auto loadRaw = ratio(history, raw.second);
            row("open + load ÷ raw `SELECT`", times(ratio(empty, raw.first)), times(loadRaw), "",
                "≤ 1.5× at " + historyLabel, verdict(loadRaw, 1.5));
        } else if (stem == "startup") {
            row(names[i].label, duration(empty), duration(history), times(r), "≤ 2×", verdict(r, 2.0));
        } else if (stem == "new_day" || stem == "startup_backup" || stem == "review_history_list"
                   || stem == "unknown_id_lookups") {
            row(names[i].label, duration(empty), duration(history), times(r), "none (reported)", "");
        } else {
            // The default for any stem not named above: a measure newly added to the list is held
            // to 1.2× the empty store unless it gets a branch of its own.
            row(names[i].label, duration(empty), duration(history), times(r), "≤ 1.2×", verdict(r, 1.2));
        }
    }
    // The limit is on the absolute peak with the history, in megabytes, so 81920 kB is just within
    // 80. The ratio to the empty store is shown in the row without being judged.
    std::optional<double> peak;
    if (memory.historyKb)
        peak = double(*memory.historyKb) / 1024.0;
    std::optional<double> memoryRatio;
    if (memory.emptyKb && memory.historyKb)
        memoryRatio = double(*memory.historyKb) / double(*memory.emptyKb);
    row("peak memory (VmHWM of a process that loads, starts up, opens and cancels the planning sheet and works)",
        megabytes(memory.emptyKb), megabytes(memory.historyKb), times(memoryRatio), "≤ 80 MB at " + historyLabel,
        verdict(peak, 80.0));
    const auto launchRatio = ratio(launch.historySeconds, launch.emptySeconds);
    row("launch of the application: exec to its first viewable window \"Lumenrake\" (median)",
        duration(launch.emptySeconds), duration(launch.historySeconds), times(launchRatio), "≤ 1.2×",
        verdict(launchRatio, 1.2));
    // The whole application's memory over a day's launches, read from /proc just before it quits.
    auto kbRatio = [](std::optional<long long> a, std::optional<long long> b) -> std::optional<double> {
        if (!a || !b || *b <= 0)
            return std::nullopt;
        return double(*a) / double(*b);
    };
    // Two conditions share one result cell, so the verdict is worked out by hand and a failure of
    // either or both counts as one miss. A history peak of 70,000 kB is 68.4 MB and within 80, but
    // against 50,000 kB for the empty store it is 1.4 times as much and misses.
    const PeakMemory &firstPeak = launch.firstOfDayPeak;
    const auto firstPeakRatio = kbRatio(firstPeak.historyKb, firstPeak.emptyKb);
    std::optional<double> firstPeakMb;
    if (firstPeak.historyKb)
        firstPeakMb = double(*firstPeak.historyKb) / 1024.0;
    std::string firstPeakVerdict = "not measured";
    // Both figures are needed: if either store's peak is missing the ratio is empty, the text
    // stays "not measured" and nothing is counted.
    if (firstPeakMb && firstPeakRatio) {
        const bool pass = *firstPeakMb <= 80.0 && *firstPeakRatio <= 1.3;
        missed += !pass;
        firstPeakVerdict = pass ? "pass" : "**miss**";
    }
    row("peak memory of the application over its first launch of a day (VmHWM, the day's backup written)",
        megabytes(firstPeak.emptyKb), megabytes(firstPeak.historyKb), times(firstPeakRatio),
        "≤ 80 MB and ≤ 1.3× at " + historyLabel, firstPeakVerdict);
    const PeakMemory &laterPeak = launch.laterPeak;
    row("peak memory of the application over a later launch of the day (VmHWM, no backup due, median)",
        megabytes(laterPeak.emptyKb), megabytes(laterPeak.historyKb),
        times(kbRatio(laterPeak.historyKb, laterPeak.emptyKb)), "none (reported)", "");
    // Resident after the backup against a later launch's, each store against itself.
    const PeakMemory &afterBackup = launch.firstOfDayResident;
    const PeakMemory &later = launch.laterResident;
    // Shows the ratio with the two sizes it came from, since each column here compares a store
    // with itself: 66560 kB after the backup and 61440 kB later read "1.08× (65.0 MB ÷ 60.0 MB)".
    auto residentCell = [&](std::optional<long long> backup, std::optional<long long> plain) {
        const auto r = kbRatio(backup, plain);
        if (!r)
            return std::string("n/a");
        return times(r) + " (" + megabytes(backup) + " ÷ " + megabytes(plain) + ")";
    };
    // The verdict rests on the history store alone; the empty store's ratio is for comparison.
    const auto residentRatio = kbRatio(afterBackup.historyKb, later.historyKb);
    row("resident memory after the day's backup ÷ a later launch's (VmRSS, each store against itself)",
        residentCell(afterBackup.emptyKb, later.emptyKb), residentCell(afterBackup.historyKb, later.historyKb), "",
        "≤ 1.1× at " + historyLabel, verdict(residentRatio, 1.1));

    // Where today's work itself differs from an empty store's, the history's present without its
    // past shows what the history alone adds.
    std::printf("\n| measure | same day without history | %s | %s ÷ same day |\n", historyLabel.c_str(),
                historyLabel.c_str());
    std::printf("|---|---:|---:|---:|\n");
    // A second look at some measures already listed above, with another reference and no verdict,
    // so nothing here changes the count.
    for (int i = 0; i < count; ++i) {
        if (!names[i].withToday)
            continue;
        const auto today = results.bestSeconds(std::string(names[i].stem) + "/today");
        const auto history = results.bestSeconds(std::string(names[i].stem) + "/history");
        std::printf("| %s | %s | %s | %s |\n", names[i].label, duration(today).c_str(), duration(history).c_str(),
                    times(ratio(history, today)).c_str());
    }
    // The calendar reads: what a store that keeps its parsed files costs when nothing changed.
    std::printf("\n| calendar read | cold | unchanged | unchanged ÷ cold | target | result |\n");
    std::printf("|---|---:|---:|---:|---|---|\n");
    int calendarCount = 0;
    const CalendarMeasureName *calendar = calendarMeasureNames(&calendarCount);
    // Here the unchanged read is the figure and the cold one the reference: 20 ms after 400 ms is
    // 0.05 and passes the limit of 0.1.
    for (int i = 0; i < calendarCount; ++i) {
        const auto cold = results.bestSeconds(std::string(calendar[i].stem) + "/cold");
        const auto unchanged = results.bestSeconds(std::string(calendar[i].stem) + "/unchanged");
        const auto r = ratio(unchanged, cold);
        row(calendar[i].label, duration(cold), duration(unchanged), times(r), "≤ 0.1×", verdict(r, 0.1));
    }
    // What a large calendar file adds to the process: only the day's events may stay.
    std::printf("\n| calendar memory (a day of a 10 MB file of 70,000 events, read on the worker) | added | target "
                "| result |\n");
    std::printf("|---|---:|---|---|\n");
    // The memory figures are differences in kilobytes, while the limit is in megabytes, so the
    // value is converted before the verdict. Only what stays is judged; the peak during the read
    // is reported.
    std::optional<double> keptMb;
    if (memories.calendarKeptKb)
        keptMb = double(*memories.calendarKeptKb) / 1024.0;
    std::printf("| kept once the day is published (VmRSS after less before) | %s | ≤ 20 MB | %s |\n",
                megabytes(memories.calendarKeptKb).c_str(), verdict(keptMb, 20.0).c_str());
    std::printf("| peak while reading (VmHWM less VmRSS before) | %s | none (reported) |  |\n",
                megabytes(memories.calendarPeakKb).c_str());

    // What works on a window of days (such as the estimate suggestions' 90) holds as much after one
    // year as after ten, and nothing in an empty store: one year of the same history is its reference.
    std::printf("\n| measure | 1 year | %s | %s ÷ 1 year | target | result |\n", historyLabel.c_str(),
                historyLabel.c_str());
    std::printf("|---|---:|---:|---:|---|---|\n");
    for (int i = 0; i < count; ++i) {
        if (!names[i].againstOneYear)
            continue;
        const auto year = results.bestSeconds(std::string(names[i].stem) + "/year");
        const auto history = results.bestSeconds(std::string(names[i].stem) + "/history");
        const auto r = ratio(history, year);
        row(names[i].label, duration(year), duration(history), times(r), "≤ 1.2×", verdict(r, 1.2));
    }

    // The managers' statistics over the history, against one plain pass over the same tasks.
    std::printf("\n| statistics of the managers over %s | time | ÷ plain pass | target | result |\n",
                historyLabel.c_str());
    std::printf("|---|---:|---:|---|---|\n");
    int classificationCount = 0;
    const ClassificationMeasureName *classification = classificationMeasureNames(&classificationCount);
    // The first entry of the list must be the plain pass: every other row is divided by its time,
    // and the loop prints index 0 as the reference. The entry is read without looking at the
    // count, so the list may not be empty.
    const auto plainPass = results.bestSeconds(std::string(classification[0].stem) + "/history");
    for (int i = 0; i < classificationCount; ++i) {
        const auto time = results.bestSeconds(std::string(classification[i].stem) + "/history");
        if (i == 0) {
            std::printf("| %s | %s |  | reference |  |\n", classification[i].label, duration(time).c_str());
            continue;
        }
        // Later passes may take up to twice the plain pass: 18 ms against 10 ms is 1.8 and passes.
        // Without a time for the plain pass this ratio is empty and these rows become "not
        // measured".
        const auto r = ratio(time, plainPass);
        // The first pass reads every stored tag list; later ones only the lists that changed.
        if (std::strcmp(classification[i].stem, "classification_tags_all_first") == 0) {
            std::printf("| %s | %s | %s | none (reported) |  |\n", classification[i].label, duration(time).c_str(),
                        times(r).c_str());
            continue;
        }
        std::printf("| %s | %s | %s | ≤ 2× | %s |\n", classification[i].label, duration(time).c_str(), times(r).c_str(),
                    verdict(r, 2.0).c_str());
    }

    // The screens, drawn offscreen: the backlog at its full size over the history against a short
    // backlog on the history's present, and the project manager on the same two stores.
    std::printf("\n| screen (%d backlog items over %s against %d on its present) | reference | %s | ÷ reference | "
                "target | result |\n",
                kScreenBacklogItems, historyLabel.c_str(), kReferenceBacklogItems, historyLabel.c_str());
    std::printf("|---|---:|---:|---:|---|---|\n");
    int screenCount = 0;
    const ScreenMeasureName *screens = screenMeasureNames(&screenCount);
    // A screen has an absolute limit in milliseconds and, for some, a second one relative to the
    // reference store. Times are kept in seconds, so the history's is multiplied by 1000 before it
    // meets limitMs: 0.045 s is judged as 45.
    for (int i = 0; i < screenCount; ++i) {
        const auto reference = results.bestSeconds(std::string(screens[i].stem) + "/reference");
        const auto history = results.bestSeconds(std::string(screens[i].stem) + "/history");
        const auto r = ratio(history, reference);
        std::optional<double> historyMs;
        if (history)
            historyMs = *history * 1000.0;
        std::string target = "≤ " + std::to_string(int(screens[i].limitMs)) + " ms";
        std::string result = verdict(historyMs, screens[i].limitMs);
        // A limitRatio of zero or less means the screen has no relative target, and the row shows
        // the time limit alone.
        if (screens[i].limitRatio > 0) {
            char ratioLimit[16];
            std::snprintf(ratioLimit, sizeof ratioLimit, "%.1f", screens[i].limitRatio);
            target += std::string(" and ≤ ") + ratioLimit + "×";
            const std::string ratioResult = verdict(r, screens[i].limitRatio);
            // The ratio's verdict replaces the time's unless it is a pass, so the cell reads
            // "pass" only when both limits are kept.
            if (ratioResult != "pass")
                result = ratioResult;
        }
        row(screens[i].label, duration(reference), duration(history), times(r), target, result);
    }

    // The archive of the whole store: each way against the JSON library on the same data, whose
    // speed it has to reach at least half of.
    std::printf("\n| JSON archive of the whole store | empty store | %s | target | result |\n", historyLabel.c_str());
    std::printf("|---|---:|---:|---|---|\n");
    // These tables have five columns, one fewer than row() prints, because each ratio gets a line
    // of its own instead of a column.
    auto archiveRow = [&](const std::string &measure, const std::string &empty, const std::string &history,
                          const std::string &target, const std::string &result) {
        std::printf("| %s | %s | %s | %s | %s |\n", measure.c_str(), empty.c_str(), history.c_str(), target.c_str(),
                    result.c_str());
    };
    int archiveCount = 0;
    const ArchiveMeasureName *archive = archiveMeasureNames(&archiveCount);
    for (int i = 0; i < archiveCount; ++i) {
        const std::string stem = archive[i].stem;
        // The JSON library's time is a counter of the same benchmark that times the application's
        // own way, so both come from one run over the same data. The counter's name is part of the
        // lookup key, after "#".
        const std::string counter = std::string("#") + archive[i].referenceCounter;
        const auto empty = results.bestSeconds(stem + "/empty");
        const auto history = results.bestSeconds(stem + "/history");
        const auto referenceEmpty = results.bestSeconds(stem + "/empty" + counter);
        const auto referenceHistory = results.bestSeconds(stem + "/history" + counter);
        archiveRow(archive[i].referenceLabel, duration(referenceEmpty), duration(referenceHistory), "reference", "");
        archiveRow(archive[i].label, duration(empty), duration(history), "", "");
        // Each archive measure makes three lines: the library's time, the application's time, and
        // their ratio. Taking twice as long is half the speed, so 450 ms against the library's 300
        // ms gives 1.5 and passes, and 600 ms is the last value that does.
        const auto historyRatio = ratio(history, referenceHistory);
        archiveRow(archive[i].ratioLabel, times(ratio(empty, referenceEmpty)), times(historyRatio),
                   "≤ 2× at " + historyLabel + " (half its speed)", verdict(historyRatio, 2.0));
    }
    // The import reads the same text, then applies it and saves once: into an empty store every
    // record is new; onto the store it came from every record is matched and rewritten.
    archiveRow("import into an empty store (read, apply, one save)",
               duration(results.bestSeconds("archive_import_new/empty")),
               duration(results.bestSeconds("archive_import_new/history")), "none (reported)", "");
    archiveRow("import onto the store itself (every record matched)",
               duration(results.bestSeconds("archive_import_matched/empty")),
               duration(results.bestSeconds("archive_import_matched/history")), "none (reported)", "");
    const std::optional<double> stall = results.bestSeconds("archive_import_stall/history");
    archiveRow("longest main-thread stall: import streamed onto the store itself (読み込む to the repaired day)",
               duration(results.bestSeconds("archive_import_stall/empty")), duration(stall), "≤ 100 ms",
               stall ? (*stall <= 0.1 ? "pass" : "**miss**") : "not measured");
    // The lookup returns the smallest value of the "bytes" counter, which is a size despite the
    // method's name, so it goes through byteCount and not duration.
    archiveRow("size of the archive", byteCount(results.bestSeconds("archive_write/empty#bytes")),
               byteCount(results.bestSeconds("archive_write/history#bytes")), "", "");
    archiveRow("peak memory (VmHWM): load of the store and export", megabytes(memories.archiveWrite.emptyKb),
               megabytes(memories.archiveWrite.historyKb), "none (reported)", "");
    archiveRow("peak memory (VmHWM): read of the archive file into records", megabytes(memories.archiveRead.emptyKb),
               megabytes(memories.archiveRead.historyKb), "none (reported)", "");
    archiveRow("peak memory (VmHWM): import of the archive file into an empty store",
               megabytes(memories.importNew.emptyKb), megabytes(memories.importNew.historyKb), "none (reported)", "");
    archiveRow("peak memory (VmHWM): import of the archive file onto the store itself",
               megabytes(memories.importMatched.emptyKb), megabytes(memories.importMatched.historyKb),
               "none (reported)", "");
    // As the application writes and reads archives: straight between the store and the file.
    auto growth = [](const PeakMemory &m) {
        // The kilobyte counts become doubles so that ratio() can treat a missing or zero peak of
        // the empty store as no figure.
        return ratio(m.historyKb ? std::optional<double>(double(*m.historyKb)) : std::nullopt,
                     m.emptyKb ? std::optional<double>(double(*m.emptyKb)) : std::nullopt);
    };
    auto megabytesOf = [](const PeakMemory &m) {
        return m.historyKb ? std::optional<double>(double(*m.historyKb) / 1024.0) : std::nullopt;
    };
    // The streamed backup is held to its growth between the stores, not to a size: writing
    // straight into the file should not need memory in step with the store. From 51200 kB to 56320
    // kB is 1.10 and passes. The two streamed imports below have an absolute limit of 100 MB
    // instead.
    const std::optional<double> backupGrowth = growth(memories.streamBackup);
    archiveRow("peak memory (VmHWM): backup or export streamed from the store into its file (the writing alone)",
               megabytes(memories.streamBackup.emptyKb),
               megabytes(memories.streamBackup.historyKb) + " (" + times(backupGrowth) + ")", "≤ 1.2×",
               verdict(backupGrowth, 1.2));
    archiveRow("peak memory (VmHWM): import streamed into an empty store and taken in",
               megabytes(memories.streamImportNew.emptyKb), megabytes(memories.streamImportNew.historyKb), "≤ 100 MB",
               verdict(megabytesOf(memories.streamImportNew), 100.0));
    archiveRow("peak memory (VmHWM): import streamed onto the store itself and taken in",
               megabytes(memories.streamImportMatched.emptyKb), megabytes(memories.streamImportMatched.historyKb),
               "≤ 100 MB", verdict(megabytesOf(memories.streamImportMatched), 100.0));
    archiveRow("peak memory (VmHWM): nlohmann tree of the same file (reference)",
               megabytes(memories.archiveParseReference.emptyKb), megabytes(memories.archiveParseReference.historyKb),
               "reference", "");
    std::printf("\n");
    return missed;
}

// Prints the tables measured in the window and on the crowded calendar day, and returns their
// misses. The import stalls in the first table come from the reporter, the bridge runs and the
// launches from the two lists; an empty list of bridge runs leaves its table out altogether.
int printWindowTable(const CollectingReporter &results, const std::vector<CrowdedDayLaunch> &launches,
                     const std::vector<BridgeImportStalls> &bridgeStalls, const std::string &historyLabel)
{
    int missed = 0;
    auto within = [&missed](std::optional<double> value, double limit) { return verdictAtMost(value, limit, missed); };
    std::printf("\n| in the window | empty store | %s | target | result |\n", historyLabel.c_str());
    std::printf("|---|---:|---:|---|---|\n");
    // The three stall rows follow one pattern: the best stall for each store is printed, and only
    // the one with the history is judged, against 0.1 s.
    const std::optional<double> importStall = results.bestSeconds("window_import_stall/history");
    std::printf("| longest main-thread stall: import onto the store itself, 読み込む to %d s after its end | %s | %s | "
                "≤ 100 ms | %s |\n",
                kAfterImportMs / 1000, duration(results.bestSeconds("window_import_stall/empty")).c_str(),
                duration(importStall).c_str(), within(importStall, 0.1).c_str());
    const std::optional<double> newStall = results.bestSeconds("window_import_new_stall/history");
    std::printf(
        "| longest main-thread stall: import of the same archive into an empty store, 読み込む to %d s after its "
        "end | %s | %s | ≤ 100 ms | %s |\n",
        kAfterImportMs / 1000, duration(results.bestSeconds("window_import_new_stall/empty")).c_str(),
        duration(newStall).c_str(), within(newStall, 0.1).c_str());
    const std::optional<double> changedStall = results.bestSeconds("window_import_changed_stall/history");
    std::printf("| longest main-thread stall: import onto the store of an archive in which every record differs, "
                "読み込む to %d s after its end | %s | %s | ≤ 100 ms | %s |\n",
                kAfterImportMs / 1000, duration(results.bestSeconds("window_import_changed_stall/empty")).c_str(),
                duration(changedStall).c_str(), within(changedStall, 0.1).c_str());

    // The same imports of the ten years with the accessibility bridge on, on an X display with a
    // listener on the accessibility bus: best and median of the runs, of the longest stall and of
    // the busiest turn's processor time (which other load on the machine does not lengthen).
    if (!bridgeStalls.empty()) {
        std::printf("\n| in the window, accessibility bridge on (Xvfb, AT-SPI bus, a listener for every event), "
                    "%s, 読み込む to %d s after the end | longest stall, best / median | busiest turn's "
                    "processor time, best / median | events heard (median) | target | result |\n",
                    historyLabel.c_str(), kAfterImportMs / 1000);
        std::printf("|---|---:|---:|---:|---|---|\n");
        // The order of this list is the order of the rows, whatever order the runs were gathered
        // in. An import kind has to be listed here for its runs to appear in the table.
        const std::pair<ImportedArchive, const char *> labels[] = {
            {ImportedArchive::itsOwn, "the archive onto the store itself"},
            {ImportedArchive::intoEmpty, "the same archive into an empty store"},
            {ImportedArchive::everyRecordChanged, "onto the store an archive in which every record differs"},
        };
        // "best / median" of the runs' figures.
        auto bestAndMedian = [](std::vector<double> values) {
            if (values.empty())
                return duration(std::nullopt);
            std::sort(values.begin(), values.end());
            return duration(values.front()) + " / " + duration(values[values.size() / 2]);
        };
        for (const auto &[imported, label] : labels) {
            for (const BridgeImportStalls &stalls : bridgeStalls) {
                if (stalls.imported != imported)
                    continue;
                // The verdict goes by the best run, while the median is only shown. The check for
                // an empty list is needed because min_element then returns the end, which may not
                // be dereferenced.
                std::optional<double> best;
                if (!stalls.seconds.empty())
                    best = *std::min_element(stalls.seconds.begin(), stalls.seconds.end());
                std::vector<long> events = stalls.events;
                std::sort(events.begin(), events.end());
                const std::string heard = events.empty() ? std::string() : std::to_string(events[events.size() / 2]);
                std::printf("| %s (%zu runs) | %s | %s | %s | ≤ 100 ms | %s |\n", label, stalls.seconds.size(),
                            bestAndMedian(stalls.seconds).c_str(), bestAndMedian(stalls.busiestTurnSeconds).c_str(),
                            heard.c_str(), within(best, 0.1).c_str());
            }
        }
    }

    // A day crowded with calendar events: in the window (offscreen, the bench's store and clock) and
    // in the application launched on the empty store with the events on the real today.
    const CrowdedDayLaunch *reference = nullptr;
    // The launch with zero events is the one without a calendar, and the crowded days are measured
    // against it. If there is none, the pointer stays null: its own cells read "n/a" and the
    // verdicts relative to it "not measured".
    for (const CrowdedDayLaunch &launch : launches) {
        if (launch.events == 0)
            reference = &launch;
    }
    std::printf("\n| a day of calendar events (one .ics, 15 minutes each) |");
    for (const int events : kCrowdedDayEvents)
        std::printf(" %d events |", events);
    std::printf(" no calendar (reference) | target |\n|---|");
    // Runs one step past the list of event counts, because the reference column needs its
    // alignment mark as well. A count added to kCrowdedDayEvents widens the header and every row
    // by itself.
    for (size_t i = 0; i <= std::size(kCrowdedDayEvents); ++i)
        std::printf("---:|");
    std::printf("---|\n");
    // Finds the launch for a number of events, or null if that day was not launched, which is why
    // each row tests the result before reading a field. The pointer refers into the caller's
    // vector.
    auto launchOf = [&launches](int events) -> const CrowdedDayLaunch * {
        for (const CrowdedDayLaunch &launch : launches) {
            if (launch.events == events)
                return &launch;
        }
        return nullptr;
    };
    // One row: each crowded day's figure and verdict, then the reference's figure.
    auto crowdedRow = [&](const char *label, const std::function<std::string(int)> &figure,
                          const std::function<std::string(int)> &verdictOf, const std::string &referenceFigure,
                          const char *target) {
        std::printf("| %s |", label);
        // Both functions are called once per crowded day, and the order of the cells is that of
        // the header. verdictOf may add to the count of misses, so it must not be called a second
        // time for the same cell.
        for (const int events : kCrowdedDayEvents)
            std::printf(" %s (%s) |", figure(events).c_str(), verdictOf(events).c_str());
        std::printf(" %s | %s |\n", referenceFigure.c_str(), target);
    };
    auto stallOf = [&results](int events) {
        return results.bestSeconds("calendar_day_stall/" + std::to_string(events));
    };
    crowdedRow(
        "longest main-thread stall in the window, from its first show to 2 s after the day is listed",
        [&](int events) { return duration(stallOf(events)); }, [&](int events) { return within(stallOf(events), 0.1); },
        "", "≤ 100 ms");
    const std::optional<double> referenceWindow = reference ? reference->windowSeconds : std::nullopt;
    crowdedRow(
        "launch: exec to the first window",
        [&](int events) { return duration(launchOf(events) ? launchOf(events)->windowSeconds : std::nullopt); },
        [&](int events) {
            // Judged relative to the launch without a calendar: 1.1 s against 1.0 s is 1.1 and
            // passes, 1.3 s misses. The rows for processor time, ping wait and quitting use
            // absolute limits in seconds instead.
            const std::optional<double> r = ratio(launchOf(events) ? launchOf(events)->windowSeconds : std::nullopt,
                                                  referenceWindow);
            return within(r, 1.2);
        },
        duration(referenceWindow), "≤ 1.2× the reference");
    crowdedRow(
        "processor time over a minute once settled (user + system)",
        [&](int events) { return duration(launchOf(events) ? launchOf(events)->cpuSecondsPerMinute : std::nullopt); },
        [&](int events) {
            return within(launchOf(events) ? launchOf(events)->cpuSecondsPerMinute : std::nullopt, 1.0);
        },
        duration(reference ? reference->cpuSecondsPerMinute : std::nullopt), "≤ 1 s");
    crowdedRow(
        "settled: the longest wait for the window's answer to a ping every 20 ms over the next minute",
        [&](int events) {
            return duration(launchOf(events) ? launchOf(events)->settledPingWaitSeconds : std::nullopt);
        },
        [&](int events) {
            return within(launchOf(events) ? launchOf(events)->settledPingWaitSeconds : std::nullopt, 0.1);
        },
        duration(reference ? reference->settledPingWaitSeconds : std::nullopt), "≤ 100 ms");
    const std::optional<long long> referencePeak = reference ? reference->peakKb : std::nullopt;
    crowdedRow(
        "peak memory (VmHWM) after those two minutes",
        [&](int events) {
            const CrowdedDayLaunch *launch = launchOf(events);
            return megabytes(launch && launch->peakKb ? std::optional<long long>(*launch->peakKb) : std::nullopt);
        },
        [&](int events) {
            // The peak is compared with the reference launch's, so what the application needs
            // without a calendar is not held against the events. Both are converted to doubles
            // because ratio() works on those; a peak missing on either side gives "not measured".
            const CrowdedDayLaunch *launch = launchOf(events);
            const std::optional<double> peak = launch && launch->peakKb ? std::optional<double>(*launch->peakKb)
                                                                        : std::nullopt;
            return within(ratio(peak, referencePeak ? std::optional<double>(*referencePeak) : std::nullopt), 1.3);
        },
        megabytes(referencePeak), "≤ 1.3× the reference");
    // Beside the peak: what the process still holds then. A peak well above it was a passing
    // moment (the calendar's read), not what the day keeps.
    const auto residentOf = [](const CrowdedDayLaunch *launch) {
        return megabytes(launch && launch->residentKb ? std::optional<long long>(*launch->residentKb) : std::nullopt);
    };
    // Every cell prints a verdict in parentheses, so a row without a target still has to supply a
    // word. The constant "reported" does so without touching the count.
    crowdedRow(
        "resident memory (VmRSS) at that moment", [&](int events) { return residentOf(launchOf(events)); },
        [](int) { return std::string("reported"); }, residentOf(reference), "none");
    crowdedRow(
        "SIGTERM to the end of the process",
        [&](int events) { return duration(launchOf(events) ? launchOf(events)->quitSeconds : std::nullopt); },
        [&](int events) { return within(launchOf(events) ? launchOf(events)->quitSeconds : std::nullopt, 1.0); },
        duration(reference ? reference->quitSeconds : std::nullopt), "≤ 1 s");
    std::printf("\n");
    return missed;
}

// Prints up to two tables from one list and returns their misses. Entries without a destination
// are the import runs timed by ping; those with one are the runs that count accessibility events
// after the result. No entries at all means nothing is printed and nothing missed.
int printAppImportTable(const std::vector<AppImportStalls> &stalls, const std::string &historyLabel)
{
    if (stalls.empty())
        return 0;
    int missed = 0;
    std::printf("\n| the application, %s, driven as a user does (Xvfb, openbox), the longest wait for the window's "
                "answer to a ping every 20 ms, 読み込む to %d s after the box went | bridge | best / median of the "
                "runs | events heard, median (most in one second) | target | result |\n",
                historyLabel.c_str(), kAfterImportMs / 1000);
    std::printf("|---|---|---:|---:|---|---|\n");
    const std::pair<ImportedArchive, const char *> labels[] = {
        {ImportedArchive::intoEmpty, "the archive into an empty store"},
        {ImportedArchive::itsOwn, "the archive onto the store itself"},
        {ImportedArchive::everyRecordChanged, "onto the store an archive in which every record differs"},
    };
    // Works on a copy of any vector of numbers and returns the upper middle value for an even
    // count. The vector may not be empty, since the element is read without a check; the callers
    // test first.
    const auto medianOf = [](auto values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    for (const auto &[imported, label] : labels) {
        for (const AppImportStalls &row : stalls) {
            if (row.imported != imported || !row.destination.isEmpty())
                continue;
            std::string figures = "not measured";
            std::string result = "not measured";
            // Both the best and the median run have a limit, so one lucky run is not enough. Runs
            // of 80, 120 and 200 ms pass with 80 and 120; runs of 80, 160 and 200 ms miss through
            // the median, and count once.
            if (!row.seconds.empty()) {
                const double best = *std::min_element(row.seconds.begin(), row.seconds.end());
                const double median = medianOf(row.seconds);
                figures = duration(best) + " / " + duration(median);
                const bool pass = best <= 0.1 && median <= 0.15;
                missed += pass ? 0 : 1;
                result = pass ? "pass" : "**miss**";
            }
            std::string heard;
            // Only the list of events is tested, so busiestSecond has to hold at least one value
            // whenever events does.
            if (!row.events.empty())
                heard = std::to_string(medianOf(row.events)) + " (" + std::to_string(medianOf(row.busiestSecond)) + ")";
            std::printf("| %s (%zu runs) | %s | %s | %s | ≤ 100 ms best, ≤ 150 ms median | %s |\n", label,
                        row.seconds.size(), row.bridge ? "on" : "off", figures.c_str(), heard.c_str(), result.c_str());
        }
    }

    // What a screen reader hears after the result, by the destination shown beneath the sheet.
    const bool byDestination = std::any_of(stalls.begin(), stalls.end(),
                                           [](const AppImportStalls &row) { return !row.destination.isEmpty(); });
    // The second table, header included, is printed only if some entry names a destination.
    if (!byDestination)
        return missed;
    std::printf("\n| the application, %s, bridge on: events heard in the %d s after the result's text was set, by "
                "the destination beneath the settings sheet | archive | median of the runs | most frequent, last run | "
                "target | result |\n",
                historyLabel.c_str(), kAfterResultMs / 1000);
    std::printf("|---|---|---:|---|---|---|\n");
    for (const AppImportStalls &row : stalls) {
        if (row.destination.isEmpty())
            continue;
        std::string figure = "not measured";
        std::string result = "not measured";
        if (!row.afterResult.empty()) {
            const long median = medianOf(row.afterResult);
            figure = std::to_string(median);
            // This limit is strict, unlike those in seconds: a median of 149 events passes and 150
            // misses, as the "< 150" in the target column says.
            const bool pass = median < 150;
            missed += pass ? 0 : 1;
            result = pass ? "pass" : "**miss**";
        }
        std::printf("| %s (%zu runs) | %s | %s | %s | < 150 | %s |\n", qUtf8Printable(row.destination),
                    row.afterResult.size(),
                    row.imported == ImportedArchive::intoEmpty ? "into an empty store" : "onto the store itself",
                    figure.c_str(), qUtf8Printable(row.afterResultKinds.join(QStringLiteral("; "))), result.c_str());
    }
    return missed;
}

namespace {

// The sample nearest to `appSeconds` of the running day's own clock.
const RunningDaySample *sampleAt(const RunningCrowdedDay &run, double appSeconds)
{
    // Walks all samples and keeps the closest; of two equally close ones the earlier in the list
    // stays, because the comparison is strict. The result is null only when the run has no
    // samples, and points into the run, which must outlive it.
    const RunningDaySample *nearest = nullptr;
    for (const RunningDaySample &sample : run.samples) {
        if (!nearest || std::abs(sample.appSeconds - appSeconds) < std::abs(nearest->appSeconds - appSeconds))
            nearest = &sample;
    }
    return nearest;
}

// Processor seconds per minute of the application's clock between two of its moments.
std::optional<double> processorPerAppMinute(const RunningCrowdedDay &run, double fromAppSeconds, double toAppSeconds)
{
    const RunningDaySample *from = sampleAt(run, fromAppSeconds);
    const RunningDaySample *to = sampleAt(run, toAppSeconds);
    // Both moments can land on the same sample when samples are sparse. Requiring the second to be
    // later than the first rules out a division by zero, and either reading of processor time may
    // be missing.
    if (!from || !to || to->appSeconds <= from->appSeconds || !from->processorSeconds || !to->processorSeconds)
        return std::nullopt;
    // Divides by the time between the samples found, not between the moments asked for, so uneven
    // sampling does not skew the rate. From 4.0 s used at 300 to 6.5 s at 600 it is 2.5 s over 5
    // minutes, or 0.5 s a minute.
    return (*to->processorSeconds - *from->processorSeconds) / ((to->appSeconds - from->appSeconds) / 60);
}

} // namespace

// Judges the run in stages: first that the calendar was held throughout, then memory, then
// processor time. The later figures mean something only if the first stage holds, so the function
// returns early when it does not.
int printRunningDayTable(const RunningCrowdedDay &run)
{
    std::printf("\n| a day of %d calendar events lived through: launched at 10:00, its clock %d× as fast, for %d of "
                "its minutes, sampled every 25 of its seconds | figure | target | result |\n",
                kRunningDayEvents, kRunningDaySpeed, kRunningDayAppMinutes);
    std::printf("|---|---:|---|---|\n");
    // A run that could not take place prints its reason and counts as no miss, unlike a calendar
    // given up on the way, which does.
    if (!run.notRun.isEmpty() || run.samples.empty()) {
        std::printf("| not run: %s | | | |\n\n",
                    run.notRun.isEmpty() ? "no sample" : run.notRun.toLocal8Bit().constData());
        return 0;
    }
    int missed = 0;
    auto verdict = [&missed](std::optional<double> value, double limit) { return verdictAtMost(value, limit, missed); };

    std::optional<qint64> most;
    std::string counts;
    // Gathers the highest task count and a short course of the day in one pass. Adding 12.5
    // centres a window of 25 s on each multiple of 300, the spacing of the samples, so about one
    // falls in each: 300 gives 12.5 and is listed, while 275 gives 287.5 and 325 gives 37.5, and
    // both are left out.
    for (const RunningDaySample &sample : run.samples) {
        if (sample.liveCalendarTasks)
            most = std::max(most.value_or(0), *sample.liveCalendarTasks);
        // Every five minutes of its clock, to see the course: its tasks, and its memory.
        if (std::fmod(sample.appSeconds + 12.5, 300) < 25)
            counts += (counts.empty() ? "" : ", ")
                + (sample.liveCalendarTasks ? std::to_string(*sample.liveCalendarTasks) : std::string("?")) + " ("
                + megabytes(sample.residentKb ? std::optional<long long>(*sample.residentKb) : std::nullopt) + ")";
    }
    std::printf(
        "| calendar tasks not deleted in its store, the most at any sample | %s | ≤ %lld | %s |\n",
        most ? std::to_string(*most).c_str() : "n/a", static_cast<long long>(CalendarManager::kMaxEventsPerDay),
        verdict(most ? std::optional<double>(double(*most)) : std::nullopt, double(CalendarManager::kMaxEventsPerDay))
            .c_str());
    std::printf("| the same (and the resident memory) every 5 of its minutes | %s | none | reported |\n",
                counts.c_str());

    // Until late evening the day always has more events to come than the limit, so every sample
    // holds exactly the limit. Fewer means a later read gave the file up (libfaketime speeds up its
    // processor-time budget ten times) and the application idles without a calendar: its memory
    // and processor time then say nothing about a day lived through, and passing them would hide
    // that.
    std::optional<qint64> fewest;
    // Samples without a count are passed over and do not lower the minimum. The first count found
    // starts it, since starting from zero would leave it at zero.
    for (const RunningDaySample &sample : run.samples) {
        if (sample.liveCalendarTasks)
            fewest = std::min(fewest.value_or(*sample.liveCalendarTasks), *sample.liveCalendarTasks);
    }
    // A single sample below the limit, or no count at all, is enough to stop here.
    if (!fewest || *fewest < CalendarManager::kMaxEventsPerDay) {
        std::printf("| calendar tasks not deleted in its store, the fewest at any sample | %s | %lld | **calendar "
                    "given up: memory and processor time not measured** |\n\n",
                    fewest ? std::to_string(*fewest).c_str() : "n/a",
                    static_cast<long long>(CalendarManager::kMaxEventsPerDay));
        // The extra one makes the abandoned calendar a miss in its own right, on top of any
        // already counted for too many tasks.
        return missed + 1;
    }

    // Memory once the launch has settled (its first 30 s): the most it held after, against then.
    const double settledAppSeconds = 30.0 * kRunningDaySpeed;
    // The 30 s are real time, so they are multiplied by the speed to reach the application's
    // clock: ten times as fast, the launch has settled at 300 of its seconds.
    const RunningDaySample *settled = sampleAt(run, settledAppSeconds);
    std::optional<qint64> grownKb;
    std::optional<qint64> settledKb = settled ? settled->residentKb : std::nullopt;
    // Compares each sample from the settled one onwards with that one and keeps the largest rise.
    // Starting from 61440 kB, a drop to 60000 leaves the growth at 0 and a later 63488 makes it
    // 2048 kB, or 2.0 MB. A passing rise counts even if the memory is given back by the end.
    for (const RunningDaySample &sample : run.samples) {
        if (settledKb && sample.residentKb && sample.appSeconds >= settled->appSeconds)
            grownKb = std::max(grownKb.value_or(0), *sample.residentKb - *settledKb);
    }
    const std::optional<qint64> lastKb = run.samples.back().residentKb;
    std::printf("| resident memory (VmRSS): after 30 s / at the end | %s / %s | none | reported |\n",
                megabytes(settledKb).c_str(), megabytes(lastKb).c_str());
    // The growth is in kilobytes, so the 3 MB limit is written as 3 × 1024 to match.
    std::printf("| resident memory: the most it grew after the first 30 s | %s | ≤ 3 MB | %s |\n",
                megabytes(grownKb).c_str(),
                verdict(grownKb ? std::optional<double>(double(*grownKb)) : std::nullopt, 3 * 1024.0).c_str());

    // Processor time per minute of its clock over its first five settled minutes and its last five.
    const double endAppSeconds = double(kRunningDayAppMinutes) * 60;
    // The first span begins where the launch has settled, to keep its cost out of the baseline.
    // The row's text names minutes 5–10 and 20–25 in fixed words, which fits a tenfold speed and
    // 25 minutes; changing either constant means changing that text too.
    const std::optional<double> atStart = processorPerAppMinute(run, settledAppSeconds, settledAppSeconds + 300);
    const std::optional<double> atEnd = processorPerAppMinute(run, endAppSeconds - 300, endAppSeconds);
    // The start's own rate is the limit for the end, so any rise is a miss. If the start has no
    // figure the limit becomes -1, which no processor time can meet, and the row is a miss; if the
    // end has none it is "not measured".
    std::printf("| processor time (user + system) per minute of its clock: its minutes 5–10 / 20–25 | %s / %s | the "
                "end ≤ the start | %s |\n",
                duration(atStart).c_str(), duration(atEnd).c_str(), verdict(atEnd, atStart.value_or(-1)).c_str());
    std::printf("\n");
    return missed;
}

} // namespace bench
