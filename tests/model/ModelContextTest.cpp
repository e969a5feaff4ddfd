/*
 * Drives ModelContext against real SQLite files in the fixture's directory. Records are inserted,
 * edited or removed in memory, written by save() or by the autosave timer, and then checked by
 * opening the file again or through a plain sqlite3 connection. Hooks given to setFaults make
 * fetches or saves fail on demand, to show that pending changes outlast a failure. Signals such as
 * changed come from the event loop, so those tests process events before they count. Where only
 * the stored state matters, the first context is destroyed before the file is reopened.
 */
#include "model/ModelContext.h"
#include "model/Clock.h"
#include "model/LiveQuery.h"
#include "model/SqliteStore.h"
#include "model/TextHelpers.h"
#include "support/RecordIndexChecks.h"
#include "support/StoreFixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSignalSpy>

#include <sqlite3.h>
#include <unistd.h>

#include <cmath>

namespace {

// Gives every attribute a distinct value of its type (optionals present), or leaves optionals
// absent, so a round trip through the store shows each column lands in its own attribute.
template<class T>
std::unique_ptr<T> filledRecord(int seed, bool withOptionals)
{
    auto record = std::make_unique<T>(LoadingRecord{});
    const QDateTime base = QDateTime::fromMSecsSinceEpoch(1'780'000'000'123LL, Qt::UTC);
    // Assigns the slots directly instead of calling setters. A setter may write other attributes
    // too, as setActualSeconds does with actualMinutes and updatedAt, and would disturb values
    // already filled in.
    auto fill = [&](int attribute, auto &slot) {
        using V = std::decay_t<decltype(slot)>;
        // Unique across seeds as long as a type has fewer than 100 attributes: attribute 5 of seed
        // 2 gives 205. Booleans keep only its parity.
        const int n = seed * 100 + attribute;
        // The argument is a null pointer that serves as a type tag and is never read. Odd numbers
        // give negative integers and even ones exceed 32 bits: 101 becomes -101000303 and 102
        // becomes 102000000714. Text carries quotes and a wide space, fractions are exact in
        // binary, and dates have milliseconds, so careless quoting, trimming or narrowing would
        // show.
        auto value = [&](auto *tag) {
            using U = std::remove_pointer_t<decltype(tag)>;
            if constexpr (std::is_same_v<U, QUuid>)
                return QUuid::createUuid();
            else if constexpr (std::is_same_v<U, QString>)
                return QStringLiteral("値 %1 「引用」'quote' %2").arg(n).arg(QChar(0x3000));
            else if constexpr (std::is_same_v<U, qint64>)
                return qint64(n % 2 ? -n * 1'000'003LL : n * 1'000'000'007LL);
            else if constexpr (std::is_same_v<U, double>)
                return n + 0.25;
            else if constexpr (std::is_same_v<U, bool>)
                return n % 2 == 1;
            else
                return base.addMSecs(qint64(n) * 1'000'777);
        };
        // A new optional alias has to be listed here. Otherwise its slots go to the branch for
        // plain values and are never left absent.
        if constexpr (
            std::is_same_v<
                V,
                OptionalUuid> || std::is_same_v<V, OptionalText> || std::is_same_v<V, OptionalDate> || std::is_same_v<V, OptionalInteger>) {
            if (withOptionals)
                slot = value(static_cast<typename V::value_type *>(nullptr));
            else
                slot.reset();
        } else {
            slot = value(static_cast<V *>(nullptr));
        }
    };
    record->visitAttributesForLoading(fill);
    return record;
}

QString describeValue(const QUuid &v)
{
    return uuidText(v);
}
// The quotes keep an empty string distinct from an absent one, and make spaces at either end
// visible in a failure.
QString describeValue(const QString &v)
{
    return u'"' + v + u'"';
}
QString describeValue(qint64 v)
{
    return QString::number(v);
}
// Seventeen significant digits are enough to tell any two different doubles apart, so a value that
// lost precision in the store cannot look equal.
QString describeValue(double v)
{
    return QString::number(v, 'g', 17);
}
QString describeValue(bool v)
{
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
// Milliseconds are included because the filled dates have them. A store that kept whole seconds
// would pass without them.
QString describeValue(const QDateTime &v)
{
    return v.toString(Qt::ISODateWithMs);
}
// Stands after the plain overloads on purpose: for built-in types such as qint64 and double, a
// template finds only the functions declared before it.
template<class V>
QString describeValue(const std::optional<V> &v)
{
    return v ? describeValue(*v) : QStringLiteral("absent");
}

// Each entry pairs a name with its value, so a mismatch names the attribute concerned. The number
// passed by visitAttributes indexes attributeNames, so the two must stay in the same order.
template<class T>
QStringList describe(const T &record)
{
    QStringList out;
    record.visitAttributes([&out](int attribute, const auto &slot) {
        out << QLatin1String(T::attributeNames[attribute]) + u'=' + describeValue(slot);
    });
    return out;
}

// Writes four records, reopens the file and compares the descriptions in order, so a row that
// changed place fails as well as a changed value. A failed ASSERT leaves only this helper, and the
// caller goes on with the next type.
template<class T>
void expectRoundTrip(const QString &path)
{
    SCOPED_TRACE(T::typeName);
    QList<QStringList> written;
    {
        auto context = ModelContext::open(path);
        ASSERT_TRUE(context);
        for (int seed = 1; seed <= 3; ++seed) {
            // Seed 2 is the one written with its optionals absent. It sits between filled records,
            // so a value left over from the row before would be noticed.
            T *record = context->insert(filledRecord<T>(seed, seed != 2));
            written << describe(*record);
        }
        // The same id twice is allowed.
        T *twin = context->insert(filledRecord<T>(4, true));
        // Described only after it takes the first record's id, so the expected text holds the
        // shared id. A uniqueness rule on the id column would make the save below fail; rows are
        // told apart by rowKey.
        twin->setId(context->records<T>().front()->id());
        written << describe(*twin);
        ASSERT_TRUE(context->save());
    }
    auto reopened = ModelContext::open(path);
    ASSERT_TRUE(reopened);
    QList<QStringList> read;
    for (const T *record : reopened->records<T>())
        read << describe(*record);
    EXPECT_EQ(read, written);
}

} // namespace

// The types share one file, so each later round trip also opens a store that already holds rows in
// other tables.
TEST_F(StoreFixture, EveryAttributeOfEveryRecordRoundTrips)
{
    expectRoundTrip<TaskItem>(path());
    expectRoundTrip<TimeEntry>(path());
    expectRoundTrip<DayPlan>(path());
    expectRoundTrip<DayReview>(path());
    expectRoundTrip<RoutineItem>(path());
    expectRoundTrip<ProjectItem>(path());
    expectRoundTrip<TagItem>(path());
    expectRoundTrip<BacklogItem>(path());
}

// The column lists are spelled out here instead of being taken from attributeNames. A renamed or
// reordered attribute would change the files users already have, and this is where it shows. The
// context is a temporary that closes at the end of its statement, before the plain connection
// opens.
TEST_F(StoreFixture, CreatesEveryTableWithItsColumnsInOrder)
{
    ASSERT_TRUE(openStore());
    sqlite3 *db = nullptr;
    // Read-only, so the check cannot create a missing file or alter the one it inspects.
    ASSERT_EQ(sqlite3_open_v2(path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Column 1 of table_info is the column's name. A missing table yields no rows, hence an empty
    // string that matches none of the expected lists.
    auto columnsOf = [db](const char *table) {
        QStringList columns;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, QByteArray("PRAGMA table_info(") + table + ")", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
        sqlite3_finalize(s);
        return columns.join(u' ');
    };
    const struct
    {
        const char *table;
        const char *columns;
    } expected[] = {
        {"TaskItem",
         "rowKey id title noteStorage firstActionStorage varianceComment estimatedMinutes "
         "actualMinutes actualSecondsStorage statusRaw sourceRaw hasStarted interruptedTaskId "
         "interruptionRecoveryResolvedAt planningBacklogSourceId carriedOverFromTaskId "
         "carryOverRootTaskId deletedAt plannedDate startedAt completedAt sectionId projectId "
         "tagIDsRaw routineId scheduledStartAt scheduledEndAt calendarEventIdentifier "
         "calendarIdentifier calendarName calendarHiddenAt calendarLocation calendarURL "
         "calendarNotes calendarAttendeesRaw sortOrder createdAt updatedAt"},
        {"TimeEntry", "rowKey id taskId startedAt endedAt durationMinutes durationSecondsStorage typeRaw"},
        {"DayPlan",
         "rowKey id date startTime targetEndTime plannedAt dayStartedAt conditionRaw reviewNote "
         "createdAt updatedAt"},
        {"DayReview",
         "rowKey id date reviewText postponedCount totalEstimatedMinutes totalActualMinutes "
         "varianceSummary closedAt createdAt updatedAt"},
        {"RoutineItem",
         "rowKey id title defaultNoteStorage estimatedMinutes recurrenceTypeRaw weekday weekdayMask "
         "anchorDate dayOfMonth defaultSectionId projectId tagIDsRaw isActive createdAt updatedAt"},
        {"ProjectItem", "rowKey id name isArchived createdAt updatedAt"},
        {"TagItem", "rowKey id name createdAt updatedAt"},
        {"BacklogItem",
         "rowKey id title note firstActionStorage estimatedMinutes projectId tagIDsRaw createdAt updatedAt"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.table);
        EXPECT_EQ(columnsOf(e.table), QLatin1String(e.columns));
    }
    // WAL mode is recorded in the file itself, so a new connection reports what the context set.
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr);
    ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)), "wal");
    sqlite3_finalize(s);
    sqlite3_close(db);
}

