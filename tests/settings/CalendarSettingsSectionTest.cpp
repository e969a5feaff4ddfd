/*
 * Checks the pure functions that turn the calendar integration's state into what the settings
 * section shows, without building a widget. Each table fills a CalendarSettingsInputs, passes it
 * to section() and compares the resulting texts, flags and lists. The last test covers the way
 * back, from a ticked or unticked calendar to the selections to be written.
 */
#include "settings/CalendarSettingsSection.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

using Permission = CalendarManager::PermissionState;

// The second calendar has no source name. The ids "a" and "b" are what the selection tests below
// work with.
const QList<CalendarSourceOption> kCalendars{
    {QStringLiteral("a"), QStringLiteral("仕事"), QStringLiteral("iCloud")},
    {QStringLiteral("b"), QStringLiteral("家"), QString()},
};

// While the switch is off the permission makes no difference, so the same text is expected for all
// three states. With the switch on, each permission has its own text.
TEST(CalendarSettingsSection, StatusLineFollowsTheSwitchThenThePermission)
{
    const QString off = QStringLiteral("Lumenrake内ではCalendar予定を使っていません。"
                                       "OSの権限は変更していないため、再接続すると予定を読み直せます。");
    const struct
    {
        bool enabled;
        Permission permission;
        QString text;
    } cases[] = {
        {false, Permission::unknown, off},
        {false, Permission::allowed, off},
        {false, Permission::denied, off},
        {true, Permission::unknown,
         QStringLiteral("まだCalendar予定を読み込んでいません。再読み込みまたは再接続でアクセスを確認します。")},
        {true, Permission::allowed,
         QStringLiteral("接続中です。予定が変わった時は再読み込みできます。"
                        "解除するとLumenrake内の予定表示と終了予定時刻への反映だけを止めます。")},
        {true, Permission::denied,
         QStringLiteral("OSでCalendarアクセスが許可されていません。再接続するとシステム設定を開きます。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled << " " << int(c.permission));
        EXPECT_EQ(s(CalendarSettings::description(c.enabled, c.permission)), s(c.text));
        CalendarSettingsInputs inputs;
        inputs.integrationEnabled = c.enabled;
        inputs.permission = c.permission;
        // The section must carry the same line as description(), so the two cannot drift apart.
        EXPECT_EQ(s(CalendarSettings::section(inputs).description), s(c.text));
    }
}

// The expected flags follow simple rules. Reload and disconnect show while the switch is on,
// reconnect while it is off. A pending request shows progress in either case and disables reload.
// The list needs both the switch and at least one calendar.
TEST(CalendarSettingsSection, ControlsByTheSwitchAndAPendingRequest)
{
    const struct
    {
        bool enabled;
        bool requesting;
        bool hasCalendars;
        bool reload, reloadEnabled, disconnect, reconnect, progress, list;
    } cases[] = {
        {true, false, true, true, true, true, false, false, true},
        {true, true, true, true, false, true, false, true, true},
        {true, false, false, true, true, true, false, false, false},
        {false, false, true, false, false, false, true, false, false},
        {false, true, true, false, false, false, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled << c.requesting << c.hasCalendars);
        CalendarSettingsInputs inputs;
        inputs.integrationEnabled = c.enabled;
        inputs.permission = Permission::allowed;
        inputs.isRequestingAccess = c.requesting;
        if (c.hasCalendars)
            inputs.availableCalendars = kCalendars;
        // One removed task is passed in for each row, including those with the switch off, to show
        // that this list does not depend on it.
        inputs.hiddenTasks = {{QUuid::createUuid(), QStringLiteral("定例")}};
        const CalendarSettingsSection section = CalendarSettings::section(inputs);
        EXPECT_EQ(section.showsReload, c.reload);
        EXPECT_EQ(section.reloadEnabled, c.reloadEnabled);
        EXPECT_EQ(section.showsDisconnect, c.disconnect);
        EXPECT_EQ(section.showsReconnect, c.reconnect);
        EXPECT_EQ(section.showsProgress, c.progress);
        EXPECT_EQ(section.showsCalendarList, c.list);
        // When the list is hidden its entries are empty too, even if calendars were passed in, as
        // in the two rows with the switch off.
        EXPECT_EQ(section.calendars.size(), c.list ? 2u : 0u);
        EXPECT_EQ(section.hiddenTasks.size(), 1u) << "removed tasks show whatever the switch";
    }
}

// The note needs the switch on, the permission granted and at least one event left out. Its
// wording depends on which of the two counts is not zero, and when both are, it names both.
TEST(CalendarSettingsSection, SaysHowManyEventsOfACrowdedDayWereLeftOutAndWhich)
{
    const QString head = QStringLiteral("今日のCalendar予定が多すぎるため、");
    const QString ahead = QStringLiteral("進行中とこれからの予定のうち開始の早い%1件だけをタスクにしています。")
                              .arg(CalendarManager::kMaxEventsPerDay);
    const struct
    {
        bool enabled;
        Permission permission;
        qsizetype ended;
        qsizetype later;
        std::optional<QString> note;
    } cases[] = {
        // In the morning: the first ones ahead, the rest of the day to come.
        {true, Permission::allowed, 0, 1700,
         head + ahead + QStringLiteral("開始の遅い1700件は前の予定が終わると順に表示します。")},
        // During the day: some ended, some still to come.
        {true, Permission::allowed, 813, 887,
         head + ahead + QStringLiteral("終わった813件は表示せず、開始の遅い887件は前の予定が終わると順に表示します。")},
        // In the evening: everything ahead, and the earliest ones that ended are left out.
        {true, Permission::allowed, 1700, 0,
         head
             + QStringLiteral("進行中とこれからの予定と、最近終わった予定の%"
                              "1件だけをタスクにしています。早くに終わった1700件は表示していません。")
                   .arg(CalendarManager::kMaxEventsPerDay)},
        {true, Permission::allowed, 0, 0, std::nullopt},
        {false, Permission::allowed, 813, 887, std::nullopt}, // nothing is read while off
        {true, Permission::denied, 813, 887, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.enabled << int(c.permission) << c.ended << " " << c.later);
        CalendarSettingsInputs inputs;
        inputs.integrationEnabled = c.enabled;
        inputs.permission = c.permission;
        // The order matters: ended events come first, later ones second. Swapped, 813 and 887
        // would appear in each other's place in the text.
        inputs.leftOutEvents = {c.ended, c.later};
        EXPECT_EQ(CalendarSettings::section(inputs).leftOutEventsNote, c.note);
    }
}

// An empty selection stands for all calendars, so there is nothing in it to remove an id from. The
// function therefore returns a sequence of writes: unticking "a" first writes {a, b} and then {b}.
// From a selection that is not empty a single write is enough.
TEST(CalendarSettingsSection, SelectionWritesFromEmptySpellOutEveryCalendarFirst)
{
    using Set = QSet<QString>;
    const struct
    {
        const char *name;
        Set selection;
        const char *id;
        bool checked;
        std::vector<Set> writes;
    } cases[] = {
        {"untick from all", {}, "a", false, {Set{"a", "b"}, Set{"b"}}},
        {"tick from all (already ticked)", {}, "a", true, {Set{"a", "b"}, Set{"a", "b"}}},
        {"untick one of two", {"a", "b"}, "b", false, {Set{"a"}}},
        {"untick the last: empty means all", {"a"}, "a", false, {Set{}}},
        {"tick beside an unknown id", {"gone"}, "a", true, {Set{"gone", "a"}}},
    };
    // Ids that match no known calendar are kept, as "gone" is. Unticking the last id leads back to
    // the empty set, which means all calendars again.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CalendarSettings::selectionWrites(c.selection, kCalendars, QString::fromUtf8(c.id), c.checked),
                  c.writes);
    }
    EXPECT_TRUE(CalendarSettings::isChecked({}, QStringLiteral("a")));
    // An unknown id still makes the selection non-empty, so "a" no longer counts as ticked by
    // default.
    EXPECT_FALSE(CalendarSettings::isChecked({QStringLiteral("gone")}, QStringLiteral("a")));
}

} // namespace
