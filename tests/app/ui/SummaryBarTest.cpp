#include "app/ui/DesignSystem.h"
#include "app/ui/SummaryBar.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(SummaryBar, TheAchievementShowsAtMostTwoLines)
{
    applyDesignSystem(*qApp);
    SummaryBar bar;
    bar.resize(950, 90);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    TodaySummaryPresentation presentation;
    const struct {
        QString message;
        bool cut;
    } cases[] = {
        {QStringLiteral("1件を完了"), false},
        {QStringLiteral("まだ記録はありません。まず1分だけ触れることから始めよう。小さな一歩が今日の流れをつくります。"), true},
    };
    for (const auto &c : cases) {
        presentation.achievementMessage = c.message;
        bar.setPresentation(presentation);
        QCoreApplication::processEvents();
        auto *label = bar.findChild<QLabel *>(QStringLiteral("summary.achievement"));
        ASSERT_TRUE(label);
        const QStringList lines = label->text().split(u'\n');
        EXPECT_LE(lines.size(), 2) << label->text().toStdString();
        for (const QString &line : lines)
            EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(line), label->width()) << line.toStdString();
        EXPECT_EQ(label->text().endsWith(u'…'), c.cut) << label->text().toStdString();
        EXPECT_EQ(label->toolTip(), c.message); // the whole message stays reachable
    }
}