TEST_F(StoreFixture, SavesOnlyWhatChangedAndDeletesForReal)
{
    FixedClock clock(QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC));
    QUuid keptId;
    QUuid deletedId;
    {
        auto context = openStore();
        auto *kept = context->insert(std::make_unique<TagItem>(QStringLiteral("残す")));
        auto *gone = context->insert(std::make_unique<TagItem>(QStringLiteral("消す")));
        auto *never = context->insert(std::make_unique<TagItem>(QStringLiteral("保存前に消す")));
        keptId = kept->id();
        deletedId = gone->id();
        // Removed before it was ever saved, so no row of it may appear in the file.
        context->remove(never);
        EXPECT_EQ(context->records<TagItem>().size(), 2u);
        ASSERT_TRUE(context->save());
        EXPECT_FALSE(context->hasChanges());

        // An update and a deletion wait together here, and the one save below must carry out both.
        kept->setName(QStringLiteral("改名"));
        context->remove(gone);
        EXPECT_TRUE(context->hasChanges());
        EXPECT_FALSE(gone->isInContext());
        EXPECT_EQ(gone->name(), QStringLiteral("消す")); // the object itself stays readable
        ASSERT_TRUE(context->save());
    }
    auto context = openStore();
    ASSERT_EQ(context->records<TagItem>().size(), 1u);
    EXPECT_EQ(context->records<TagItem>()[0]->id(), keptId);
    EXPECT_EQ(context->records<TagItem>()[0]->name(), QStringLiteral("改名"));
    // A write of an equal value notifies but leaves nothing to save.
    context->records<TagItem>()[0]->setName(QStringLiteral("改名"));
    EXPECT_FALSE(context->hasChanges());
    (void)deletedId;
}

