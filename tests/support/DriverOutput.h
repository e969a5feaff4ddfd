#pragma once

// What the tests that kill a driver program read of its output while it runs.

#include "Waits.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

// Adds the driver's output to `output` until it holds `marker` or the driver ends (or, when it
// hangs, the hang guard runs out).
inline void readDriverUntil(QProcess &driver, QByteArray &output, const QByteArray &marker)
{
    QDeadlineTimer deadline(kHangGuardMs);
    while (!output.contains(marker) && driver.state() == QProcess::Running && !deadline.hasExpired()) {
        driver.waitForReadyRead(kHangGuardMs);
        output += driver.readAllStandardOutput();
    }
}

// Adds the driver's output to `output` for `ms` milliseconds, or until the driver ends: the
// moment of a kill is what the caller picks, so real time is what this spends.
inline void readDriverFor(QProcess &driver, QByteArray &output, int ms)
{
    QDeadlineTimer working(ms);
    while (!working.hasExpired() && driver.state() == QProcess::Running) {
        // A short wait: it ends at the moment picked for the kill.
        driver.waitForReadyRead(int(std::max<qint64>(1, working.remainingTime())));
        output += driver.readAllStandardOutput();
    }
}
