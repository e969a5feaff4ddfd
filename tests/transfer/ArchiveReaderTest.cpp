// The strict reader: what it accepts, and one table of malformed archives, each refused as a whole
// with the key path of the first breach.

#include "transfer/ArchiveReader.h"
#include "MalformedArchives.h"
#include "transfer/MarkdownTransfer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Kind = ArchiveError::Kind;

// For texts that must be refused. The error is filled beforehand with a path that no case expects,
// so if the read succeeds, the caller's comparison fails and prints that text instead of an empty
// path.
ArchiveError readError(const std::string &text)
{
    ArchiveError error;
    error.kind = Kind::syntax;
    error.keyPath = QStringLiteral("(read succeeded)");
    EXPECT_FALSE(ArchiveReader::read(QByteArrayView(text.data(), qsizetype(text.size())), &error));
    return error;
}

// For texts that must be accepted. A refusal is recorded with its description and returned as an
// empty optional, so callers test the result before using it.
std::optional<Archive> read(const std::string &text)
{
    ArchiveError error;
    std::optional<Archive> archive = ArchiveReader::read(QByteArrayView(text.data(), qsizetype(text.size())), &error);
    EXPECT_TRUE(archive) << error.description().toStdString();
    return archive;
}

// Checks first that the minimal archive leaves optional fields unset, then runs a table of
// accepted variants, each with a check of the value it is about.
TEST(ArchiveReader, ReadsTheMinimalArchiveAndAcceptsWhatTheFormatAllows)
{
    const std::optional<Archive> minimal = read(minimalArchive().dump());
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->version, 1);
    EXPECT_EQ(minimal->tasks.size(), 1u);
    EXPECT_EQ(minimal->backlog.size(), 1u);
    // Required keys only: the optional fields are absent.
    const TaskRecord &task = minimal->tasks[0];
    // Tests presence, not value: an optional that holds 0 or an empty text would also fail here.
    EXPECT_FALSE(task.note || task.firstAction || task.actualSeconds || task.deletedAt || task.calendarURL);
    EXPECT_FALSE(minimal->entries[0].endedAt || minimal->entries[0].durationSeconds);
    EXPECT_FALSE(minimal->plans[0].conditionRaw);

    struct Case
    {
        const char *name;
        std::string text;
        std::function<void(const Archive &)> check;
    };
    // Sort order is read as a double, so exponents are allowed, and 18446744073709551615 is
    // accepted though it exceeds the signed 64-bit range. The expected literal is rounded to the
    // same double, so the comparison is exact.
    const Case cases[] = {
        {"empty arrays and no optional arrays",
         R"({"version":1,"exportedAt":"2025-03-04T08:05:09Z",)"
         R"("tasks":[],"entries":[],"plans":[],"reviews":[],"routines":[]})",
         [](const Archive &a) {
             EXPECT_TRUE(a.tasks.empty() && a.projects.empty() && a.tags.empty() && a.backlog.empty());
         }},
        {"optional arrays null", edited([](json &d) {
             d["projects"] = nullptr;
             d["tags"] = nullptr;
             d["backlog"] = nullptr;
         }),
         [](const Archive &a) { EXPECT_TRUE(a.projects.empty() && a.tags.empty() && a.backlog.empty()); }},
        {"byte-order mark", "\xEF\xBB\xBF" + minimalArchive().dump(),
         [](const Archive &a) { EXPECT_EQ(a.tasks.size(), 1u); }},
        {"mixed-case UUID", edited([](json &d) { d["tasks"][0]["id"] = "6F9619ff-8B86-d011-B42D-00c04FC964FF"; }),
         [](const Archive &a) {
             // Compares the parsed ids, so the case of the letters in the text plays no part.
             EXPECT_EQ(a.tasks[0].id, QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
         }},
        {"optional null and present", edited([](json &d) {
             d["tasks"][0]["deletedAt"] = nullptr;
             // A negative number is valid to the reader.
             d["tasks"][0]["actualSeconds"] = -5;
             d["routines"][0]["weekdayMask"] = nullptr;
         }),
         [](const Archive &a) {
             EXPECT_FALSE(a.tasks[0].deletedAt);
             EXPECT_EQ(a.tasks[0].actualSeconds, -5);
             EXPECT_FALSE(a.routines[0].weekdayMask);
         }},
        {"unknown keys at every level", edited([](json &d) {
             // The unknown value nests objects and arrays with mixed types, so the reader has to
             // skip all of it and still find the known keys that follow.
             d["app"] = {{"name", "x"}, {"list", {1, 2.5, nullptr, {{"k", "v"}}}}};
             d["tasks"][0]["colour"] = {{"r", 1}};
             d["tasks"][0]["title2"] = "ignored";
         }),
         [](const Archive &a) { EXPECT_EQ(a.tasks[0].title, QStringLiteral("t")); }},
        {"sort order in any number form", withLiteral("/tasks/0/sortOrder"_json_pointer, "-2.5e-3"),
         [](const Archive &a) { EXPECT_EQ(a.tasks[0].sortOrder, -0.0025); }},
        {"sort order as a large integer", withLiteral("/tasks/0/sortOrder"_json_pointer, "18446744073709551615"),
         [](const Archive &a) { EXPECT_EQ(a.tasks[0].sortOrder, 18446744073709551615.0); }},
        {"the ends of the 64-bit range", edited([](json &d) {
             // Both ends must come back exactly. A double cannot hold 9223372036854775807 and
             // would turn it into 9223372036854775808, so these numbers must be read as integers.
             d["tasks"][0]["estimatedMinutes"] = std::numeric_limits<qint64>::max();
             d["tasks"][0]["actualMinutes"] = std::numeric_limits<qint64>::min();
         }),
         [](const Archive &a) {
             EXPECT_EQ(a.tasks[0].estimatedMinutes, std::numeric_limits<qint64>::max());
             EXPECT_EQ(a.tasks[0].actualMinutes, std::numeric_limits<qint64>::min());
         }},
        {"the ends of the date form and a leap day", edited([](json &d) {
             // The first and last years that four digits can write from year 1 on. 29 February
             // exists in 2024, a leap year.
             d["tasks"][0]["plannedDate"] = "0001-01-01T00:00:00Z";
             d["tasks"][0]["createdAt"] = "9999-12-31T23:59:59Z";
             d["tasks"][0]["updatedAt"] = "2024-02-29T12:00:00Z";
         }),
         [](const Archive &a) {
             EXPECT_EQ(a.tasks[0].plannedDate, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
             EXPECT_EQ(a.tasks[0].createdAt, QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
             EXPECT_EQ(a.tasks[0].updatedAt, QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));
         }},
        {"texts with escapes and a NUL",
         edited([](json &d) { d["tasks"][0]["title"] = std::string("a\0b/\xE2\x80\xA8\xF0\x9F\x8C\x85", 11); }),
         [](const Archive &a) {
             // The length is given because the NUL would otherwise end the text after the a. The
             // bytes are 4 for a, NUL, b and the slash, 3 for U+2028 and 4 for the emoji: 11.
             EXPECT_EQ(a.tasks[0].title, QString::fromUtf8("a\0b/\xE2\x80\xA8\xF0\x9F\x8C\x85", 11));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the check only on an archive that was read; a refused case is already recorded, and
        // the loop goes on with the next.
        if (const std::optional<Archive> archive = read(c.text))
            c.check(*archive);
    }
}

// Checks the kind of error and the path as well as the refusal, so an archive that is refused for
// another reason than the one its case is about still fails.
TEST(ArchiveReader, RefusesMalformedArchivesWithTheKeyPath)
{
    const std::vector<MalformedArchive> cases = malformedArchives();
    for (const MalformedArchive &c : cases) {
        SCOPED_TRACE(c.name);
        const ArchiveError error = readError(c.text);
        EXPECT_EQ(error.kind, c.kind) << error.description().toStdString();
        // An empty path stands for a breach with no key to name. The description then has no
        // prefix, and the startsWith check below holds for any text.
        EXPECT_EQ(error.keyPath, c.path);
        // One sentence that names the place.
        EXPECT_TRUE(error.description().startsWith(c.path.isEmpty() ? QString() : c.path + QStringLiteral(": ")));
        EXPECT_TRUE(error.description().endsWith(u'。'));
    }
}

// The version is looked at once the whole archive has been decoded. A well-formed archive with
// another version gives a DataTransferError that carries the number; a malformed one gives an
// ArchiveError whatever its version says.
TEST(ArchiveReader, TestsTheVersionOnlyAfterACleanRead)
{
    auto version = [](qint64 v) { return edited([v](json &d) { d["version"] = v; }); };

    EXPECT_TRUE(std::holds_alternative<Archive>(DataTransfer::readArchive(QByteArray::fromStdString(version(1)))));

    // Lower versions are refused as well as higher ones: only the supported number passes, not
    // everything up to it.
    for (const qint64 v : {qint64(2), qint64(0), qint64(-3)}) {
        const DataTransfer::ReadResult result = DataTransfer::readArchive(QByteArray::fromStdString(version(v)));
        ASSERT_TRUE(std::holds_alternative<DataTransferError>(result)) << v;
        EXPECT_EQ(std::get<DataTransferError>(result).version(), v);
    }
    EXPECT_EQ(DataTransfer::errorDescription(DataTransfer::readArchive(QByteArray::fromStdString(version(2)))),
              QStringLiteral("このJSON形式（version 2）にはまだ対応していません。"));
    EXPECT_EQ(DataTransfer::errorDescription(DataTransfer::readArchive(QByteArray::fromStdString(version(-3)))),
              QStringLiteral("このJSON形式（version -3）にはまだ対応していません。"));

    // Version 2 with a broken record is a decoding error, not the version's refusal.
    const std::string broken = edited([](json &d) {
        // Two breaches at once, to show which is reported: the missing title wins over the
        // version.
        d["version"] = 2;
        d["tasks"][0].erase("title");
    });
    const DataTransfer::ReadResult result = DataTransfer::readArchive(QByteArray::fromStdString(broken));
    ASSERT_TRUE(std::holds_alternative<ArchiveError>(result));
    EXPECT_EQ(std::get<ArchiveError>(result).keyPath, QStringLiteral("tasks[0].title"));
    // The user sees the key path, a colon and the reader's sentence, with no word about the
    // version.
    EXPECT_EQ(DataTransfer::errorDescription(result), QStringLiteral("tasks[0].title: 必要なキーがありません。"));
}

} // namespace