// Follows a rename, a deletion and an insertion through two failed saves and a good one. Memory
// shows the new state throughout, while the file keeps the old one until the save that succeeds.
TEST_F(StoreFixture, AFailedSaveKeepsEveryChangePendingAndALaterSaveWritesThem)
{
    auto context = openStore();
    auto *renamed = context->insert(std::make_unique<ProjectItem>(QStringLiteral("旧名")));
    auto *deleted = context->insert(std::make_unique<ProjectItem>(QStringLiteral("削除")));
    ASSERT_TRUE(context->save());

    renamed->setName(QStringLiteral("新名"));
    context->remove(deleted);
    auto *added = context->insert(std::make_unique<ProjectItem>(QStringLiteral("追加")));
    // The first hook is for fetches and stays empty, the second is for saves. A returned text,
    // even an empty one, means failure, and nullopt lets the operation go on.
    context->setFaults({{}, [] { return std::optional<QString>(QStringLiteral("ディスクがいっぱいです")); }});
    QString error;
    EXPECT_FALSE(context->save(&error));
    EXPECT_EQ(error, QStringLiteral("ディスクがいっぱいです"));
    EXPECT_TRUE(context->hasChanges());

    auto names = [](ModelContext &c) {
        QStringList out;
        for (const ProjectItem *p : c.records<ProjectItem>())
            out << p->name();
        return out;
    };
    {
        // What another reader sees: the transaction was rolled back completely.
        auto other = openStore();
        EXPECT_EQ(names(*other), (QStringList{QStringLiteral("旧名"), QStringLiteral("削除")}));
    }
    EXPECT_EQ(names(*context), (QStringList{QStringLiteral("新名"), QStringLiteral("追加")}));

    // A failure with no description is still a failure.
    context->setFaults({{}, [] { return std::optional<QString>(QString()); }});
    // The error still holds the earlier text at this point, so finding it empty afterwards shows
    // that a failed save overwrites it.
    EXPECT_FALSE(context->save(&error));
    EXPECT_TRUE(error.isEmpty());

    context->setFaults({});
    ASSERT_TRUE(context->save());
    EXPECT_FALSE(context->hasChanges());
    context.reset();
    auto reopened = openStore();
    EXPECT_EQ(names(*reopened), (QStringList{QStringLiteral("新名"), QStringLiteral("追加")}));
    (void)added;
}

TEST_F(StoreFixture, AnInjectedFetchFailureReportsItsError)
{
    auto context = openStore();
    context->insert(std::make_unique<TagItem>(QStringLiteral("a")));
    ASSERT_EQ(context->fetchAll<TagItem>()->size(), 1);
    // The hook is asked per record type, so one type can fail while the others still read
    // normally.
    context->setFaults({[](RecordType type) -> std::optional<QString> {
                            if (type == RecordType::TagItem)
                                return QStringLiteral("読み取りに失敗");
                            return std::nullopt;
                        },
                        {}});
    EXPECT_FALSE(context->fetchAll<TagItem>());
    EXPECT_EQ(context->lastFetchError(), QStringLiteral("読み取りに失敗"));
    // There are no projects, yet the result counts as true: an empty list is a successful fetch,
    // and only a missing one is a failure.
    EXPECT_TRUE(context->fetchAll<ProjectItem>());
}

