// The strict reader: what it accepts, and one table of malformed archives, each refused as a whole
// with the key path of the first breach.

#include "transfer/ArchiveReader.h"
#include "transfer/MarkdownTransfer.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using json = nlohmann::json;
using Kind = ArchiveError::Kind;

constexpr const char *kDate = "2025-03-04T08:05:09Z";
constexpr const char *kId = "6f9619ff-8b86-d011-b42d-00c04fc964ff";

// A valid archive holding one record of each kind with its required keys only.
json minimalArchive()
{
    json tasks = json::array({{{"id", kId},
                               {"title", "t"},
                               {"varianceComment", ""},
                               {"estimatedMinutes", 25},
                               {"actualMinutes", 0},
                               {"statusRaw", "planned"},
                               {"sourceRaw", "planned"},
                               {"hasStarted", false},
                               {"plannedDate", kDate},
                               {"sortOrder", 1},
                               {"createdAt", kDate},
                               {"updatedAt", kDate}}});
    json entries = json::array(
        {{{"id", kId}, {"taskId", kId}, {"startedAt", kDate}, {"durationMinutes", 0}, {"typeRaw", "work"}}});
    json plans = json::array({{{"id", kId},
                               {"date", kDate},
                               {"startTime", kDate},
                               {"targetEndTime", kDate},
                               {"reviewNote", ""},
                               {"createdAt", kDate},
                               {"updatedAt", kDate}}});
    json reviews = json::array({{{"id", kId},
                                 {"date", kDate},
                                 {"reviewText", ""},
                                 {"postponedCount", 0},
                                 {"totalEstimatedMinutes", 0},
                                 {"totalActualMinutes", 0},
                                 {"varianceSummary", ""},
                                 {"createdAt", kDate},
                                 {"updatedAt", kDate}}});
    json routines = json::array({{{"id", kId},
                                  {"title", "r"},
                                  {"estimatedMinutes", 10},
                                  {"recurrenceTypeRaw", "daily"},
                                  {"weekday", 2},
                                  {"isActive", true},
                                  {"createdAt", kDate},
                                  {"updatedAt", kDate}}});
    json projects = json::array(
        {{{"id", kId}, {"name", "p"}, {"isArchived", false}, {"createdAt", kDate}, {"updatedAt", kDate}}});
    json tags = json::array({{{"id", kId}, {"name", "g"}, {"createdAt", kDate}, {"updatedAt", kDate}}});
    json backlog = json::array({{{"id", kId},
                                 {"title", "b"},
                                 {"note", ""},
                                 {"estimatedMinutes", 30},
                                 {"createdAt", kDate},
                                 {"updatedAt", kDate}}});
    return {{"version", 1},   {"exportedAt", kDate}, {"tasks", tasks},       {"entries", entries},
            {"plans", plans}, {"reviews", reviews},  {"routines", routines}, {"projects", projects},
            {"tags", tags},   {"backlog", backlog}};
}

// The minimal archive changed by `edit`, as text.
std::string edited(const std::function<void(json &)> &edit)
{
    json doc = minimalArchive();
    edit(doc);
    return doc.dump();
}

// The minimal archive with one value written as a raw literal (numbers the JSON library would
// never write, such as 2e0).
std::string withLiteral(const json::json_pointer &at, const std::string &literal)
{
    json doc = minimalArchive();
    doc[at] = "@literal@";
    std::string text = doc.dump();
    text.replace(text.find("\"@literal@\""), 11, literal);
    return text;
}

ArchiveError readError(const std::string &text)
{
    ArchiveError error;
    error.kind = Kind::syntax;
    error.keyPath = QStringLiteral("(read succeeded)");
    EXPECT_FALSE(ArchiveReader::read(QByteArrayView(text.data(), qsizetype(text.size())), &error));
    return error;
}

std::optional<Archive> read(const std::string &text)
{
    ArchiveError error;
    std::optional<Archive> archive = ArchiveReader::read(QByteArrayView(text.data(), qsizetype(text.size())), &error);
    EXPECT_TRUE(archive) << error.description().toStdString();
    return archive;
}

