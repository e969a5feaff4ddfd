/*
 * Builds archive texts that a reader must refuse and pairs each with the error kind and the path
 * expected for it. Texts mostly start from one valid JSON document, built afresh for each case, so
 * an edit in one case never reaches another. Edits that a JSON value can hold are made on the
 * document before it is written out; numbers or bytes it cannot hold are spliced into the finished
 * text; repeated keys and broken syntax are written by hand. A final loop adds the missing and
 * null variants for every record kind, so a test needs only to walk the returned list.
 */
#pragma once

// Archive texts for the reader's refusals: a minimal valid archive, edits of it, and one table of
// malformed archives, each with the error the reader gives. The import flow runs the same table.

#include "transfer/ArchiveError.h"
#include "transfer/ArchiveReader.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using json = nlohmann::json;

// The one date form the valid archive uses: "T" between date and time, whole seconds and a closing
// "Z". The invalid-date cases each depart from it in one point, such as a space for the "T" or
// ".000" before the "Z".
inline constexpr const char *kDate = "2025-03-04T08:05:09Z";
// Shared by all records, so the entry's taskId names the one task. The UUID cases are near copies
// of it: one digit fewer, braces around it, or a last digit "g".
inline constexpr const char *kId = "6f9619ff-8b86-d011-b42d-00c04fc964ff";

// A valid archive holding one record of each kind with its required keys only.
inline json minimalArchive()
{
    // The outer braces are the array's element list and the next pair is one record, which becomes
    // an object because each of its items is a pair starting with a string. Optional keys such as
    // projectId are left out; a case that needs one adds it.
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
    // closedAt is optional and absent here. The case that gives it a number expects expectedText,
    // so the type is judged before the date's form.
    json reviews = json::array({{{"id", kId},
                                 {"date", kDate},
                                 {"reviewText", ""},
                                 {"postponedCount", 0},
                                 {"totalEstimatedMinutes", 0},
                                 {"totalActualMinutes", 0},
                                 {"varianceSummary", ""},
                                 {"createdAt", kDate},
                                 {"updatedAt", kDate}}});
    // weekday is present although the routine is daily, because the case "integer 2e0" replaces
    // its value.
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
    // Every item is a pair starting with a string, so the library makes an object of the list, not
    // an array. Its default object sorts its keys, so the text begins with "backlog" and not with
    // "version"; a case that depends on key order has to write its text by hand.
    return {{"version", 1},   {"exportedAt", kDate}, {"tasks", tasks},       {"entries", entries},
            {"plans", plans}, {"reviews", reviews},  {"routines", routines}, {"projects", projects},
            {"tags", tags},   {"backlog", backlog}};
}

// The minimal archive changed by `edit`, as text.
inline std::string edited(const std::function<void(json &)> &edit)
{
    json doc = minimalArchive();
    // Works on the local copy by reference, so it may add, replace or erase anything. Strings it
    // puts in must be valid UTF-8, since dump() throws on others; invalid bytes go through
    // withLiteral() instead.
    edit(doc);
    return doc.dump();
}

// The minimal archive with one value written as a raw literal (numbers the JSON library would
// never write, such as 2e0).
inline std::string withLiteral(const json::json_pointer &at, const std::string &literal)
{
    json doc = minimalArchive();
    // Indexing by pointer creates a missing last key, which is how the optional dayOfMonth gets
    // into a routine. The marker occurs nowhere else in the archive, so the search below finds
    // this value.
    doc[at] = "@literal@";
    std::string text = doc.dump();
    // 11 is the marker's 9 characters and its two quotes. Taking the quotes away too leaves a bare
    // value: "weekday":"@literal@" becomes "weekday":2e0. A literal meant as a string must
    // therefore bring its own quotes, as the invalid UTF-8 case does.
    text.replace(text.find("\"@literal@\""), 11, literal);
    return text;
}

// The cases are brace-initialised by position, so a change in the order of the fields must be
// carried through the whole table.
struct MalformedArchive
{
    std::string name;
    // Raw bytes rather than a QString, because one case holds bytes that are not valid UTF-8.
    std::string text;
    ArchiveError::Kind kind;
    // Where the reader stops: keys joined by dots, with zero-based indexes, as in "tags[1]" for a
    // null appended after the only tag. Empty when the fault belongs to the whole text and not to
    // a value.
    QString path;
};

inline std::vector<MalformedArchive> malformedArchives()
{
    using Kind = ArchiveError::Kind;
    // Some cases also fix which error wins. The handwritten duplicates lack most required keys,
    // yet expect duplicateKey; the unclosed run of "[" expects topLevelNotObject, not truncated or
    // tooDeep. The integer limits are one step outside 64 bits: 9223372036854775808 is 2^63, and
    // the largest value is one less. 1e400 exceeds a double's range of about 1.8e308. In the deep
    // case the root object is level 1 and the array at "deep" level 2, so kMaxDepth - 1 steps of
    // "[0]" name the first value past the limit.
    std::vector<MalformedArchive> cases = {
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
    // Each pair gives two cases, so the eight record kinds add sixteen. A new record kind needs a
    // pair here and a record in minimalArchive(), since the edits index element 0 of its array.
    for (const auto &[kind, key] : required) {
        const QString path = QStringLiteral("%1[0].%2").arg(QLatin1String(kind), QLatin1String(key));
        // The captures copy the names into new variables because C++17 lambdas cannot capture
        // structured bindings directly. For "tags" and "name" the case is called "tags without
        // name" and expects the path "tags[0].name".
        cases.push_back({std::string(kind) + " without " + key,
                         edited([kind = kind, key = key](json &d) { d[kind][0].erase(key); }), Kind::missingKey, path});
        // The key stays in the record with a null value, so the reader must tell this from an
        // absent key: same path, but nullValue instead of missingKey.
        cases.push_back({std::string(kind) + " with null " + key,
                         edited([kind = kind, key = key](json &d) { d[kind][0][key] = nullptr; }), Kind::nullValue,
                         path});
    }

    return cases;
}