TEST_F(StoreFixture, WritesNotifyOncePerAttributeInWriteOrder)
{
    FixedClock clock(QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC));
    auto context = openStore();
    QList<int> written;
    QObject::connect(context.get(), &ModelContext::attributeWritten,
                     [&written](Record *, int attribute) { written << attribute; });
    QSignalSpy changed(context.get(), &ModelContext::changed);

    TaskItem loose(QStringLiteral("未挿入"), 10, clock.current(), TaskSource::planned, 1);
    loose.setStatus(TaskStatus::running);
    EXPECT_TRUE(written.isEmpty()); // a record outside the context tells no one

    auto *task = context->insert(
        std::make_unique<TaskItem>(QStringLiteral("t"), 10, clock.current(), TaskSource::planned, 1));
    using A = TaskItem::Attr;
    // The cases run in order on the same task and build on each other: the second softDelete is
    // silent because the first has already set deletedAt. Setting an equal status does notify
    // again, and setTitle leaves updatedAt alone.
    const struct
    {
        std::function<void()> write;
        QList<int> attributes;
    } cases[] = {
        {[&] { task->setStatus(TaskStatus::running); }, {A::statusRaw, A::updatedAt}},
        {[&] { task->setStatus(TaskStatus::running); }, {A::statusRaw, A::updatedAt}},
        {[&] { task->setActualSeconds(125); }, {A::actualSecondsStorage, A::actualMinutes, A::updatedAt}},
        {[&] { task->setTitle(QStringLiteral("x")); }, {A::title}},
        {[&] { task->softDelete(clock.current()); }, {A::deletedAt, A::updatedAt}},
        {[&] { task->softDelete(clock.current()); }, {}},
        {[&] { task->toggleTag(QUuid::createUuid()); }, {A::tagIDsRaw, A::updatedAt}},
    };
    for (const auto &c : cases) {
        written.clear();
        c.write();
        EXPECT_EQ(written, c.attributes);
    }
    // The signal is not sent from within a write but later from the event loop, so none can have
    // arrived yet.
    EXPECT_EQ(changed.count(), 0);
    ASSERT_TRUE(processEventsUntil([&] { return changed.count() > 0; }));
    // One more turn of the loop gives a second signal the chance to arrive before the count is
    // taken.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1); // all of the above coalesce into one change
}

// Before a change, and before a removal, the context says so while the record still holds what it
// held: what a planning session keeps to put back. Equal writes and removed records say nothing.
TEST_F(StoreFixture, AChangeIsAnnouncedBeforeItIsMade)
{
    FixedClock clock(QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC));
    auto context = openStore();
    auto *task = context->insert(
        std::make_unique<TaskItem>(QStringLiteral("前"), 10, clock.current(), TaskSource::planned, 1));
    QStringList seen;
    // The cast relies on the context holding nothing but this task. The title is read inside the
    // handler because the value before the change is available only at that moment.
    QObject::connect(context.get(), &ModelContext::aboutToChange, [&seen](Record *record) {
        seen << (record->isInContext() ? static_cast<TaskItem *>(record)->title() : QStringLiteral("(removed)"));
    });
    task->setTitle(QStringLiteral("前"));
    EXPECT_TRUE(seen.isEmpty());
    // This write reports the old title. The edit of the minutes and the removal then both report
    // the new one, which makes three entries, and the write after the removal adds none.
    task->setTitle(QStringLiteral("後"));
    task->setEstimatedMinutes(20);
    context->remove(task);
    task->setTitle(QStringLiteral("消えた後"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("前"), QStringLiteral("後"), QStringLiteral("後")}));
}

TEST_F(StoreFixture, AutosaveWritesShortlyAfterAChange)
{
    auto context = openStore();
    // The short delay keeps the test quick. save() is never called here: the write comes from a
    // timer, which runs only while events are processed.
    context->setAutosaveDelay(10);
    context->insert(std::make_unique<TagItem>(QStringLiteral("自動保存")));
    ASSERT_TRUE(processEventsUntil([&] { return !context->hasChanges(); }));
    context.reset();
    EXPECT_EQ(openStore()->records<TagItem>().size(), 1u);
}

