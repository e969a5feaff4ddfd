#pragma once

#include "Measures.h"

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The console reporter that also keeps, per benchmark, the time per iteration of every repetition.
// With repetitions only the median line is shown. The table takes the best repetition: whatever
// else the machine is doing only ever adds time, and the repetitions of all measures run shuffled,
// so the best of each is the fairest comparison of two stores on a shared machine.
class CollectingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override;

    // The best (lowest) over the repetitions of a benchmark ("<measure>/empty", "<measure>/history")
    // of its seconds per iteration, or with "#<counter>" of one of its counters.
    std::optional<double> bestSeconds(const std::string &name) const;
    bool anyError() const { return m_error; }

private:
    std::map<std::string, std::vector<double>> m_seconds;
    bool m_error = false;
};

struct PeakMemory
{
    std::optional<long long> emptyKb;
    std::optional<long long> historyKb;
};

// The peak memory of each task measured in a process of its own.
struct PeakMemories
{
    PeakMemory workingDay;
    PeakMemory archiveWrite;
    PeakMemory archiveRead;
    PeakMemory archiveParseReference;
    PeakMemory importNew;
    PeakMemory importMatched;
    // What a day of a 10 MB calendar file adds to a process: kept after the read, and at its peak.
    std::optional<long long> calendarKeptKb;
    std::optional<long long> calendarPeakKb;
    PeakMemory streamBackup;
    PeakMemory streamImportNew;
    PeakMemory streamImportMatched;
};

// The whole application's launch: the median seconds from starting it to its first viewable window
// titled "Lumenrake", on each store, and its memory (kilobytes) read just before it was asked to
// quit: over the first launch of the day, its backup written, and the median over the later
// launches of the same day.
struct LaunchTimes
{
    std::optional<double> emptySeconds;
    std::optional<double> historySeconds;
    PeakMemory firstOfDayPeak;     // VmHWM, the day's backup included
    PeakMemory firstOfDayResident; // VmRSS after the day's backup
    PeakMemory laterPeak;          // VmHWM, no backup due
    PeakMemory laterResident;      // VmRSS, no backup due
};

// Prints the ratio tables as Markdown (they read as well in a terminal and go into docs/performance.md
// as they are). Returns the number of targets missed among those measured.
int printRatioTable(const CollectingReporter &results, const PeakMemories &memory, const LaunchTimes &launch,
                    const std::string &historyLabel);

// Prints the window's table: the longest stall of an import in the window (offscreen, and with the
// accessibility bridge on), and the days crowded with calendar events (in the window, and the
// application launched on them). Returns the number of targets missed among those measured.
int printWindowTable(const CollectingReporter &results, const std::vector<CrowdedDayLaunch> &launches,
                     const std::vector<BridgeImportStalls> &bridgeStalls, const std::string &historyLabel);

// The crowded day lived through (runningCrowdedDay): the most calendar tasks its store held, the
// growth of its resident memory after the first 30 s and its processor time per minute of its
// clock at the start and the end. Returns the number of targets missed.
int printRunningDayTable(const RunningCrowdedDay &run);

// The imports in the application itself, bridge on and off (best and median of the runs' longest
// waits for the window's answer, against 100 ms and 150 ms; the events heard with the bridge on).
// Returns the number of targets missed.
int printAppImportTable(const std::vector<AppImportStalls> &stalls, const std::string &historyLabel);

} // namespace bench
