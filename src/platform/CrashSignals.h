#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// The fatal-signal side of the crash reporter. While installed, a crash by SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE or SIGILL writes a small crash marker to a file prepared beforehand, using only
// async-signal-safe calls (open, write, close, clock_gettime, sigaction, raise, and libunwind's
// local unwinding with the loader's module list it walks itself), and then hands the signal back
// to the handler that was there before (or the default action) and raises it again, so the
// process still dies as it would have. The marker holds the crashed thread's stack (instruction
// addresses, from the faulting one outwards) and the loaded modules with their GNU build ids, so
// that the addresses can be symbolised against the build's debug files. The next start turns the
// marker into a crash report.
namespace CrashSignals {

// What the handler knows about a crash; all plain numbers, gathered inside the handler.
struct Details
{
    int signal = 0;
    int code = 0;                // the signal's si_code
    quintptr address = 0;        // the faulting address (si_addr) of a fault (code > 0), else 0
    qint64 senderPid = 0;        // who sent a signal that is no fault (code <= 0: kill, tgkill, abort)
    qint64 processId = 0;        // the crashed process, to tell a signal it sent itself
    quintptr programCounter = 0; // where the crash happened, 0 when unknown
    qint64 unixTime = 0;         // seconds since 1970 at the crash
};

// Installs the handlers for the five fatal signals. The marker goes to `markerPath`; its first
// lines (a format tag and `release`, the crashed build's version) are formatted now, not in the
// handler. Installing again replaces the path and release. Returns false when a handler could not
// be installed (none is then left installed).
bool install(const QString &markerPath, const QString &release);

// Gives each of the five signals back the handler it had before install(). Does nothing when not
// installed.
void uninstall();

bool isInstalled();

// The most frames and modules a marker holds.
inline constexpr int kMaxFrames = 128;
inline constexpr int kMaxModules = 512;

// What the handler does once it has gathered the details: writes the prepared first lines and the
// details to the marker path (created with mode 0600, replacing an older marker), and, given the
// signal's context (the handler's ucontext_t), the stack unwound from it and the loaded modules.
// Async-signal-safe; does nothing when not installed.
void writeMarker(const Details &details, void *signalContext = nullptr) noexcept;

// A loaded module (the executable, a shared library) as the marker keeps it.
struct Module
{
    quintptr address = 0; // where its first loaded segment starts in memory
    quintptr size = 0;    // up to the end of its last loaded segment
    QByteArray buildId;   // the GNU build id in lower-case hexadecimal; empty when it has none
    QString path;         // empty when unknown
};

// A marker read back at the next start.
struct Marker
{
    QString release; // empty when the crashed build had no version
    int signal = 0;
    int code = 0;
    std::optional<quintptr> address; // only for a fault the kernel raised (code > 0)
    std::optional<qint64> senderPid; // only for a signal that was sent (code <= 0)
    std::optional<qint64> processId;
    std::optional<quintptr> programCounter;
    QDateTime time;         // invalid when the marker carries none
    QList<quintptr> frames; // the crashed thread's stack, the faulting instruction first
    QList<Module> modules;
};

// Reads a marker's text; nothing when it is not a crash marker of this format.
std::optional<Marker> parseMarker(const QByteArray &text);

// The stack of a running thread, for hang reports, unwound the way the crash handler unwinds the
// crashed thread. markThreadForSampling() is called on the thread to watch (the main thread); from
// any other thread, sampleMarkedThread() interrupts it with a signal whose handler unwinds its
// stack, and waits up to `timeout` for the instruction addresses, the interrupted one first.
// Nothing comes back when no thread was marked or the thread did not run the handler in time (its
// signals blocked, the process stopped). The interrupted thread goes on as before.
bool markThreadForSampling();
QList<quintptr> sampleMarkedThread(std::chrono::milliseconds timeout);

// The modules loaded now, as a crash marker lists them.
QList<Module> loadedModules();

// "SIGSEGV" and so on for the five handled signals, else "signal <number>".
QString signalName(int signal);

} // namespace CrashSignals
