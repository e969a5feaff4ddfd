/*
 * Finds the user's calendars on disk and lists each with its files, without parsing a single
 * event. Two passes append to one result: a recursive walk of the calendars folder, then a
 * one-level look through Evolution's. Both take their entries from the same sorted listing, which
 * makes the order of the result repeatable, and both build identifiers from the raw bytes of the
 * names. A folder that is absent or cannot be opened adds nothing and raises no error.
 */
#include "CalendarFolders.h"

#include "integration/ICalendarFile.h"
#include "model/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Deep enough for account/collection trees, shallow enough that a link loop or a huge tree
// linked in by mistake ends soon.
constexpr int kMaxDepth = 8;

const QString kLocalAccount = QStringLiteral("このコンピュータ");

struct Entry
{
    // The name is the link's own, while mode and key describe what the link leads to.
    QByteArray name;
    mode_t mode;
    CalendarFileKey key;
};

CalendarFileKey keyOf(const struct stat &info)
{
    CalendarFileKey key;
    key.size = qint64(info.st_size);
    // Widened before the multiplication, so the product is computed in 64 bits: 12 s and 345 ns
    // give 12000000345.
    key.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    key.inode = quint64(info.st_ino);
    key.device = quint64(info.st_dev);
    return key;
}

// The entries of a folder, links followed, without hidden names, by name. A collection can hold
// thousands of files and is walked every minute, so an entry keeps only what is asked of it.
std::vector<Entry> listFolder(const QByteArray &path)
{
    std::vector<Entry> entries;
    DIR *dir = opendir(path.constData());
    if (!dir)
        return entries;
    // The descriptor belongs to `dir` and closedir() ends it, so it must not be closed separately.
    const int fd = dirfd(dir);
    struct stat info;
    while (const dirent *e = readdir(dir)) {
        // The dot test also drops "." and "..", which would otherwise lead the walk out of its
        // root. Flag 0 follows links; a dangling link fails here and is left out.
        if (e->d_name[0] != '.' && fstatat(fd, e->d_name, &info, 0) == 0)
            entries.push_back({QByteArray(e->d_name), info.st_mode, keyOf(info)});
    }
    closedir(dir);
    // readdir() promises no order; without the sort, calendars could change places between two
    // walks.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return entries;
}

bool isCalendarFile(const Entry &e)
{
    // A name must have something before the suffix, and case is ignored: "A.ICS" passes. A folder
    // named "x.ics" does not, and is walked like any other.
    return S_ISREG(e.mode) && e.name.size() > 4 && qstrnicmp(e.name.constData() + e.name.size() - 4, ".ics", 4) == 0;
}

QString identifierPart(const QByteArray &relativePath)
{
    // Encodes the bytes as stored, so names that are not valid UTF-8 still get distinct
    // identifiers. The slash stays: "work/a b" becomes "work/a%20b". The encoded text is plain
    // ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(relativePath.toPercentEncoding("/"));
}

QString nameOf(const QByteArray &name)
{
    return QFile::decodeName(name);
}

// The first kMaxTextBytes of a small text file, trimmed; empty when unreadable.
QString readShortText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return trimmedText(ICalendarFile::cappedText(file.read(ICalendarFile::kMaxTextBytes + 1)));
}

// One depth-first walk below a root, appending to the caller's vector, which must outlive it. The
// set of visited folders lasts for the whole walk, so a folder reached by several paths is entered
// once.
class Walk
{
public:
    Walk(const QString &root, std::vector<FoundCalendar> &out)
        : m_root(QFile::encodeName(root))
        , m_rootName(QDir(root).dirName())
        , m_out(out)
    {
    }

