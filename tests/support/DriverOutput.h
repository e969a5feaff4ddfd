#pragma once

// What the tests that kill a driver program read of its output while it runs.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

// Adds the driver's output to `output` until it holds `marker`, the driver ends or `timeoutMs` pass.
inline void readDriverUntil(QProcess &driver, QByteArray &output, const QByteArray &marker, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!output.contains(marker) && driver.state() == QProcess::Running && !deadline.hasExpired()) {
        driver.waitForReadyRead(100);
        output += driver.readAllStandardOutput();
    }
}

// Adds the driver's output to `output` for `ms` milliseconds, or until the driver ends.
inline void readDriverFor(QProcess &driver, QByteArray &output, int ms)
{
    QDeadlineTimer working(ms);
    while (!working.hasExpired() && driver.state() == QProcess::Running) {
        driver.waitForReadyRead(int(std::max<qint64>(1, working.remainingTime())));
        output += driver.readAllStandardOutput();
    }
}
