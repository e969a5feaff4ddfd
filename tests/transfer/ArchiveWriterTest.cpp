// The writer's value forms, through an archive of one task: each value is written exactly, reads back
// as itself where the form can hold it, and a value it cannot hold fails the write with its key path.

#include "transfer/ArchiveWriter.h"
#include "transfer/ArchiveReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Counts from the 1970 epoch in UTC and may be negative, so the dates expected below do not shift
// with the zone of the machine running the test.
QDateTime msecs(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The dates are filled in because an invalid QDateTime fails the write, which would hide the value
// a case is about. The edit runs after these defaults, so a case can replace any of them.
Archive oneTask(const std::function<void(TaskRecord &)> &edit)
{
    Archive archive;
    archive.version = 1;
    archive.exportedAt = msecs(0);
    TaskRecord task;
    task.id = QUuid(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    task.plannedDate = msecs(0);
    task.createdAt = msecs(0);
    task.updatedAt = msecs(0);
    edit(task);
    archive.tasks.push_back(task);
    return archive;
}

// The text the writer gives for the member `key` of the one task ("key": value).
std::string member(const QByteArray &text, const std::string &key)
{
    const std::string all = text.toStdString();
    // The quotes around the key keep it from matching the tail of a longer name, and the first
    // match in the document wins.
    const size_t at = all.find("\"" + key + "\": ");
    if (at == std::string::npos)
        return "(absent)";
    // Relies on one member per line and on newlines inside strings being escaped. With no newline
    // after the match, end is npos and substr takes the rest of the text.
    const size_t end = all.find('\n', at);
    std::string line = all.substr(at, end - at);
    // The last member of an object has no comma, so dropping it makes the expected text
    // independent of the key's place.
    if (!line.empty() && line.back() == ',')
        line.pop_back();
    return line;
}

TEST(ArchiveWriter, WritesEveryValueInItsExactForm)
{
    struct Case
    {
        const char *name;
        std::function<void(TaskRecord &)> edit;
        std::string key;
        std::string expected;
    };
    // Dates are rounded down to the second, also before 1970: -500 ms becomes second -1, or
    // 23:59:59 on 31 December, where cutting toward zero would give midnight of 1 January. In the
    // same way -86400001 ms becomes second -86401. The control-character string passes its length
    // of 9 because it begins with a NUL, at which fromUtf16 would otherwise stop.
    const Case cases[] = {
        {"whole sort order", [](TaskRecord &t) { t.sortOrder = 3; }, "sortOrder", R"("sortOrder": 3)"},
        {"fractional sort order", [](TaskRecord &t) { t.sortOrder = 2.5; }, "sortOrder", R"("sortOrder": 2.5)"},
        {"shortest round trip", [](TaskRecord &t) { t.sortOrder = 0.1 + 0.2; }, "sortOrder",
         R"("sortOrder": 0.30000000000000004)"},
        {"huge sort order", [](TaskRecord &t) { t.sortOrder = 1e300; }, "sortOrder", R"("sortOrder": 1e+300)"},
        {"negative zero sort order", [](TaskRecord &t) { t.sortOrder = -0.0; }, "sortOrder", R"("sortOrder": -0.0)"},
        {"tiny negative sort order", [](TaskRecord &t) { t.sortOrder = -1e-7; }, "sortOrder", R"("sortOrder": -1e-07)"},
        {"most negative integer", [](TaskRecord &t) { t.actualMinutes = std::numeric_limits<qint64>::min(); },
         "actualMinutes", R"("actualMinutes": -9223372036854775808)"},
        {"negative seconds kept", [](TaskRecord &t) { t.actualSeconds = -5; }, "actualSeconds",
         R"("actualSeconds": -5)"},
        {"absent seconds left out", [](TaskRecord &t) { t.actualSeconds.reset(); }, "actualSeconds", "(absent)"},
        {"empty note written", [](TaskRecord &t) { t.note = QString(); }, "note", R"("note": "")"},
        {"boolean", [](TaskRecord &t) { t.hasStarted = true; }, "hasStarted", R"("hasStarted": true)"},
        {"UUID in upper case",
         [](TaskRecord &t) { t.routineId = QUuid(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}")); },
         "routineId", R"("routineId": "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D")"},
        {"date floored to its second", [](TaskRecord &t) { t.completedAt = msecs(1741075509999); }, "completedAt",
         R"("completedAt": "2025-03-04T08:05:09Z")"},
        {"date half a second before 1970", [](TaskRecord &t) { t.deletedAt = msecs(-500); }, "deletedAt",
         R"("deletedAt": "1969-12-31T23:59:59Z")"},
        {"date a millisecond before a day", [](TaskRecord &t) { t.startedAt = msecs(-86400001); }, "startedAt",
         R"("startedAt": "1969-12-30T23:59:59Z")"},
        {"first second of year 1", [](TaskRecord &t) { t.plannedDate = msecs(-62135596800000); }, "plannedDate",
         R"("plannedDate": "0001-01-01T00:00:00Z")"},
        {"last instant of year 9999", [](TaskRecord &t) { t.updatedAt = msecs(253402300799999); }, "updatedAt",
         R"("updatedAt": "9999-12-31T23:59:59Z")"},
        {"leap day", [](TaskRecord &t) { t.createdAt = msecs(951782400000); }, "createdAt",
         R"("createdAt": "2000-02-29T00:00:00Z")"},
        {"quote, backslash and slash", [](TaskRecord &t) { t.title = QStringLiteral("a\"b\\c/d"); }, "title",
         R"("title": "a\"b\\c/d")"},
        {"control characters",
         [](TaskRecord &t) { t.title = QString::fromUtf16(u"\u0000\u0001\b\t\n\f\r\u001f\u007f", 9); }, "title",
         "\"title\": \"\\u0000\\u0001\\b\\t\\n\\f\\r\\u001f\x7f\""},
        {"characters outside ASCII as themselves",
         [](TaskRecord &t) { t.calendarNotes = QStringLiteral("é 日本 \u2028 🌅"); }, "calendarNotes",
         "\"calendarNotes\": \"\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xE2\x80\xA8 \xF0\x9F\x8C\x85\""},
        {"unpaired surrogate as the replacement character",
         [](TaskRecord &t) { t.calendarName = QString::fromUtf16(u"a\xD800z", 3); }, "calendarName",
         "\"calendarName\": \"a\xEF\xBF\xBDz\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Archive archive = oneTask(c.edit);
        ArchiveError error;
        const std::optional<QByteArray> text = ArchiveWriter::write(archive, &error);
        // Ends the whole test, not just this case, because the lines below dereference the
        // optional.
        ASSERT_TRUE(text) << error.description().toStdString();
        EXPECT_EQ(member(*text, c.key), c.expected);
        // What the form holds reads back unchanged (dates to their second, checked above).
        const std::optional<Archive> reread = ArchiveReader::read(*text, &error);
        ASSERT_TRUE(reread) << error.description().toStdString();
        // Compares texts rather than records, since a value may lose detail in the first write:
        // 1741075509999 comes back as 1741075509000, yet both are written as 08:05:09Z.
        EXPECT_EQ(ArchiveWriter::write(*reread), text);
        // The cases for these keys use values the text holds in full, so the complete record must
        // come back equal. A floored date or a replaced surrogate would not.
        if (c.key == "sortOrder" || c.key == "title" || c.key == "actualMinutes") {
            EXPECT_EQ(reread->tasks[0], archive.tasks[0]);
        }
    }
}

// Pins the text byte for byte: two spaces per level, keys in alphabetical order, an empty list
// kept on one line as [], and a newline after the closing brace.
TEST(ArchiveWriter, LaysOutTheDocumentWithSortedKeysAndFixedIndentation)
{
    Archive archive;
    archive.version = 1;
    archive.exportedAt = msecs(1741075509000);
    TagRecord tag;
    tag.id = QUuid(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    tag.name = QStringLiteral("急ぎ");
    tag.createdAt = msecs(0);
    tag.updatedAt = msecs(0);
    // Two elements show both the comma between objects and its absence after the last one. Their
    // equal ids do not stop the write.
    archive.tags = {tag, tag};
    // A failed write becomes empty text here, so it shows up as a mismatch instead of an access to
    // an empty optional.
    EXPECT_EQ(ArchiveWriter::write(archive).value_or(QByteArray()).toStdString(),
              "{\n"
              "  \"backlog\": [],\n"
              "  \"entries\": [],\n"
              "  \"exportedAt\": \"2025-03-04T08:05:09Z\",\n"
              "  \"plans\": [],\n"
              "  \"projects\": [],\n"
              "  \"reviews\": [],\n"
              "  \"routines\": [],\n"
              "  \"tags\": [\n"
              "    {\n"
              "      \"createdAt\": \"1970-01-01T00:00:00Z\",\n"
              "      \"id\": \"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\n"
              "      \"name\": \"急ぎ\",\n"
              "      \"updatedAt\": \"1970-01-01T00:00:00Z\"\n"
              "    },\n"
              "    {\n"
              "      \"createdAt\": \"1970-01-01T00:00:00Z\",\n"
              "      \"id\": \"6F9619FF-8B86-D011-B42D-00C04FC964FF\",\n"
              "      \"name\": \"急ぎ\",\n"
              "      \"updatedAt\": \"1970-01-01T00:00:00Z\"\n"
              "    }\n"
              "  ],\n"
              "  \"tasks\": [],\n"
              "  \"version\": 1\n"
              "}\n");
}

TEST(ArchiveWriter, FailsOnValuesTheArchiveCannotHold)
{
    struct Case
    {
        const char *name;
        std::function<void(Archive &)> edit;
        ArchiveError::Kind kind;
        QString path;
    };
    // The two years sit one millisecond outside the range: 253402300799999 is still written in the
    // first test and 253402300800000 fails here, likewise -62135596800000 and -62135596800001.
    const Case cases[] = {
        {"NaN sort order", [](Archive &a) { a.tasks[1].sortOrder = std::nan(""); }, ArchiveError::Kind::nonFiniteNumber,
         "tasks[1].sortOrder"},
        {"infinite sort order", [](Archive &a) { a.tasks[0].sortOrder = -HUGE_VAL; },
         ArchiveError::Kind::nonFiniteNumber, "tasks[0].sortOrder"},
        {"year 10000", [](Archive &a) { a.tasks[1].completedAt = msecs(253402300800000); },
         ArchiveError::Kind::dateOutOfRange, "tasks[1].completedAt"},
        {"year 0", [](Archive &a) { a.tasks[0].plannedDate = msecs(-62135596800001); },
         ArchiveError::Kind::dateOutOfRange, "tasks[0].plannedDate"},
        {"invalid date", [](Archive &a) { a.exportedAt = QDateTime(); }, ArchiveError::Kind::dateOutOfRange,
         "exportedAt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Archive archive = oneTask([](TaskRecord &) {});
        // With a second task, an index of 1 in the path shows that the writer names the failing
        // element and not just the list. Both tasks are valid until the edit, which leaves the
        // edited value as the only cause of failure.
        archive.tasks.push_back(archive.tasks[0]);
        c.edit(archive);
        ArchiveError error;
        EXPECT_FALSE(ArchiveWriter::write(archive, &error));
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_EQ(error.keyPath, c.path);
        EXPECT_TRUE(error.description().startsWith(c.path + QStringLiteral(": ")));
    }
}

} // namespace