TEST_F(StoreFixture, LiveQueriesStaySortedAndStable)
{
    FixedClock clock(QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC));
    auto context = openStore();
    auto add = [&](const char *title, double sortOrder) {
        return context->insert(
            std::make_unique<TaskItem>(QString::fromUtf8(title), 5, clock.current(), TaskSource::planned, sortOrder));
    };
    add("b1", 2);
    // NaN compares false with every number, so a plain less-than would give the sort a
    // contradictory order. The query has to give it a fixed place, after all numbers.
    add("nan", std::nan(""));
    add("a", 1);
    add("b2", 2);
    LiveQuery<TaskItem> bySortOrder(*context, TaskItem::Attr::sortOrder,
                                    &LiveQuery<TaskItem>::by<&TaskItem::sortOrder>);
    auto titles = [](const std::vector<TaskItem *> &tasks) {
        QStringList out;
        for (const TaskItem *t : tasks)
            out << t->title();
        return out.join(u' ');
    };
    EXPECT_EQ(titles(bySortOrder.records()), "a b1 b2 nan");

    TaskItem *b3 = add("b3", 2);
    EXPECT_EQ(titles(bySortOrder.records()), "a b1 b2 b3 nan");
    // records() keeps arrival order whatever the sort keys are, so index 0 is still b1 although
    // the query lists a first.
    context->records<TaskItem>()[0]->setSortOrder(0); // b1 moves first
    EXPECT_EQ(titles(bySortOrder.records()), "b1 a b2 b3 nan");
    context->records<TaskItem>()[0]->setSortOrder(2); // back among equals: arrival order decides
    EXPECT_EQ(titles(bySortOrder.records()), "a b1 b2 b3 nan");
    context->remove(b3);
    EXPECT_EQ(titles(bySortOrder.records()), "a b1 b2 nan");

    // Descending by a date, ties in arrival order.
    auto *p = context->insert(std::make_unique<ProjectItem>(QStringLiteral("p")));
    auto *q = context->insert(std::make_unique<ProjectItem>(QStringLiteral("q")));
    auto *r = context->insert(std::make_unique<ProjectItem>(QStringLiteral("r")));
    // A minute older than the other two, which share the fixed time. Descending order must not
    // reverse such ties, so p stays before q.
    r->setUpdatedAt(clock.current().addSecs(-60));
    LiveQuery<ProjectItem> latestFirst(*context, ProjectItem::Attr::updatedAt,
                                       &LiveQuery<ProjectItem>::by<&ProjectItem::updatedAt>, SortDirection::descending);
    EXPECT_EQ(latestFirst.records(), (std::vector<ProjectItem *>{p, q, r}));
    r->setUpdatedAt(clock.current().addSecs(60));
    EXPECT_EQ(latestFirst.records(), (std::vector<ProjectItem *>{r, p, q}));

    // After a reopen the arrival order is the order of the rows.
    ASSERT_TRUE(context->save());
    context.reset();
    auto reopened = openStore();
    LiveQuery<TaskItem> again(*reopened, TaskItem::Attr::sortOrder, &LiveQuery<TaskItem>::by<&TaskItem::sortOrder>);
    EXPECT_EQ(titles(again.records()), "a b1 b2 nan");
}

namespace {
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}
} // namespace