    void run()
    {
        struct stat info;
        if (stat(m_root.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return;
        // The root counts as visited before the descent, so a link back to it is not walked as a
        // subfolder.
        m_visited.insert({quint64(info.st_dev), quint64(info.st_ino)});
        folder(m_root, {}, m_rootName, 0);
    }

private:
    // `relative` is the path below the root and is empty for the root alone, which is how the two
    // kinds of calendar are told apart. Files are gathered before the descent, so a folder's
    // calendar precedes those nested in it.
    void folder(const QByteArray &path, const QByteArray &relative, const QString &parentName, int depth)
    {
        const std::vector<Entry> entries = listFolder(path);
        std::vector<CalendarFileEntry> files;
        bool hasDisplayName = false;
        for (const Entry &e : entries) {
            if (isCalendarFile(e)) {
                if (relative.isEmpty()) {
                    // A file directly in the calendars folder is a calendar of its own.
                    FoundCalendar found;
                    // isCalendarFile() guarantees more than four bytes, so the title is never
                    // empty: "home.ics" gives "calendars:home.ics" titled "home".
                    found.calendar = {QStringLiteral("calendars:") + identifierPart(e.name), nameOf(e.name.chopped(4)),
                                      m_rootName};
                    found.folder = path;
                    found.files.push_back({e.name, false, e.key});
                    m_out.push_back(std::move(found));
                } else {
                    files.push_back({e.name, true, e.key});
                }
            } else if (e.name == "displayname" && S_ISREG(e.mode)) {
                hasDisplayName = true;
            }
        }
        // A `displayname` makes even an empty folder a calendar. A folder with neither is only
        // passed through on the way to its subfolders.
        if (!relative.isEmpty() && (!files.empty() || hasDisplayName)) {
            FoundCalendar found;
            // Without a slash lastIndexOf() gives -1, so mid(0) keeps the whole name; "work/team"
            // gives "team".
            const QString folderName = nameOf(relative.mid(relative.lastIndexOf('/') + 1));
            QString title = hasDisplayName ? readShortText(QFile::decodeName(path + "/displayname")) : QString();
            found.calendar = {QStringLiteral("calendars:") + identifierPart(relative),
                              title.isEmpty() ? folderName : title, parentName};
            found.folder = path;
            found.files = std::move(files);
            m_out.push_back(std::move(found));
        }
        // The root is depth 0, so folders at depth 8 still yield their calendar but are not
        // descended further.
        if (depth >= kMaxDepth)
            return;
        const QString ownName = relative.isEmpty() ? m_rootName : nameOf(relative.mid(relative.lastIndexOf('/') + 1));
        for (const Entry &e : entries) {
            // Inode numbers are unique only within one file system, hence the pair with the
            // device. insert() reports false for a folder already entered, which also ends link
            // loops.
            if (!S_ISDIR(e.mode) || !m_visited.insert({e.key.device, e.key.inode}).second)
                continue;
            folder(path + '/' + e.name, relative.isEmpty() ? e.name : relative + '/' + e.name, ownName, depth + 1);
        }
    }

    QByteArray m_root;
    QString m_rootName;
    std::vector<FoundCalendar> &m_out;
    std::set<std::pair<quint64, quint64>> m_visited;
};

// The DisplayName of an Evolution source (a key file), from its [Data Source] group.
QString evolutionDisplayName(const QString &sourcesFolder, const QString &uid)
{
    const QString file = uid == u"system" ? QStringLiteral("system-calendar.source") : uid + QStringLiteral(".source");
    QFile source(QDir(sourcesFolder).filePath(file));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inGroup = false;
    for (const QByteArray &raw : source.read(ICalendarFile::kMaxTextBytes).split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Every group header switches this on or off, so a DisplayName in another group is
            // ignored.
            inGroup = line == "[Data Source]";
        } else if (inGroup && line.startsWith("DisplayName=")) {
            QString value = QString::fromUtf8(line.mid(12));
            value.replace(QStringLiteral("\\s"), QStringLiteral(" "));
            value.replace(QStringLiteral("\\n"), QStringLiteral(" "));
            value.replace(QStringLiteral("\\t"), QStringLiteral(" "));
            value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            return trimmedText(value);
        }
    }
    return {};
}

void findEvolutionCalendars(const CalendarLocations &locations, std::vector<FoundCalendar> &out)
{
    const QByteArray root = QFile::encodeName(locations.evolutionCalendarFolder);
    for (const Entry &e : listFolder(root)) {
        // "trash" lies beside the calendar folders and must not be listed as one.
        if (!S_ISDIR(e.mode) || e.name == "trash")
            continue;
        const QByteArray folder = root + '/' + e.name;
        struct stat info;
        // The listing covers only the folder level, so the file inside needs its own stat(); the
        // same result then supplies its key.
        if (stat((folder + "/calendar.ics").constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const QString uid = nameOf(e.name);
        const QString id = QStringLiteral("evolution:") + identifierPart(e.name);
        const QString title = evolutionDisplayName(locations.evolutionSourcesFolder, uid);
        FoundCalendar found;
        found.calendar = {id, title.isEmpty() ? uid : title, kLocalAccount};
        found.folder = folder;
        found.files.push_back({QByteArrayLiteral("calendar.ics"), false, keyOf(info)});
        out.push_back(std::move(found));
    }
}

} // namespace

CalendarLocations CalendarLocations::user()
{
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    const QDir config(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    return {data.filePath(QStringLiteral("calendars")), data.filePath(QStringLiteral("evolution/calendar")),
            config.filePath(QStringLiteral("evolution/sources"))};
}

// A calendar that is a single file shares its identifier with that file. A collection's item adds
// its name: "calendars:work" and "a.ics" give "calendars:work/a.ics".
QString fileIdentity(const CalendarStoreCalendar &calendar, const CalendarFileEntry &file)
{
    if (!file.isItem)
        return calendar.identifier;
    return calendar.identifier + QLatin1Char('/') + identifierPart(file.name);
}

std::vector<FoundCalendar> findCalendars(const CalendarLocations &locations)
{
    std::vector<FoundCalendar> out;
    Walk(locations.calendarsFolder, out).run();
    findEvolutionCalendars(locations, out);
    return out;
}
