#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The fatal-signal side of the crash reporter. While installed, a crash by SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE or SIGILL writes a small crash marker to a file prepared beforehand, using only
// async-signal-safe calls (open, write, close, clock_gettime, sigaction, raise), and then hands
// the signal back to the handler that was there before (or the default action) and raises it again,
// so the process still dies as it would have. The next start turns the marker into a crash report.
namespace CrashSignals {

// What the handler knows about a crash; all plain numbers, gathered inside the handler.
struct Details
{
    int signal = 0;
    int code = 0;                // the signal's si_code
    quintptr address = 0;        // the faulting address (si_addr), 0 when none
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

// What the handler does once it has gathered the details: writes the prepared first lines and the
// details to the marker path (created with mode 0600, replacing an older marker). Async-signal-safe;
// does nothing when not installed.
void writeMarker(const Details &details) noexcept;

// A marker read back at the next start.
struct Marker
{
    QString release; // empty when the crashed build had no version
    int signal = 0;
    int code = 0;
    std::optional<quintptr> address;
    std::optional<quintptr> programCounter;
    QDateTime time; // invalid when the marker carries none
};

// Reads a marker's text; nothing when it is not a crash marker of this format.
std::optional<Marker> parseMarker(const QByteArray &text);

// "SIGSEGV" and so on for the five handled signals, else "signal <number>".
QString signalName(int signal);

} // namespace CrashSignals
