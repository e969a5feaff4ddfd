#pragma once

#include "integration/CalendarAccessConsent.h"
#include "integration/CalendarFolders.h"
#include "integration/CalendarStore.h"
#include "integration/ICalendarFile.h"

#include <QByteArray>
#include <QHash>

#include <functional>
#include <memory>
#include <vector>

// The calendar store of this application: the user's iCalendar folders (CalendarFolders.h), read
// only, with the user's answer from the consent page as its authorization.
//
// Reading a calendar folder again every minute must not cost a full parse of every file, so a
// parsed file is kept under a key no edit slips past: its path, size, modification time in
// nanoseconds and inode, and, while the modification time lies within the file system's time
// resolution of the moment it was read, the hash of its content. The occurrences of the last span
// read are kept with it, and so are their times and identifier keys once a day's choice read them. Whatever is kept gives the same events as reading everything again;
// reset() drops it all. A large file is not kept parsed: only the events and occurrences of the
// span read are, packed, and another span parses it again. A file whose reading costs more than its budget is kept as skipped, with
// nothing of its events, until it changes. A whole read has a budget too: once it is spent, the
// files left are skipped for that read and named like the others, and the next read, which finds
// the files already read kept, goes on with them.
class LocalCalendarStore : public CalendarStore
{
    Q_OBJECT
public:
    struct Locations
    {
        CalendarLocations calendars;
        QString consentFile;
    };
    // The user's folders and ~/.config/Lumenrake/CalendarAccess.conf.
    static Locations userLocations();

    explicit LocalCalendarStore(Locations locations, QObject *parent = nullptr);
    ~LocalCalendarStore() override;

    CalendarAccessConsent &consent() { return m_consent; }

    CalendarAuthorizationStatus authorizationStatus() override;
    void requestFullAccess(AccessCompletion completion) override;
    bool openPrivacySettings() override;
    QList<CalendarStoreCalendar> calendars() override;
    QList<CalendarStoreEvent> events(const QDateTime &start, const QDateTime &end,
                                     const std::optional<QStringList> &calendarIdentifiers) override;
    KeptEvents keptEvents(const QDateTime &start, const QDateTime &end,
                          const std::optional<QStringList> &calendarIdentifiers, qsizetype limit,
                          const QDateTime &now) override;
    void reset() override;
    QStringList skippedFiles() const override;

    // What one file may cost: the processor time to parse it or to expand one span of it, and the memory
    // its parsed events keep. A file over either is skipped and named by skippedFiles(); it is not
    // read again until it changes.
    struct FileBudget
    {
        qint64 nanoseconds = qint64(2) * 1'000'000'000;
        qsizetype bytes = qsizetype(64) << 20;
        // A parsed file that keeps more is not kept beyond the span read: only the events of its
        // occurrences are, and another span parses the file again.
        qsizetype keptParsedBytes = qsizetype(1) << 20;
    };
    void setFileBudget(FileBudget budget) { m_budget = budget; }

    // What one read of events may cost in all: the processor time spent parsing and expanding
    // files (a file found kept costs nothing), and the memory the files read keep. Once either is
    // spent, the remaining files of the read are skipped and named by skippedFiles(), but not
    // kept as skipped: the next read tries them again.
    struct ReadBudget
    {
        qint64 nanoseconds = qint64(8) * 1'000'000'000;
        qsizetype bytes = qsizetype(128) << 20;
    };
    void setReadBudget(ReadBudget budget) { m_readBudget = budget; }

    // How many times a file's content was parsed since the store was made (tests, benchmarks).
    qint64 parseCount() const { return m_parseCount; }
    // How many occurrences had their times and the key of their identifier worked out for a day's
    // choice (keptEvents()) since the store was made: once per file and span, not per read (tests).
    qint64 preparedOccurrenceCount() const { return m_preparedOccurrences; }
    // About how many bytes of memory the parsed files and their kept events take.
    qsizetype retainedBytes() const;

    // Coarser than any file system in use (FAT keeps two seconds).
    static constexpr qint64 kTimeResolutionNs = 2'000'000'000;

private:
    struct CachedFile;
    struct Span;
    CachedFile &current(const FoundCalendar &calendar, const CalendarFileEntry &file);
    // False when the read was asked to stop meanwhile: nothing of the file is kept then.
    bool parse(CachedFile &cached, const QByteArray &bytes, const FoundCalendar &calendar,
               const CalendarFileEntry &file);
    // Makes the cached file's occurrences those of the span, unless they are already.
    void readSpan(const FoundCalendar &calendar, const CalendarFileEntry &file, CachedFile &cached, const Span &span);
    // Reads the span's occurrences of the calendars' files, file after file, and hands each file
    // over with its occurrences of the span read (each by start); it stops at the next file once a
    // stop is requested.
    using FileVisit = std::function<void(const FoundCalendar &, CachedFile &)>;
    void walkFiles(const QDateTime &start, const QDateTime &end, const std::optional<QStringList> &calendarIdentifiers,
                   const FileVisit &visit);
    // The times and identifier keys of the file's span occurrences, worked out when the span was
    // read anew since.
    void prepareChoice(const FoundCalendar &calendar, CachedFile &cached);

    Locations m_locations;
    CalendarAccessConsent m_consent;
    std::optional<std::vector<FoundCalendar>> m_found;
    // By folder, then by file name: a walk finds a collection's files by name, without paths.
    QHash<QByteArray, QHash<QByteArray, std::shared_ptr<CachedFile>>> m_files;
    qint64 m_parseCount = 0;
    qint64 m_preparedOccurrences = 0;
    FileBudget m_budget;
    ReadBudget m_readBudget;
    qint64 m_readSpentNs = 0; // parsing and expanding, in the read of events under way
    QStringList m_skipped;    // by the last read of events
    quint64 m_walk = 0;       // counts the walks, to let go of files no walk found
};
