#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// Points the XDG data and config locations at a private temporary folder for the whole test
// process, so no test reads or writes the user's real files.
void prepareTestEnvironment();

// The instant of a wall-clock time in a named zone, e.g. at("America/New_York", 2026, 3, 8, 1, 30).
class QDateTime;
QDateTime zonedTime(const QByteArray &zone, int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
