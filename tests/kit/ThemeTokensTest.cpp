/*
 * Pins the lookup tables for colours, text styles and motion, then the way the reduced-motion
 * setting is found. The tables are compared with copies written out here, a few entries also at
 * compile time, so a changed token, duration or order needs its row changed too. The later tests
 * write small KDE and GTK settings files into a temporary folder and ask the reader whether they
 * turn animations off. That answer reaches the rest through isOn(), which decides the policy
 * systemMotionPolicy() returns.
 */
#include "kit/ThemeTokens.h"
#include "kit/MotionSystem.h"
#include "support/ScopedProcessState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

// ---- Theme colour tokens ----

TEST(ThemeTokens, StatusColorsFollowTheStatusTable)
{
    const struct
    {
        TaskStatus status;
        ThemeColor token;
    } table[] = {
        {TaskStatus::planned, ThemeColor::plannedStatus},
        {TaskStatus::running, ThemeColor::blue},
        {TaskStatus::paused, ThemeColor::amber},
        {TaskStatus::completed, ThemeColor::green},
        {TaskStatus::carriedOver, ThemeColor::violet},
        {TaskStatus::removedFromToday, ThemeColor::teal},
        {TaskStatus::closedToday, ThemeColor::secondaryText},
    };
    // A status added to allCases without a row here stops the test at this point; the loop alone
    // would not notice it.
    ASSERT_EQ(std::size(table), allCases<TaskStatus>().size());
    for (const auto &row : table) {
        EXPECT_EQ(statusColorToken(row.status), row.token)
            << rawValue(row.status).toStdString() << " -> " << themeColorName(row.token);
    }
    // Asked twice, the same answer.
    EXPECT_EQ(statusColorToken(TaskStatus::planned), statusColorToken(TaskStatus::planned));
    // Compiles only while the mapping can be used in constant expressions.
    static_assert(statusColorToken(TaskStatus::closedToday) == ThemeColor::secondaryText);
}

TEST(ThemeTokens, OneTokenPerThemeColourPlusThePlannedGrey)
{
    const char *expected[] = {"background",  "panel",         "subtlePanel", "border",       "hairline",
                              "primaryText", "secondaryText", "blue",        "green",        "amber",
                              "red",         "teal",          "violet",      "plannedStatus"};
    // Has to stop the test on a mismatch, because the loop indexes `expected` with positions of
    // the other array.
    ASSERT_EQ(std::size(expected), kAllThemeColors.size());
    std::set<ThemeColor> distinct;
    for (size_t i = 0; i < kAllThemeColors.size(); ++i) {
        // List position, enumerator value and name must agree: blue is entry 7 of the list, 7 as
        // an int and "blue" by name. A token inserted in the middle therefore shifts the rows
        // behind it.
        EXPECT_EQ(int(kAllThemeColors[i]), int(i));
        EXPECT_STREQ(themeColorName(kAllThemeColors[i]), expected[i]);
        distinct.insert(kAllThemeColors[i]);
    }
    EXPECT_EQ(distinct.size(), kAllThemeColors.size());
    // Every status colour is one of the tokens.
    for (TaskStatus status : allCases<TaskStatus>())
        EXPECT_TRUE(distinct.count(statusColorToken(status)));
}

TEST(ThemeTokens, TextStylesAreListedOnce)
{
    // A set drops repeats, so a style listed twice makes it smaller than the list.
    std::set<TextStyle> distinct(kAllTextStyles.begin(), kAllTextStyles.end());
    EXPECT_EQ(distinct.size(), kAllTextStyles.size());
    // A style appended behind caption2 fails here until this line names the new last one.
    EXPECT_EQ(int(kAllTextStyles.back()), int(TextStyle::caption2));
}

// ---- Motion policy ----