// Tries files that the store must refuse, one after another under the same path, and compares the
// bytes of the first two afterwards. Each file is removed before the next is made, and the one
// error object is filled anew by each attempt.
TEST_F(StoreFixture, NeverOverwritesAStoreItCannotUse)
{
    // Not a database at all.
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    StoreOpenError error;
    EXPECT_FALSE(ModelContext::open(path(), &error));
    EXPECT_EQ(error.kind, StoreOpenError::Kind::NotADatabase);
    EXPECT_TRUE(error.message().contains(path()));
    EXPECT_EQ(fileBytes(path()), QByteArray(4096, 'x'));

    // A database from a newer version.
    QFile::remove(path());
    {
        sqlite3 *db = nullptr;
        sqlite3_open(path().toUtf8().constData(), &db);
        // The table is unknown as well, but the expected kind is NewerVersion: the version is
        // judged before the tables are.
        sqlite3_exec(db, "CREATE TABLE Future (x); PRAGMA user_version = 7;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Read only once the connection is closed, when SQLite has finished writing.
    const QByteArray before = fileBytes(path());
    EXPECT_FALSE(ModelContext::open(path(), &error));
    EXPECT_EQ(error.kind, StoreOpenError::Kind::NewerVersion);
    EXPECT_TRUE(error.message().contains(u"新しいバージョン"));
    EXPECT_EQ(fileBytes(path()), before);

    // A table of ours with columns we do not know.
    QFile::remove(path());
    {
        sqlite3 *db = nullptr;
        sqlite3_open(path().toUtf8().constData(), &db);
        sqlite3_exec(db, "CREATE TABLE TaskItem (rowKey INTEGER PRIMARY KEY, id TEXT); PRAGMA user_version = 1;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    EXPECT_FALSE(ModelContext::open(path(), &error));
    EXPECT_EQ(error.kind, StoreOpenError::Kind::UnexpectedSchema);

    // A folder that cannot be created, because a file stands where it should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // The temporary closes at once and leaves an empty file, so no folder of that name can be
    // made.
    QFile(blocker).open(QIODevice::WriteOnly);
    EXPECT_FALSE(ModelContext::open(blocker + QStringLiteral("/Lumenrake/store.sqlite"), &error));
    EXPECT_EQ(error.kind, StoreOpenError::Kind::CannotOpen);
    EXPECT_TRUE(error.message().contains(blocker));
}

TEST_F(StoreFixture, ReportsAReadOnlyFolderWhenPermissionsApply)
{
    {
        auto context = openStore();
        context->insert(std::make_unique<TagItem>(QStringLiteral("a")));
        ASSERT_TRUE(context->save());
    }
    // The context is closed by now and its log has been folded into the main file, so the copy of
    // that one file is complete.
    QFile::remove(path() + QStringLiteral("-wal"));
    QFile::remove(path() + QStringLiteral("-shm"));
    const QString readOnly = dir.filePath(QStringLiteral("ro"));
    QDir().mkpath(readOnly);
    const QString inside = readOnly + QStringLiteral("/store.sqlite");
    ASSERT_TRUE(QFile::copy(path(), inside));
    // The store file keeps its own permissions; it is the folder that allows no new entries.
    // SQLite then cannot create the -wal and -shm files that a WAL store needs beside it.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray before = fileBytes(inside);
    StoreOpenError error;
    auto context = ModelContext::open(inside, &error);
    // Restored right after the attempt and before any check or early return, so the temporary
    // folder can be cleaned up.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (geteuid() == 0) {
        // Permissions do not bind the superuser: the store opens, and that is all this can show.
        EXPECT_TRUE(context);
        return;
    }
    EXPECT_FALSE(context);
    EXPECT_EQ(error.kind, StoreOpenError::Kind::CannotOpen);
    EXPECT_TRUE(error.message().contains(inside));
    EXPECT_EQ(fileBytes(inside), before);
}

namespace {

// Runs SQL on a database file with a plain connection, as another program would.
void runSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // Stays null when the statements succeed. Otherwise SQLite allocates the text, and it has to
    // be given back with sqlite3_free.
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

QByteArray sha256Of(const QString &path)
{
    return QCryptographicHash::hash(fileBytes(path), QCryptographicHash::Sha256).toHex();
}

// Gives an empty string when the file is not a database, which callers use to skip the comparison.
// The query only asks for the mode, and the connection is read-only, so the file stays as it was.
QString journalModeOf(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *s = nullptr;
    QString mode;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return mode;
}

} // namespace

// For each file the journal mode and hash are taken before the attempt. The open must then fail
// with the right kind and a message naming the path and the cause, and leave neither changed bytes
// nor side files behind.
TEST_F(StoreFixture, EveryRefusedFileKeepsEveryByteAndSaysWhatIsWrong)
{
    // Every file is made with a rollback journal, so turning it to WAL would change its header.
    const struct
    {
        const char *name;
        std::function<void(const QString &)> make;
        StoreOpenError::Kind kind;
        const char *messagePart; // a text the message must hold besides the path
    } cases[] = {
        {"not a database",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         },
         StoreOpenError::Kind::NotADatabase, "読み取れません"},
        {"a newer version",
         [](const QString &p) {
             runSql(p, "CREATE TABLE TaskItem (rowKey INTEGER PRIMARY KEY); PRAGMA user_version = 7;");
         },
         StoreOpenError::Kind::NewerVersion, "新しいバージョン"},
        {"a table of ours with other columns",
         [](const QString &p) {
             runSql(p, "CREATE TABLE TaskItem (rowKey INTEGER PRIMARY KEY, id TEXT); PRAGMA user_version = 1;");
         },
         StoreOpenError::Kind::UnexpectedSchema, "TaskItem: rowKey, id"},
        {"another program's database",
         [](const QString &p) {
             runSql(p, "CREATE TABLE invoices (number INTEGER, total REAL); INSERT INTO invoices VALUES (1, 9.5);");
         },
         StoreOpenError::Kind::UnexpectedSchema, "invoices"},
        {"another program's database with only a view",
         [](const QString &p) { runSql(p, "CREATE VIEW answer AS SELECT 42;"); },
         StoreOpenError::Kind::UnexpectedSchema, "answer"},
        {"a negative schema version",
         [](const QString &p) {
             runSql(p, "CREATE TABLE TagItem (rowKey INTEGER PRIMARY KEY); PRAGMA user_version = -3;");
         },
         StoreOpenError::Kind::UnexpectedSchema, "-3"},
        {"a store of ours made read-only",
         [](const QString &p) {
             {
                 auto context = ModelContext::open(p);
                 ASSERT_TRUE(context);
                 context->insert(std::make_unique<TagItem>(QStringLiteral("読み取り専用")));
                 ASSERT_TRUE(context->save());
             }
             // A WAL store needs its side files even for reading. With a rollback journal the file
             // stands alone, and the missing write permission is what is left to refuse it.
             runSql(p, "PRAGMA journal_mode = DELETE;");
             QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
         },
         StoreOpenError::Kind::ReadOnly, "書き込みできない"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The name comes from the case, so no case finds the file of another.
        const QString file = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".sqlite"));
        c.make(file);
        ASSERT_TRUE(QFile::exists(file));
        const QString journal = journalModeOf(file);
        const QByteArray before = sha256Of(file);
        const QStringList sideFiles{file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
                                    file + QStringLiteral("-journal")};

        StoreOpenError error;
        EXPECT_FALSE(ModelContext::open(file, &error));
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_TRUE(error.message().contains(file)) << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.messagePart))) << error.message().toStdString();
        // This is SQLite's text for a call that succeeded. Finding it would mean the message was
        // taken from a connection with no failure to report.
        EXPECT_FALSE(error.message().contains(u"not an error")) << error.message().toStdString();

        EXPECT_EQ(sha256Of(file), before);
        for (const QString &side : sideFiles)
            EXPECT_FALSE(QFile::exists(side)) << side.toStdString();
        // Empty for the file that is not a database, which has no mode to compare.
        if (!journal.isEmpty()) {
            EXPECT_EQ(journalModeOf(file), journal);
        }
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// The VACUUM matters in the first step: setting the page size alone writes nothing, while VACUUM
// leaves a real database file without tables.
TEST_F(StoreFixture, OnlyAFileWithoutTablesBecomesANewStoreAndAStoreInUseTurnsToWal)
{
    // An SQLite file with settings but no table at all is taken as a new store.
    runSql(path(), "PRAGMA page_size = 8192; VACUUM;");
    {
        auto context = openStore();
        ASSERT_TRUE(context);
        context->insert(std::make_unique<TagItem>(QStringLiteral("新しい")));
        ASSERT_TRUE(context->save());
    }
    EXPECT_EQ(journalModeOf(path()), QStringLiteral("wal"));

    // A store of ours that was turned back to a rollback journal is used, and so made WAL again.
    runSql(path(), "PRAGMA journal_mode = DELETE;");
    // Confirms the starting point, since the WAL check at the end would prove nothing if the mode
    // had never changed.
    ASSERT_EQ(journalModeOf(path()), QStringLiteral("delete"));
    auto context = openStore();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->records<TagItem>().size(), 1u);
    EXPECT_EQ(journalModeOf(path()), QStringLiteral("wal"));
}

