/*
 * Redirects the process's XDG folders for tests and turns zoned wall-clock times into UTC.
 */
#include "TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QTimeZone>

#include <cstdlib>

void prepareTestEnvironment()
{
    // Static, so the folder outlives this call; a plain local would delete it on return while the
    // variables still named it.
    static QTemporaryDir root;
    const QByteArray base = root.path().toUtf8();
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QByteArray dir = base + '/' + QByteArray(name).toLower();
        QDir().mkpath(QString::fromUtf8(dir));
        qputenv(name, dir);
    }
}

QDateTime zonedTime(const QByteArray &zone, int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone(zone)).toUTC();
}