TEST(ArchiveReader, ReadsTheMinimalArchiveAndAcceptsWhatTheFormatAllows)
{
    const std::optional<Archive> minimal = read(minimalArchive().dump());
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->version, 1);
    EXPECT_EQ(minimal->tasks.size(), 1u);
    EXPECT_EQ(minimal->backlog.size(), 1u);
    // Required keys only: the optional fields are absent.
    const TaskRecord &task = minimal->tasks[0];
    EXPECT_FALSE(task.note || task.firstAction || task.actualSeconds || task.deletedAt || task.calendarURL);
    EXPECT_FALSE(minimal->entries[0].endedAt || minimal->entries[0].durationSeconds);
    EXPECT_FALSE(minimal->plans[0].conditionRaw);

    struct Case
    {
        const char *name;
        std::string text;
        std::function<void(const Archive &)> check;
    };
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
             EXPECT_EQ(a.tasks[0].id, QUuid(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
         }},
        {"optional null and present", edited([](json &d) {
             d["tasks"][0]["deletedAt"] = nullptr;
             d["tasks"][0]["actualSeconds"] = -5;
             d["routines"][0]["weekdayMask"] = nullptr;
         }),
         [](const Archive &a) {
             EXPECT_FALSE(a.tasks[0].deletedAt);
             EXPECT_EQ(a.tasks[0].actualSeconds, -5);
             EXPECT_FALSE(a.routines[0].weekdayMask);
         }},
        {"unknown keys at every level", edited([](json &d) {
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
             d["tasks"][0]["estimatedMinutes"] = std::numeric_limits<qint64>::max();
             d["tasks"][0]["actualMinutes"] = std::numeric_limits<qint64>::min();
         }),
         [](const Archive &a) {
             EXPECT_EQ(a.tasks[0].estimatedMinutes, std::numeric_limits<qint64>::max());
             EXPECT_EQ(a.tasks[0].actualMinutes, std::numeric_limits<qint64>::min());
         }},
        {"the ends of the date form and a leap day", edited([](json &d) {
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
             EXPECT_EQ(a.tasks[0].title, QString::fromUtf8("a\0b/\xE2\x80\xA8\xF0\x9F\x8C\x85", 11));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (const std::optional<Archive> archive = read(c.text))
            c.check(*archive);
    }
}

TEST(ArchiveReader, RefusesMalformedArchivesWithTheKeyPath)
{
    struct Case
    {
        std::string name;
        std::string text;
        Kind kind;
        QString path;
    };
    std::vector<Case> cases = {
        {"not JSON", "Lumenrake", Kind::syntax, ""},
        {"empty", "", Kind::truncated, ""},
        {"truncated inside a record",
         R"({"version":1,"exportedAt":"2025-03-04T08:05:09Z","tasks":[{"id":"6f9619ff-8b86)", Kind::truncated,
         "tasks[0].id"},
        {"trailing text", minimalArchive().dump() + "x", Kind::syntax, ""},
        {"top level an array", "[" + minimalArchive().dump() + "]", Kind::topLevelNotObject, ""},
        {"top level a string", R"("archive")", Kind::topLevelNotObject, ""},
        {"root key missing", edited([](json &d) { d.erase("exportedAt"); }), Kind::missingKey, "exportedAt"},
        {"required array null", edited([](json &d) { d["routines"] = nullptr; }), Kind::nullValue, "routines"},
        {"array an object", edited([](json &d) { d["tasks"] = json::object(); }), Kind::expectedArray, "tasks"},
        {"record not an object", edited([](json &d) { d["entries"][0] = 1; }), Kind::expectedObject, "entries[0]"},
        {"record null", edited([](json &d) { d["tags"].push_back(nullptr); }), Kind::expectedObject, "tags[1]"},
        {"version as text", edited([](json &d) { d["version"] = "1"; }), Kind::expectedInteger, "version"},
        {"hasStarted as 1", edited([](json &d) { d["tasks"][0]["hasStarted"] = 1; }), Kind::expectedBoolean,
         "tasks[0].hasStarted"},
        {"text as a number", edited([](json &d) { d["tags"][0]["name"] = 5; }), Kind::expectedText, "tags[0].name"},
        {"text as an object", edited([](json &d) { d["backlog"][0]["note"] = json::object(); }), Kind::expectedText,
         "backlog[0].note"},
        {"sort order as text", edited([](json &d) { d["tasks"][0]["sortOrder"] = "1"; }), Kind::expectedNumber,
         "tasks[0].sortOrder"},
        {"integer 2.5", withLiteral("/tasks/0/estimatedMinutes"_json_pointer, "2.5"), Kind::expectedInteger,
         "tasks[0].estimatedMinutes"},
        {"integer 2.0", withLiteral("/reviews/0/postponedCount"_json_pointer, "2.0"), Kind::expectedInteger,
         "reviews[0].postponedCount"},
        {"integer 2e0", withLiteral("/routines/0/weekday"_json_pointer, "2e0"), Kind::expectedInteger,
         "routines[0].weekday"},
        {"integer above the range", withLiteral("/entries/0/durationMinutes"_json_pointer, "9223372036854775808"),
         Kind::integerOutOfRange, "entries[0].durationMinutes"},
        {"integer below the range", withLiteral("/version"_json_pointer, "-9223372036854775809"),
         Kind::integerOutOfRange, "version"},
        {"number beyond doubles", withLiteral("/tasks/0/sortOrder"_json_pointer, "1e400"), Kind::numberTooLarge,
         "tasks[0].sortOrder"},
        {"optional integer with a fraction", withLiteral("/routines/0/dayOfMonth"_json_pointer, "1.5"),
         Kind::expectedInteger, "routines[0].dayOfMonth"},
        {"UUID one digit short",
         edited([](json &d) { d["entries"][0]["taskId"] = "6f9619ff-8b86-d011-b42d-00c04fc964f"; }), Kind::invalidUuid,
         "entries[0].taskId"},
        {"UUID in braces", edited([](json &d) { d["projects"][0]["id"] = "{6f9619ff-8b86-d011-b42d-00c04fc964ff}"; }),
         Kind::invalidUuid, "projects[0].id"},
        {"optional UUID not hexadecimal",
         edited([](json &d) { d["tasks"][0]["projectId"] = "6f9619ff-8b86-d011-b42d-00c04fc964fg"; }),
         Kind::invalidUuid, "tasks[0].projectId"},
        {"date with a space", edited([](json &d) { d["plans"][0]["startTime"] = "2025-03-04 08:05:09Z"; }),
         Kind::invalidDate, "plans[0].startTime"},
        {"date with a fraction", edited([](json &d) { d["tasks"][0]["plannedDate"] = "2025-03-04T08:05:09.000Z"; }),
         Kind::invalidDate, "tasks[0].plannedDate"},
        {"date with an offset", edited([](json &d) { d["exportedAt"] = "2025-03-04T17:05:09+09:00"; }),
         Kind::invalidDate, "exportedAt"},
        {"date as a number", edited([](json &d) { d["reviews"][0]["closedAt"] = 1741075509; }), Kind::expectedText,
         "reviews[0].closedAt"},
        {"month 13", edited([](json &d) { d["tasks"][0]["plannedDate"] = "2025-13-04T08:05:09Z"; }),
         Kind::impossibleDate, "tasks[0].plannedDate"},
        {"February 30", edited([](json &d) { d["tasks"][0]["plannedDate"] = "2024-02-30T08:05:09Z"; }),
         Kind::impossibleDate, "tasks[0].plannedDate"},
        {"February 29 of 1900", edited([](json &d) { d["tasks"][0]["plannedDate"] = "1900-02-29T08:05:09Z"; }),
         Kind::impossibleDate, "tasks[0].plannedDate"},
        {"hour 24", edited([](json &d) { d["entries"][0]["endedAt"] = "2025-03-04T24:00:00Z"; }), Kind::impossibleDate,
         "entries[0].endedAt"},
        {"second 60", edited([](json &d) { d["tags"][0]["createdAt"] = "2016-12-31T23:59:60Z"; }), Kind::impossibleDate,
         "tags[0].createdAt"},
        {"year 0000", edited([](json &d) { d["backlog"][0]["updatedAt"] = "0000-01-01T00:00:00Z"; }),
         Kind::impossibleDate, "backlog[0].updatedAt"},
        {"duplicate root key", R"({"version":1,"version":1})", Kind::duplicateKey, "version"},
        {"duplicate record key",
         R"({"version":1,"exportedAt":"2025-03-04T08:05:09Z","tasks":[{"title":"a","title":"b"}]})", Kind::duplicateKey,
         "tasks[0].title"},
        {"duplicate unknown key", R"({"version":1,"extra":{"a":1,"a":2}})", Kind::duplicateKey, "extra.a"},
        {"deep nesting", R"({"version":1,"deep":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
         Kind::tooDeep, "deep" + QString(QStringLiteral("[0]")).repeated(ArchiveReader::kMaxDepth - 1)},
        {"deep nesting at the top", std::string(100000, '['), Kind::topLevelNotObject, ""},
        {"invalid UTF-8", withLiteral("/tasks/0/title"_json_pointer, "\"ab\xFF\xFE\""), Kind::invalidUtf8,
         "tasks[0].title"},
        {"unpaired surrogate escape", R"({"version":1,"exportedAt":"\ud800"})", Kind::syntax, "exportedAt"},
    };
    // A required key missing, and null, in every record kind.
    const std::pair<const char *, const char *> required[] = {
        {"tasks", "plannedDate"},   {"entries", "taskId"},
        {"plans", "targetEndTime"}, {"reviews", "varianceSummary"},
        {"routines", "isActive"},   {"projects", "isArchived"},
        {"tags", "name"},           {"backlog", "note"},
    };
    for (const auto &[kind, key] : required) {
        const QString path = QStringLiteral("%1[0].%2").arg(QLatin1String(kind), QLatin1String(key));
        cases.push_back({std::string(kind) + " without " + key, edited([kind, key](json &d) { d[kind][0].erase(key); }),
                         Kind::missingKey, path});
        cases.push_back({std::string(kind) + " with null " + key,
                         edited([kind, key](json &d) { d[kind][0][key] = nullptr; }), Kind::nullValue, path});
    }

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ArchiveError error = readError(c.text);
        EXPECT_EQ(error.kind, c.kind) << error.description().toStdString();
        EXPECT_EQ(error.keyPath, c.path);
        // One sentence that names the place.
        EXPECT_TRUE(error.description().startsWith(c.path.isEmpty() ? QString() : c.path + QStringLiteral(": ")));
        EXPECT_TRUE(error.description().endsWith(u'。'));
    }
}

TEST(ArchiveReader, TestsTheVersionOnlyAfterACleanRead)
{
    auto version = [](qint64 v) { return edited([v](json &d) { d["version"] = v; }); };

    EXPECT_TRUE(std::holds_alternative<Archive>(DataTransfer::readArchive(QByteArray::fromStdString(version(1)))));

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
        d["version"] = 2;
        d["tasks"][0].erase("title");
    });
    const DataTransfer::ReadResult result = DataTransfer::readArchive(QByteArray::fromStdString(broken));
    ASSERT_TRUE(std::holds_alternative<ArchiveError>(result));
    EXPECT_EQ(std::get<ArchiveError>(result).keyPath, QStringLiteral("tasks[0].title"));
    EXPECT_EQ(DataTransfer::errorDescription(result), QStringLiteral("tasks[0].title: 必要なキーがありません。"));
}

} // namespace