TEST(AppMotionPolicy, DefaultsToFullMotionAndComparesByItsFlag)
{
    constexpr AppMotionPolicy standard;
    static_assert(!standard.reduceMotion);
    EXPECT_FALSE(standard.fadeOnly());
    EXPECT_EQ(AppMotionPolicy{}, AppMotionPolicy{false});
    EXPECT_EQ(AppMotionPolicy{true}, AppMotionPolicy{true});
    EXPECT_NE(AppMotionPolicy{true}, AppMotionPolicy{false});
    EXPECT_TRUE(AppMotionPolicy{true}.fadeOnly());
}

TEST(AppMotionPolicy, AnimationTable)
{
    // Reduced motion does not always mean no motion: bannerChange goes from 180 to 120 ms and
    // stays animated, while listChange goes from 220 to 0 and is not animated.
    const struct
    {
        MotionRule rule;
        bool reduceMotion;
        bool animated;
        int durationMs;
        MotionCurve curve;
    } table[] = {
        // Today list structure, inspector, sidebar, sections, reorder: ease-in-out 0.22 s / none.
        {MotionRule::listChange, false, true, 220, MotionCurve::easeInOut},
        {MotionRule::listChange, true, false, 0, MotionCurve::easeInOut},
        // Interruption banner, replanning group, toast: ease-out 0.18 s / 0.12 s.
        {MotionRule::bannerChange, false, true, 180, MotionCurve::easeOut},
        {MotionRule::bannerChange, true, true, 120, MotionCurve::easeOut},
        // Row status, destination switch, replanning toggle, onboarding cards: 0.16 s / 0.12 s.
        {MotionRule::statusChange, false, true, 160, MotionCurve::easeOut},
        {MotionRule::statusChange, true, true, 120, MotionCurve::easeOut},
        // Analytics chart swap: ease-out 0.16 s fade / none.
        {MotionRule::chartSwap, false, true, 160, MotionCurve::easeOut},
        {MotionRule::chartSwap, true, false, 0, MotionCurve::easeOut},
    };
    for (const auto &row : table) {
        const AppMotionPolicy policy{row.reduceMotion};
        const MotionAnimation animation = policy.animation(row.rule);
        SCOPED_TRACE(testing::Message() << "rule " << int(row.rule) << " reduce " << row.reduceMotion);
        EXPECT_EQ(animation.animated, row.animated);
        EXPECT_EQ(animation.durationMs, row.durationMs);
        // The two shortcuts have to give the same answers as the full animation() result, for
        // callers that need only one of its parts.
        EXPECT_EQ(policy.durationMs(row.rule), row.durationMs);
        EXPECT_EQ(policy.animates(row.rule), row.animated);
        // With no animation the curve has no effect, so the curve column of the rows with 0 ms is
        // not compared.
        if (row.animated) {
            EXPECT_EQ(animation.curve, row.curve);
        }
    }
    // These hold the policy to being usable at compile time, with one value from each setting.
    static_assert(AppMotionPolicy{true}.durationMs(MotionRule::bannerChange) == 120);
    static_assert(AppMotionPolicy{false}.durationMs(MotionRule::listChange) == 220);
}

TEST(AppMotionPolicy, SlidesBecomeFadesUnderReducedMotion)
{
    for (MotionEdge edge : {MotionEdge::top, MotionEdge::bottom, MotionEdge::leading, MotionEdge::trailing}) {
        EXPECT_EQ(AppMotionPolicy{false}.transition(edge), (MotionTransition{true, edge}));
        const MotionTransition reduced = AppMotionPolicy{true}.transition(edge);
        // Only the flag is compared: which edge a transition without a slide carries is left open.
        EXPECT_FALSE(reduced.slides);
    }
}

// ---- Where the system setting comes from ----

namespace {

// Creates the parent folders first, as gtk-3.0 and gtk-4.0 do not exist yet in the temporary
// folder. Truncating makes each call replace the whole file, so no setting from an earlier step
// stays behind in it. A failed open ends only this helper, not the test that called it.
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

} // namespace