TEST_F(StoreFixture, AFailedAutosaveIsReportedKeptAndTriedAgain)
{
    auto context = openStore();
    context->setAutosaveDelay(10);
    QStringList reported;
    QObject::connect(context.get(), &ModelContext::autosaveFailed,
                     [&reported](const QString &error) { reported << error; });
    // The hook captures this by reference, so changing it later fills or frees the disk without
    // setting the hook again.
    bool diskFull = true;
    context->setFaults({{}, [&diskFull]() -> std::optional<QString> {
                            if (diskFull)
                                return QStringLiteral("database or disk is full");
                            return std::nullopt;
                        }});

    context->insert(std::make_unique<TagItem>(QStringLiteral("一つ目")));
    ASSERT_TRUE(processEventsUntil([&] { return !reported.isEmpty(); }));
    // SQLite's English words for a full disk reach the user as what happened and what to do.
    EXPECT_EQ(reported, QStringList{ModelContext::diskFullText()});
    EXPECT_TRUE(context->hasChanges());
    // A failed autosave schedules its own next attempt, the first after two seconds.
    EXPECT_EQ(context->retryDelay(), 2000);

    // Without any further change, the retry writes everything once the disk has room again.
    diskFull = false;
    ASSERT_TRUE(processEventsUntil([&] { return !context->hasChanges(); }));
    // Zero stands for no retry waiting, which a successful save restores.
    EXPECT_EQ(context->retryDelay(), 0);

    // A change while a retry waits brings the attempt forward to the usual delay, however far off
    // failures in a row have pushed the retry (here the longest wait). The failures of the
    // attempts that follow the first are not reported again.
    diskFull = true;
    context->insert(std::make_unique<TagItem>(QStringLiteral("二つ目")));
    ASSERT_TRUE(processEventsUntil([&] { return reported.size() == 2; }));
    // The autosave above was the first failure, with a wait of 2000. These five raise it to 4000,
    // 8000 and 10000, where it stays.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(context->save());
    ASSERT_EQ(context->retryDelay(), 10000);
    int failedAttempts = 0;
    // Counts failed attempts by the saved signal, because autosaveFailed stays silent after the
    // first failure in a row and could not show that an attempt took place.
    QObject::connect(context.get(), &ModelContext::saved, [&failedAttempts](bool ok) { failedAttempts += !ok; });
    context->insert(std::make_unique<TagItem>(QStringLiteral("二つ目の続き")));
    ASSERT_TRUE(processEventsUntil([&] { return failedAttempts == 1; }));
    EXPECT_EQ(reported.size(), 2);
    diskFull = false;
    context->insert(std::make_unique<TagItem>(QStringLiteral("三つ目")));
    EXPECT_TRUE(processEventsUntil([&] { return !context->hasChanges(); }));
    EXPECT_EQ(reported.size(), 2);
    context.reset();
    // All four tags inserted along the way are there, including the two whose first attempts
    // failed.
    EXPECT_EQ(openStore()->records<TagItem>().size(), 4u);
}

// The wait doubles from 2000 and is capped, so the fourth is 10000 and not 16000. Explicit saves
// count as failures just as autosaves do, and one success starts the series over.
TEST_F(StoreFixture, RetriesWaitLongerAfterEveryFailureUpToTenSeconds)
{
    auto context = openStore();
    context->setFaults({{}, [] { return std::optional<QString>(QStringLiteral("disk I/O error")); }});
    context->insert(std::make_unique<TagItem>(QStringLiteral("t")));
    QList<int> delays;
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(context->save());
        delays << context->retryDelay();
    }
    // Space freed on a full disk is used within seconds, not after a minute's wait.
    EXPECT_EQ(delays, (QList<int>{2000, 4000, 8000, 10000, 10000, 10000, 10000, 10000}));
    context->setFaults({});
    ASSERT_TRUE(context->save());
    EXPECT_EQ(context->retryDelay(), 0);
}

