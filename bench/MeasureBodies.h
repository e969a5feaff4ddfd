#pragma once

// The measures' bodies, one function per row, grouped in files by what they measure: start-up
// (StartupMeasures.cpp), the day's operations and the calendar (DayMeasures.cpp), the screens that
// read further back (HistoryScreenMeasures.cpp), the screens drawn offscreen (ScreenMeasures.cpp)
// and the archive (ArchiveMeasures.cpp); the separate
// processes (peak memory, the launch) are in ProcessMeasures.cpp, and the window's imports with the
// accessibility bridge on in BridgeMeasures.cpp. Measures.cpp names and registers them. Each works on a copy of `source` in `workDir`.

#include "Measures.h"

#include "integration/LocalCalendarStore.h"

#include <QString>

#include <benchmark/benchmark.h>

enum class ClassificationKind;
enum class ClassificationPeriod;
class FixedClock;

namespace bench {

// Start-up.
void load(benchmark::State &state, const QString &source, const QString &workDir);
void startup(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void startupBackup(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);

// The day's operations.
void tick(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void startStop(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void newDay(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void todayListsChanged(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void todayListsRead(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void planningCancel(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void unknownIdLookups(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);

// The calendar.
const LocalCalendarStore::Locations &calendarFolder(const char *stem, const QString &workDir);
void calendarRead(benchmark::State &state, const LocalCalendarStore::Locations &locations, bool cold);
void calendarMinute(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);

// The screens that read further back than today.
void planningHints(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void weeklyComparison(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void reviewHistoryList(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void classificationPlainPass(benchmark::State &state, const QString &source, const QString &workDir);
void classificationStats(benchmark::State &state, const QString &source, const QString &workDir,
                         ClassificationKind kind, ClassificationPeriod period, bool firstPass);

// The screens drawn offscreen (ScreenMeasures.cpp).
void backlogSwitch(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock,
                   int items);
void backlogSearch(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock, int items,
                   bool widen);
void managerFirstOpen(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
void managerPeriodChange(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock);
// The first すべて of a session in the project (tag) manager, which needs the history, chosen
// `pauseMs` after the screen opened.
void managerFirstAll(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock,
                     ClassificationKind kind, int pauseMs);

// The JSON archive.
void archiveWrite(benchmark::State &state, const QString &source, const QString &workDir);
void archiveRead(benchmark::State &state, const QString &source, const QString &workDir);
void archiveImport(benchmark::State &state, const QString &source, const QString &workDir, bool ontoItself);
// `inWindow`: with the main window up, and on for kAfterImportMs after the import's end.
void archiveImportStall(benchmark::State &state, const QString &source, const QString &workDir, bool inWindow,
                        ImportedArchive imported = ImportedArchive::itsOwn, const QString &empty = QString());

// The main window over a working morning whose calendar holds `events` 15-minute events on the
// bench day: the longest main-thread stall from the window's first show until the day is read,
// mirrored and listed, and kCalendarSettleMs after.
void calendarDayStall(benchmark::State &state, const QString &source, const QString &workDir, FixedClock &clock,
                      int events);

} // namespace bench
