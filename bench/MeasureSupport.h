#pragma once

// What the measures share: the stores' copies, the contexts and roots they open, the working morning
// they start from, and the harness's small tools. Internal to the harness.

#include "Measures.h"

#include "app/shell/AppRoot.h"
#include "model/ModelContext.h"
#include "transfer/ArchiveRecords.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <memory>

class CalendarManager;

namespace bench {

using SteadyClock = std::chrono::steady_clock;

// How many tasks today holds in every measure that works on today, on both stores alike, so that
// only the history differs between the two.
inline constexpr int kTodayTaskCount = 16;
// The history store runs its slowest measures a fixed number of times per repetition; each of
// their iterations needs a fresh load of the whole store outside the measured time.
inline constexpr int kHeavyIterations = 10;
// Days the new-day measure moves through before it starts again from a fresh copy of the store.
inline constexpr int kDaysPerSession = 20;
// Iterations of a measure that starts each one with cold caches, on the smaller stores.
inline constexpr int kColdIterations = 40;
// Writings or readings of the whole archive per repetition on the history store.
inline constexpr int kArchiveIterations = 5;

// Ends the run with a message: the harness cannot measure what it could not set up.
[[noreturn]] void fail(const QString &message);

double seconds(SteadyClock::duration d);

// A store file with its WAL and journal files.
void removeStore(const QString &path);
void copyStore(const QString &from, const QString &to);

// Opens a store as the application does, over its recent part: what a measure reads beyond it
// loads the history then, as it would for the user. Only the load measure asks for everything.
std::unique_ptr<ModelContext> openContext(const QString &path, StoreLoading loading = StoreLoading::recent);

// Delivers what the last operation posted (the coalesced change signals), as one turn of the
// application's event loop does between two user actions or ticks.
void turnEventLoop();
// Turns the event loop for `span`, as the window's loop does while the user looks.
void turnEventLoopFor(std::chrono::milliseconds span);

// One place for the copies of a store and the settings file of its root.
class Workspace
{
public:
    Workspace(QString workDir, const QString &name)
        : m_store(QDir(workDir).filePath(name + QStringLiteral(".sqlite")))
        , m_settings(QDir(workDir).filePath(name + QStringLiteral(".conf")))
    {
    }
    ~Workspace()
    {
        removeStore(m_store);
        QFile::remove(m_settings);
    }

    const QString &store() const { return m_store; }
    const QString &settings() const { return m_settings; }

    // Settings as on a first launch: no file yet.
    std::unique_ptr<AppSettings> freshSettings() const
    {
        QFile::remove(m_settings);
        return std::make_unique<AppSettings>(m_settings);
    }

private:
    QString m_store;
    QString m_settings;
};

// A root whose calendar manager reads the user's folders, or the given manager.
std::unique_ptr<AppRoot> makeRoot(std::unique_ptr<ModelContext> context, std::unique_ptr<AppSettings> settings,
                                  std::unique_ptr<CalendarManager> calendar = nullptr);

// A working morning: the day started, kTodayTaskCount tasks on today's list (what start-up carried
// over and generated, topped up with planned tasks), the first five done and the sixth running for
// three minutes. Every step goes through the root's own operations and saves as they save.
void prepareWorkingDay(AppRoot &root, FixedClock &clock);

// A root over a fresh copy of a store, on a prepared working morning.
struct Session
{
    Session(const QString &source, const QString &workDir, FixedClock &clock);

    Workspace workspace;
    std::unique_ptr<AppRoot> root;
};

// Start-up runs once, right after the load. Loading a long history leaves the processor's caches
// cold and loading an empty store leaves them warm, which would make the comparison one of caches
// rather than of work; so every iteration starts cold, on both stores.
void evictCaches();

// The records of a context as the archive takes them, and their archive text.
ArchiveModels modelsOf(const ModelContext &context);
QByteArray exportText(const ArchiveModels &models);
// Where the archive file of a store is written once per run for the measures that read it.
QString archiveFilePath(const QString &store, const QString &workDir);

// Writes the archive of `source` that the window's import measures import (see ImportedArchive) to
// `archivePath`.
void writeImportedArchive(const QString &source, const QString &workDir, ImportedArchive imported,
                          const QString &archivePath);

// This process's peak resident memory (VmHWM) in kilobytes, or -1.
qint64 peakResidentKb();
// This process's resident memory now (VmRSS) in kilobytes, or -1.
qint64 residentKb();

} // namespace bench