// A save updates only the columns whose values its writes changed: a value another program wrote
// into a column the context left alone survives, through a failed save and over several saves.
TEST_F(StoreFixture, ASaveUpdatesOnlyTheColumnsItsWritesChanged)
{
    auto context = openStore();
    const QDateTime day = QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC);
    TaskItem *task = context->insert(
        std::make_unique<TaskItem>(QStringLiteral("元の題"), 30, day, TaskSource::planned, 1));
    ASSERT_TRUE(context->save());
    // The open context does not learn of this and still holds the old note and source. Writing
    // whole rows would put those back over the new values.
    runSql(path(), "UPDATE TaskItem SET noteStorage = 'よそで書いたメモ', sourceRaw = 'calendar'");

    task->setTitle(QStringLiteral("改題"));
    task->setNoteStorage(task->noteStorage()); // equal: nothing to write
    context->setFaults({{}, [] { return std::optional<QString>(QStringLiteral("disk I/O error")); }});
    EXPECT_FALSE(context->save());
    context->setFaults({});
    // The title is still pending from the failed save, so the next save has to write both columns,
    // not just this later edit.
    task->setEstimatedMinutes(45);
    ASSERT_TRUE(context->save());
    // A further save with other columns, to show that the set of changed columns starts afresh
    // after a success and the outside values are still left alone.
    task->setSortOrder(3);
    task->setPlannedDate(day.addDays(1));
    ASSERT_TRUE(context->save());
    context.reset();

    context = openStore();
    ASSERT_EQ(context->records<TaskItem>().size(), 1u);
    const TaskItem *stored = context->records<TaskItem>().front();
    EXPECT_EQ(stored->title(), QStringLiteral("改題"));
    EXPECT_EQ(stored->estimatedMinutes(), 45);
    EXPECT_EQ(stored->sortOrder(), 3);
    EXPECT_EQ(stored->plannedDate(), day.addDays(1));
    EXPECT_EQ(stored->noteStorage(), QStringLiteral("よそで書いたメモ"));
    EXPECT_EQ(stored->sourceRaw(), QStringLiteral("calendar"));
}

// What another connection wrote comes into memory as writes of the attributes that changed; rows
// it wrote the same as before change nothing, and then no reader is told to read everything again.
TEST_F(StoreFixture, TakingInAnotherConnectionsWritesAnnouncesOnlyWhatChanged)
{
    FixedClock clock(QDateTime::fromSecsSinceEpoch(1'790'000'000, Qt::UTC));
    auto context = openStore();
    auto *same = context->insert(
        std::make_unique<TaskItem>(QStringLiteral("同じ"), 10, clock.current(), TaskSource::planned, 1));
    auto *edited = context->insert(
        std::make_unique<TaskItem>(QStringLiteral("前"), 10, clock.current(), TaskSource::planned, 2));
    ASSERT_TRUE(context->save());
    {
        auto other = openStore();
        // Index 1 is the second task inserted, as the other context lists rows in their stored
        // order.
        other->records<TaskItem>()[1]->setTitle(QStringLiteral("後"));
        other->records<TaskItem>()[1]->setPlannedDate(clock.current().addDays(3));
        ASSERT_TRUE(other->save());
    }
    expectIndexMatchesRecords(*context);
    // The inserts above announced themselves: that is over before the takings-in are watched.
    QCoreApplication::processEvents();
    QList<std::pair<Record *, int>> written;
    QObject::connect(context.get(), &ModelContext::attributeWritten, [&written](Record *record, int attribute) {
        written.append({record, attribute});
    });
    QSignalSpy reloaded(context.get(), &ModelContext::historyLoaded);
    QSignalSpy changed(context.get(), &ModelContext::changed);
    // One list of row keys for each record type, indexed by the enum's value; the types left empty
    // have nothing to take in.
    std::array<std::vector<qint64>, kRecordTypeCount> updated;

    // Names a row that is the same in memory and in the store, as when another program rewrites
    // equal values. It must cause no signal at all.
    updated[size_t(RecordType::TaskItem)] = {SqliteStore::rowKeyOf(*same)};
    QString error;
    ASSERT_TRUE(context->mergeStoreWrites(updated, &error)) << error.toStdString();
    // Lets a queued signal arrive, since otherwise the zero counts below would hold even if one
    // were on its way.
    QCoreApplication::processEvents();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(reloaded.count(), 0);
    EXPECT_EQ(changed.count(), 0);

    updated[size_t(RecordType::TaskItem)] = {SqliteStore::rowKeyOf(*same), SqliteStore::rowKeyOf(*edited)};
    ASSERT_TRUE(context->mergeStoreWrites(updated, &error)) << error.toStdString();
    EXPECT_EQ(edited->title(), QStringLiteral("後"));
    EXPECT_EQ(same->title(), QStringLiteral("同じ"));
    QList<int> editedAttributes;
    for (const auto &[record, attribute] : written) {
        EXPECT_EQ(record, edited);
        editedAttributes << attribute;
    }
    // Only the first two are fixed, title before plannedDate; further attributes may follow them.
    EXPECT_EQ(editedAttributes.mid(0, 2), (QList<int>{TaskItem::Attr::title, TaskItem::Attr::plannedDate}));
    // The index follows the writes as it follows an edit, without being made again.
    EXPECT_EQ(reloaded.count(), 0);
    expectIndexMatchesRecords(*context);
    EXPECT_FALSE(context->hasChanges()) << "the store holds it already";
    // This time the change is announced, unlike after the first merge.
    ASSERT_TRUE(processEventsUntil([&] { return changed.count() > 0; }));
}
