// How the settings file is read and written: each key's default when it is missing or does not
// parse, the range of the times of day, and what a setter leaves in the file.

#include "engine/AppSettings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace {

// Checks settings against a real INI file in a temporary directory, working from tables of cases
// that one loop per test runs through. Reading goes from a file, absent or holding a single key,
// through AppSettings and a getter to text that is compared with the table. Writing goes the other
// way: a setter runs on AppSettings, the change signal is counted, and the file is then opened
// directly with QSettings. The rows of a table share one path, so each row has to clear or remove
// what the row before it left there.
class AppSettingsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    QString path() const { return dir.filePath(QStringLiteral("settings.conf")); }

    // Settings over a file holding only `key=text`, as written by hand.
    std::unique_ptr<AppSettings> storing(const char *key, const char *text)
    {
        {
            // The inner block matters: destroying this QSettings writes its pending change to
            // disk, so the AppSettings built below opens a finished file.
            QSettings file(path(), QSettings::IniFormat);
            // Drops the key of the previous table row, which would otherwise still be in the file.
            file.clear();
            file.setValue(QLatin1String(key), QString::fromUtf8(text));
        }
        return std::make_unique<AppSettings>(path());
    }
};

// Reads a setting as text, whatever its type, so one table covers every key.
using Reader = std::function<QString(const AppSettings &)>;
// Turns a getter's result into text according to its type. bool has to be tested before the last
// branch, which would print it as 1 or 0. Seventeen significant digits are enough to tell any two
// doubles apart, and whole values stay short: 0.0 gives "0" and -5.0 gives "-5".
template<class Value>
QString shown(const Value &value)
{
    if constexpr (std::is_same_v<Value, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else if constexpr (std::is_same_v<Value, QString>)
        return value;
    else if constexpr (std::is_floating_point_v<Value>)
        return QString::number(value, 'g', 17);
    else
        return QString::number(value);
}
// A macro because the getter's name is pasted in as a member call. The lambda passes the result
// through shown, so getters of different return types fit the same Reader column.
#define READER(getter) Reader([](const AppSettings &s) { return shown(s.getter()); })

TEST_F(AppSettingsTest, MissingKeysReadAsTheirDefaults)
{
    // Nothing has been written in this test's own directory yet, so the file does not exist and
    // every getter has to fall back.
    const AppSettings settings(path());
    const struct
    {
        Reader read;
        const char *expected;
    } cases[] = {
        {READER(hasCompletedOnboarding), "false"},
        {READER(defaultDayStartMinutes), "540"},
        {READER(defaultDayEndMinutes), "1080"},
        {READER(lastAutomaticBackupTimestamp), "0"},
        {READER(compactPanelDisplayMode), "runningOnly"},
        {READER(calendarIntegrationEnabled), "true"},
        {READER(selectedCalendarIDs), ""},
        {READER(taskNotificationsEnabled), "false"},
        {READER(hiddenTaskEstimateSuggestionIDs), ""},
        {READER(dismissedTaskEstimateSuggestionsToday), ""},
        {READER(hiddenRoutineEstimateSuggestionIDs), ""},
        {READER(dismissedRoutineEstimateSuggestionsToday), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.read(settings), QString::fromUtf8(c.expected)) << c.expected;
}

TEST_F(AppSettingsTest, StoredTextsReadAsValuesOrDefaults)
{
    // Booleans accept true, false, 1 and 0, ignoring case and surrounding spaces; other text gives
    // that key's default, so "off" leaves the calendar integration on. Minutes run from 0 to 1439,
    // and a value outside is replaced by the default, not clamped: 1440 reads as 540. 99999999999
    // does not fit a 32-bit int and reads as 1080. An empty text setting counts as stored, so the
    // display mode stays empty and does not become "runningOnly".
    const struct
    {
        const char *key;
        const char *stored;
        Reader read;
        const char *expected;
    } cases[] = {
        {"hasCompletedOnboarding", "true", READER(hasCompletedOnboarding), "true"},
        {"hasCompletedOnboarding", " TRUE ", READER(hasCompletedOnboarding), "true"},
        {"hasCompletedOnboarding", "1", READER(hasCompletedOnboarding), "true"},
        {"hasCompletedOnboarding", "yes", READER(hasCompletedOnboarding), "false"},
        {"calendarIntegrationEnabled", "False", READER(calendarIntegrationEnabled), "false"},
        {"calendarIntegrationEnabled", "0", READER(calendarIntegrationEnabled), "false"},
        {"calendarIntegrationEnabled", "off", READER(calendarIntegrationEnabled), "true"},
        {"calendarIntegrationEnabled", "", READER(calendarIntegrationEnabled), "true"},
        {"taskNotificationsEnabled", "true", READER(taskNotificationsEnabled), "true"},
        {"defaultDayStartMinutes", "0", READER(defaultDayStartMinutes), "0"},
        {"defaultDayStartMinutes", " 1439 ", READER(defaultDayStartMinutes), "1439"},
        {"defaultDayStartMinutes", "1440", READER(defaultDayStartMinutes), "540"},
        {"defaultDayStartMinutes", "-1", READER(defaultDayStartMinutes), "540"},
        {"defaultDayStartMinutes", "9.5", READER(defaultDayStartMinutes), "540"},
        {"defaultDayEndMinutes", "600", READER(defaultDayEndMinutes), "600"},
        {"defaultDayEndMinutes", "99999999999", READER(defaultDayEndMinutes), "1080"},
        {"defaultDayEndMinutes", "abc", READER(defaultDayEndMinutes), "1080"},
        {"lastAutomaticBackupTimestamp", "1765700000.25", READER(lastAutomaticBackupTimestamp), "1765700000.25"},
        {"lastAutomaticBackupTimestamp", "-5", READER(lastAutomaticBackupTimestamp), "-5"},
        {"lastAutomaticBackupTimestamp", "soon", READER(lastAutomaticBackupTimestamp), "0"},
        {"compactPanelDisplayMode", "off", READER(compactPanelDisplayMode), "off"},
        {"compactPanelDisplayMode", "", READER(compactPanelDisplayMode), ""},
        {"selectedCalendarIDs", "a\nb", READER(selectedCalendarIDs), "a\nb"},
    };
    for (const auto &c : cases) {
        const auto settings = storing(c.key, c.stored);
        // Compared as std::string, so the expected C string is matched by content and a failure
        // prints readable text.
        EXPECT_EQ(c.read(*settings).toStdString(), c.expected) << c.key << "=" << c.stored;
    }
}

TEST_F(AppSettingsTest, SettersWriteUnderTheKeyAndSayWhichChanged)
{
    // Each row sets something other than the key's default, so it is a real change even to a
    // setter that would ignore an equal value. The 0.1 row expects all seventeen digits in the
    // file.
    const struct
    {
        const char *key;
        std::function<void(AppSettings &)> set;
        const char *stored;
    } cases[] = {
        {"hasCompletedOnboarding", [](AppSettings &s) { s.setHasCompletedOnboarding(true); }, "true"},
        {"defaultDayStartMinutes", [](AppSettings &s) { s.setDefaultDayStartMinutes(420); }, "420"},
        {"defaultDayEndMinutes", [](AppSettings &s) { s.setDefaultDayEndMinutes(1140); }, "1140"},
        {"lastAutomaticBackupTimestamp", [](AppSettings &s) { s.setLastAutomaticBackupTimestamp(0.1); },
         "0.10000000000000001"},
        {"compactPanelDisplayMode", [](AppSettings &s) { s.setCompactPanelDisplayMode(QStringLiteral("off")); }, "off"},
        {"calendarIntegrationEnabled", [](AppSettings &s) { s.setCalendarIntegrationEnabled(false); }, "false"},
        {"selectedCalendarIDs", [](AppSettings &s) { s.setSelectedCalendarIDs(QStringLiteral("x")); }, "x"},
        {"taskNotificationsEnabled", [](AppSettings &s) { s.setTaskNotificationsEnabled(true); }, "true"},
        {"hiddenTaskEstimateSuggestionIDs",
         [](AppSettings &s) { s.setHiddenTaskEstimateSuggestionIDs(QStringLiteral("t")); }, "t"},
        {"dismissedTaskEstimateSuggestionsToday",
         [](AppSettings &s) { s.setDismissedTaskEstimateSuggestionsToday(QStringLiteral("d")); }, "d"},
        {"hiddenRoutineEstimateSuggestionIDs",
         [](AppSettings &s) { s.setHiddenRoutineEstimateSuggestionIDs(QStringLiteral("r")); }, "r"},
        {"dismissedRoutineEstimateSuggestionsToday",
         [](AppSettings &s) { s.setDismissedRoutineEstimateSuggestionsToday(QStringLiteral("e")); }, "e"},
    };
    for (const auto &c : cases) {
        // Without this the keys of earlier rows would show up in allKeys below. On the first row
        // there is no file, and the failed removal is harmless.
        QFile::remove(path());
        {
            AppSettings settings(path());
            // Has to be connected before the setter runs, since a spy records only signals emitted
            // after its creation.
            QSignalSpy changed(&settings, &AppSettings::changed);
            c.set(settings);
            // Stops the test here on a wrong count, because the next line reads the first recorded
            // signal and there may be none.
            ASSERT_EQ(changed.count(), 1) << c.key;
            EXPECT_EQ(changed.at(0).at(0).toString(), QLatin1String(c.key));
        }
        // Opened after the block has destroyed the AppSettings, and read without its getters, so a
        // parsing rule there cannot hide a wrongly stored text.
        const QSettings file(path(), QSettings::IniFormat);
        // The whole key list is compared, so a setter that also wrote defaults or touched another
        // key would fail.
        EXPECT_EQ(file.allKeys(), QStringList{QLatin1String(c.key)}) << c.key;
        EXPECT_EQ(file.value(QLatin1String(c.key)).toString().toStdString(), c.stored) << c.key;
    }
}

} // namespace