TEST(SystemReduceMotion, ReadsTheDesktopsOwnFiles)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QString home = config.path();
    const QString kde = home + QStringLiteral("/kdeglobals");
    const QString gtk3 = home + QStringLiteral("/gtk-3.0/settings.ini");
    const QString gtk4 = home + QStringLiteral("/gtk-4.0/settings.ini");

    EXPECT_FALSE(SystemReduceMotion::readDesktopConfig(home)) << "no files: motion stays on";
    EXPECT_FALSE(SystemReduceMotion::readDesktopConfig(QString()));

    // The zero stands under [General] and must not count; the value under [KDE] is 0.5, which is
    // not zero, so motion stays on.
    writeFile(kde, "[General]\nAnimationDurationFactor=0\n[KDE]\nAnimationDurationFactor=0.5\n");
    EXPECT_FALSE(SystemReduceMotion::readDesktopConfig(home)) << "slower, not off; other group ignored";
    writeFile(kde, "[KDE]\nLookAndFeelPackage=org.kde.breeze.desktop\nAnimationDurationFactor=0\n");
    EXPECT_TRUE(SystemReduceMotion::readDesktopConfig(home));
    // The zero is written as 0.0 here and as 0 above, so the value has to be read as a number, not
    // compared as text.
    writeFile(kde, "[KDE][$i]\nAnimationDurationFactor[$i]=0.0\n");
    EXPECT_TRUE(SystemReduceMotion::readDesktopConfig(home)) << "KConfig flags are ignored";
    writeFile(kde, "[KDE]\nAnimationDurationFactor=0\nAnimationDurationFactor=1\n");
    EXPECT_FALSE(SystemReduceMotion::readDesktopConfig(home)) << "the last entry wins";
    // From here on the answers come from the GTK files alone.
    QFile::remove(kde);

    writeFile(gtk3, "[Settings]\ngtk-theme-name=Adwaita\ngtk-enable-animations=true\n");
    EXPECT_FALSE(SystemReduceMotion::readDesktopConfig(home));
    // Spaces around the equals sign are accepted.
    writeFile(gtk3, "[Settings]\ngtk-enable-animations = false\n");
    EXPECT_TRUE(SystemReduceMotion::readDesktopConfig(home));
    // Replacing the file also takes away the "off" of the step before. Otherwise the true expected
    // next could come from the gtk-3.0 file instead of the gtk-4.0 one.
    writeFile(gtk3, "[Other]\ngtk-enable-animations=false\n");
    EXPECT_FALSE(SystemReduceMotion::readDesktopConfig(home));
    writeFile(gtk4, "[Settings]\r\ngtk-enable-animations=0\r\n");
    EXPECT_TRUE(SystemReduceMotion::readDesktopConfig(home)) << "GTK 4 file, CRLF line ends";
    // The value is matched without regard to case, and 0 in the step before counts as false too.
    writeFile(gtk4, "[Settings]\ngtk-enable-animations=FALSE\n");
    EXPECT_TRUE(SystemReduceMotion::readDesktopConfig(home));
}

TEST(SystemReduceMotion, ReaderCanBeInjectedAndRestored)
{
    // The test environment points XDG_CONFIG_HOME at an empty temporary folder.
    EXPECT_FALSE(SystemReduceMotion::readUserDesktopConfig());
    // The starting point for the rest: off, as read from the files, which is also what must be
    // back after the block.
    EXPECT_FALSE(SystemReduceMotion::isOn());
    EXPECT_EQ(systemMotionPolicy(), AppMotionPolicy{false});

    {
        // Lives only within this block, since its destructor undoes the injection.
        ScopedReduceMotion reduced(true);
        EXPECT_TRUE(SystemReduceMotion::isOn());
        EXPECT_EQ(systemMotionPolicy(), AppMotionPolicy{true});
        reduced.set(false); // a change is seen at the next read, without a restart
        EXPECT_EQ(systemMotionPolicy(), AppMotionPolicy{false});
    }
    // The guard's end puts the desktop's files back as the reader.
    EXPECT_FALSE(SystemReduceMotion::isOn());
}
