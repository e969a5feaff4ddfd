#pragma once

#include "integration/CalendarStore.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Where the user's calendars are read (docs/data.md names these folders for users):
//  - the calendars folder, $XDG_DATA_HOME/calendars (~/.local/share/calendars), as vdirsyncer and
//    khal keep it: every folder in it, at any depth, that holds .ics files or a `displayname`
//    file is one calendar (a vdir collection, one event per file), titled by its `displayname`
//    or else by the folder's name; every .ics file directly in the calendars folder is a calendar
//    of its own, titled by the file's name without ".ics". A calendar's account is the name of
//    the folder that holds it. Links are followed; names beginning with "." are skipped.
//  - GNOME's local calendars (Evolution's), $XDG_DATA_HOME/evolution/calendar/<uid>/calendar.ics,
//    titled by the DisplayName of $XDG_CONFIG_HOME/evolution/sources/<uid>.source (the folder
//    "system" by system-calendar.source), else by <uid>, with the account "このコンピュータ".
struct CalendarLocations
{
    QString calendarsFolder;
    QString evolutionCalendarFolder;
    QString evolutionSourcesFolder;

    static CalendarLocations user();
};

// What identifies one version of a file: an edit that keeps all of these (a rewrite of the same
// size within the file system's time resolution) needs the content to tell.
struct CalendarFileKey
{
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const CalendarFileKey &) const = default;
};

struct CalendarFileEntry
{
    QByteArray name;     // in the file system's encoding
    bool isItem = false; // one of a collection's files, not a calendar of its own
    CalendarFileKey key;
};

struct FoundCalendar
{
    // The identifier is stable across launches and distinct across the two places: "calendars:"
    // or "evolution:" and the path below the place, percent-encoded.
    CalendarStoreCalendar calendar;
    QByteArray folder; // where the files are
    std::vector<CalendarFileEntry> files;

    QByteArray path(const CalendarFileEntry &file) const { return folder + '/' + file.name; }
};

// Names a file stably for the identifiers of its events: the calendar's identifier, and for a
// collection's item "/" and the file's name, percent-encoded.
QString fileIdentity(const CalendarStoreCalendar &calendar, const CalendarFileEntry &file);

// Walks the places anew: calendars in a stable order (folder by folder, names in byte order), each
// with its files by name.
std::vector<FoundCalendar> findCalendars(const CalendarLocations &locations);
