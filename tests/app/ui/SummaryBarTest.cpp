#include "app/ui/DesignSystem.h"
#include "app/ui/SummaryBar.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

// The achievement line holds two lines at most: a message that fits them is shown whole, a longer
// one is cut at the end of the second line with an ellipsis. Each message is set twice in a row and
// between others, since a layout that measures what it already cut shrinks a little more each time.
TEST(SummaryBar, TheAchievementShowsAWholeMessageThatFitsTwoLinesAndCutsALongerOne)
{
    applyDesignSystem(*qApp);
    SummaryBar bar;
    bar.resize(1180 - 230, 90); // the Today pane beside the sidebar at the window's minimum width
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    TodaySummaryPresentation presentation;
    const struct {
        QString message;
        bool whole;
    } cases[] = {
        {QStringLiteral("1件を完了"), true},
        {QStringLiteral("1件に着手・1件を完了・1件を調整"), true},
        {QStringLiteral("まだ記録はありません。まず1分だけ触れることから始められます。"), true},
        {QStringLiteral("まだ記録はありません。まず1分だけ触れることから始めよう。小さな一歩が今日の流れをつくります。"), false},
        {QStringLiteral("1件に着手・1件を完了・1件を調整"), true},
    };
    auto *label = bar.findChild<QLabel *>(QStringLiteral("summary.achievement"));
    ASSERT_TRUE(label);
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto &c : cases) {
            presentation.achievementMessage = c.message;
            bar.setPresentation(presentation);
            QCoreApplication::processEvents();
            const QString shown = label->text();
            const QStringList lines = shown.split(u'\n');
            EXPECT_LE(label->width(), 180);
            EXPECT_LE(lines.size(), 2) << shown.toStdString();
            for (const QString &line : lines)
                EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(line), label->width()) << line.toStdString();
            if (c.whole) {
                EXPECT_EQ(QString(shown).remove(u'\n'), c.message) << shown.toStdString();
            } else {
                EXPECT_EQ(lines.size(), 2) << shown.toStdString();
                EXPECT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
            }
            EXPECT_EQ(label->toolTip(), c.message); // the whole message stays reachable
        }
    }
}

