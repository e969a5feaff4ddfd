#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class FixedClock;

namespace bench {

// Every measure runs in this zone from this Monday morning, so runs repeat exactly.
inline constexpr const char *kZone = "Asia/Tokyo";
inline constexpr int kFirstWeekday = 2; // Monday
QDate benchToday();
QDateTime benchMorning(); // 09:00 on benchToday() in kZone

// The stores the measures run on, in the same run: an empty store, the years of history, the
// history's present without its past (the same routines, projects, tags, backlog and tasks waiting
// for today, and nothing else), which shows what the history alone costs where today's work
// differs from an empty store's, and one year of history from the same generator, the reference of
// the measures whose work is bounded by a window of days (the same window holds as much work after
// one year as after ten, and an empty store holds none).
struct StorePaths
{
    QString empty;
    QString today;
    QString history;
    QString oneYear;
};

struct MeasureOptions
{
    int repetitions = 5;
    double minSeconds = 0.2; // measured time each repetition gathers at least, where not fixed
};

// Registers every measure, each once for its reference store and once for the history store, as
// Google Benchmark benchmarks named "<measure>/empty" (or "<measure>/year" for the measures against
// one year of history) and "<measure>/history"; the measures whose work depends on today's content
// also as "<measure>/today". Copies of the stores are made in workDir; the stores themselves are
// never written.
void registerMeasures(const StorePaths &stores, const QString &workDir, FixedClock &clock,
                      const MeasureOptions &options);

// The measures in the order of the table: the benchmark name stem and what the table calls it.
struct MeasureName
{
    const char *stem;
    const char *label;
    bool withToday;      // also measured on the store without history
    bool againstOneYear; // compared with one year of history instead of the empty store
};
const MeasureName *measureNames(int *count);

// The calendar reads: the calendar manager reading one day from a calendar folder, cold (a new
// store that keeps nothing yet) and unchanged (the same store again, nothing changed on disk),
// registered as "<stem>/cold" and "<stem>/unchanged".
struct CalendarMeasureName
{
    const char *stem;
    const char *label;
};
const CalendarMeasureName *calendarMeasureNames(int *count);

// The project and tag managers' statistics over the history, each registered as "<stem>/history",
// against the first, a plain pass over every task of the store.
struct ClassificationMeasureName
{
    const char *stem;
    const char *label;
};
const ClassificationMeasureName *classificationMeasureNames(int *count);

// What a separate process measures the peak memory of.
enum class PeakTask {
    workingDay,            // open a copy of the store, build the root, start up, work a little on today
    archiveWrite,          // open a copy of the store and export every record to the archive text
    archiveRead,           // read the archive file of the store and decode it into records
    archiveParseReference, // read the same file and parse it into an nlohmann document tree
    importNew,             // import the store's archive file into an empty store
    importMatched,         // import the store's archive file onto a copy of the store itself
    calendarFile,          // read a day of a 10 MB calendar file as the application does, on its worker
    // As the application does them: the archive streamed from the store into a file (the writing
    // alone), or the archive file streamed into the store (an empty one, or a copy of the store
    // itself) and taken into the context opened over its recent part.
    streamBackup,
    streamImportNew,
    streamImportMatched,
};
const char *peakTaskName(PeakTask task);
std::optional<PeakTask> peakTaskNamed(const QString &name);

// Peak resident memory (VmHWM) of a fresh process doing `task` on the store, in kilobytes; absent
// when the process failed. The archive file the reading tasks read is written beforehand, here.
std::optional<qint64> peakMemoryKb(const QString &store, const QString &workDir, PeakTask task = PeakTask::workingDay);
// What reading a day of a 10 MB calendar file adds to the resident memory of a process, in
// kilobytes: what stays once the read is published (VmRSS after less VmRSS before) and the peak
// while reading (VmHWM less VmRSS before). Measured in a fresh process that has read a small
// calendar first, so that the libraries' own set-up does not count.
struct CalendarMemory
{
    std::optional<qint64> keptKb;
    std::optional<qint64> peakKb;
};
CalendarMemory calendarMemoryKb(const QString &store, const QString &workDir);
// The body of those processes: prints "peak_kb=<VmHWM>" (the calendar's "calendar_kept_kb=" and
// "calendar_peak_kb=") and returns its exit code.
int runPeakMemoryProcess(const QString &store, const QString &workDir, FixedClock &clock, PeakTask task);

// The whole application's memory at one moment of a launch, from /proc/<pid>/status, in kilobytes.
struct LaunchMemory
{
    qint64 peakKb = 0;     // VmHWM: the most it has held since it started
    qint64 residentKb = 0; // VmRSS: what it holds now
};

// What the launches of one store measured.
struct LaunchRuns
{
    // Seconds from starting the process to its first viewable window, one per counted launch.
    std::vector<double> seconds;
    // The first launch of the day (the day's backup due and written, fresh settings), read once its
    // backup is in the folder and kLaunchSettleMs have passed; absent when it could not be read.
    std::optional<LaunchMemory> firstOfDay;
    // The counted launches (the day's backup already there), each read kLaunchSettleMs after its
    // window appeared.
    std::vector<LaunchMemory> later;
};

// How long a launch is left to settle (the work posted after its first frame, a backup thread
// ending) before its memory is read and it is asked to quit.
inline constexpr int kLaunchSettleMs = 1000;

// The whole application launched on copies of each of `stores`, each store with data, settings and
// runtime folders of its own under `workDir`, on the X display `display`: one LaunchRuns per store,
// with `launches` counted launches each. A first launch on each store (not counted in the times)
// takes the day's backup, as the first start of a day does; every counted one starts from the same
// copy of its store with that backup already there. The memory of each is read just before it is
// asked to quit. The stores take turns launch by launch, so that whatever else the machine does
// meanwhile weighs on each alike and their ratio stays fair. Empty when the application could not
// be run on one of them.
std::vector<LaunchRuns> launchRuns(const QString &app, const QStringList &stores, const QString &workDir,
                                   const QString &display, int launches);

// The archive measures, each on the empty store and the history, paired iteration by iteration with
// the JSON library's own writing or parsing of the same data as their reference: the benchmark
// "<stem>/<store>" and its counter "#<referenceCounter>".
struct ArchiveMeasureName
{
    const char *stem;
    const char *label;
    const char *referenceCounter;
    const char *referenceLabel;
    const char *ratioLabel;
};
const ArchiveMeasureName *archiveMeasureNames(int *count);

// How long the window's import measure goes on after the import's end, and the window's crowded
// day after the day is listed.
inline constexpr int kAfterImportMs = 4000;
inline constexpr int kCalendarSettleMs = 2000;

// The days crowded with calendar events (one .ics file of that many 15-minute events on one day):
// measured in the window ("calendar_day_stall/<events>") and launched in the application.
inline constexpr int kCrowdedDayEvents[] = {2000, 20000};

// What a launch of the application on a store with a crowded calendar day measured: seconds to its
// first window, the processor time (user and system) it spent over a minute once settled, the
// longest wait for its window to answer a ping sent every 20 ms over the minute after that, and
// its peak memory (VmHWM) at the end. One per number of events, 0 first (no calendar, the
// reference).
struct CrowdedDayLaunch
{
    int events = 0;
    std::optional<double> windowSeconds;
    std::optional<double> cpuSecondsPerMinute;
    std::optional<double> settledPingWaitSeconds;
    std::optional<qint64> peakKb;
    std::optional<qint64> residentKb;  // VmRSS when the peak was read
    std::optional<double> quitSeconds; // from SIGTERM to the end of the process
};
// How long a launch is left to settle before its minute of processor time is counted.
inline constexpr int kCrowdedDaySettleMs = 10000;
std::vector<CrowdedDayLaunch> crowdedDayLaunches(const QString &app, const QString &store, const QString &workDir,
                                                 const QString &display);

// The crowded day of 20,000 events lived through rather than launched into: the application
// started at 10:00 of the day with its clock running kRunningDaySpeed times as fast (libfaketime,
// Debian's package faketime, preloaded into it alone) and left for kRunningDayAppMinutes of its
// own minutes, so that every minute's calendar pass runs over events ending and coming in (the
// clock runs at its own pace until the day is first mirrored, see the function). Sampled
// every 25 of its seconds: the calendar tasks its store holds that are not deleted (as a later
// launch would find them), its resident memory and the processor time it has spent.
inline constexpr int kRunningDayEvents = 20000;
inline constexpr int kRunningDaySpeed = 10;
inline constexpr int kRunningDayAppMinutes = 25;
struct RunningDaySample
{
    double realSeconds = 0; // since its clock began to run fast
    double appSeconds = 0;  // of its own clock since 10:00
    std::optional<qint64> liveCalendarTasks;
    std::optional<qint64> residentKb;       // VmRSS
    std::optional<double> processorSeconds; // user + system since it started
};
struct RunningCrowdedDay
{
    // Why it could not be run (no libfaketime, no window); empty when it ran.
    QString notRun;
    std::vector<RunningDaySample> samples;
};
// The store is made ready first (the day started at 10:00 under `clock`, the welcome done), so
// that the application opens on Today.
RunningCrowdedDay runningCrowdedDay(const QString &app, const QString &store, const QString &workDir,
                                    const QString &display, FixedClock &clock);

// What the window's import measure imports: the source's own archive onto the source itself, the
// same into an empty store, or onto the source an archive in which every record differs.
enum class ImportedArchive { itsOwn, intoEmpty, everyRecordChanged };
const char *importedArchiveName(ImportedArchive imported);
std::optional<ImportedArchive> importedArchiveNamed(const QString &name);

// The window's imports as a screen reader's user meets them: each in a process of its own with
// Qt's accessibility bridge on, its window on an X display of the harness's own (Xvfb) with a
// session bus and the accessibility bus (Debian's at-spi2-core), and a listener on that bus that
// registers for every object, window and focus event and reads the role and name of each event's
// object, as a screen reader does. The archives take turns run by run.
struct BridgeImportStalls
{
    ImportedArchive imported = ImportedArchive::itsOwn;
    std::vector<double> seconds; // the longest main-thread stall of each run
    // The most processor time the main thread spent between two turns of its event loop in each
    // run: what the longest stall would be on an otherwise idle machine, near enough.
    std::vector<double> busiestTurnSeconds;
    std::vector<long> events; // the events the listener heard in each run
};
std::vector<BridgeImportStalls> bridgeImportStalls(const StorePaths &stores, const QString &workDir, int runs);
// The application itself (the executable the harness launches), launched on a store of its own on
// an X display of the harness's own with a window manager (openbox), with Qt's accessibility bridge
// on (a session and accessibility bus, the listener above) or off (a session bus alone), and driven
// as a user drives it: 設定, JSONを読み込む, the archive's name typed into the file dialog and Return
// on the question. From that Return until kAfterImportMs after the import's box went, the harness
// asks the main window every 20 ms whether it is there, as a window manager does (_NET_WM_PING), and
// notes the longest it waited for an answer. The stores are made ready for the real today first.
//
// Given destinations of the sidebar (their raw values, "projects" …), the runs are made with the
// bridge on alone, once per destination, each choosing its destination before 設定, and count what
// a screen reader hears in the kAfterResultMs after the import's result is set on the settings
// sheet's message line (its text inserted): what would have it drop the result, spoken once the
// window has settled, as part of a flood.
struct AppImportStalls
{
    ImportedArchive imported = ImportedArchive::itsOwn;
    bool bridge = true;
    QString destination;             // the sidebar's destination chosen first, or none
    std::vector<double> seconds;     // the longest wait for the window's answer in each run
    std::vector<long> events;        // the events the listener heard in each run (bridge on)
    std::vector<long> busiestSecond; // the most of them within one second in each run (bridge on)
    // With a destination: the events heard in the kAfterResultMs after the result in each run,
    // and the most frequent kinds of them in the last run ("event role: count").
    std::vector<long> afterResult;
    QStringList afterResultKinds;
};
inline constexpr int kAfterResultMs = 2000;
std::vector<AppImportStalls> appImportStalls(const QString &app, const StorePaths &stores, const QString &workDir,
                                             FixedClock &clock, int runs, const QStringList &destinations = {});
// The body of those processes: one import of `imported` (from `source`, or into `empty`) in the
// window, then "stall_us=<longest stall>" and "busiest_turn_us=<its busiest turn's processor
// time>" on the standard output; returns the exit code.
int runWindowImportProcess(const QString &source, const QString &empty, const QString &workDir,
                           ImportedArchive imported);

// The screens drawn offscreen: the backlog at kScreenBacklogItems items over the history against
// kReferenceBacklogItems items on the history's present without its past, and the project manager
// on the same two stores, registered as "<stem>/reference" and "<stem>/history".
inline constexpr int kScreenBacklogItems = 2000;
inline constexpr int kReferenceBacklogItems = 30;
struct ScreenMeasureName
{
    const char *stem;
    const char *label;
    double limitMs;    // the longest the history may take
    double limitRatio; // the most the history may take over the reference; 0 for no limit
};
const ScreenMeasureName *screenMeasureNames(int *count);

} // namespace bench
