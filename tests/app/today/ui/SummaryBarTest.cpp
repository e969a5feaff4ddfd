#include "app/today/ui/SummaryBar.h"
#include "kit/ThemeTokens.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/TextWidgets.h"
#include "support/Waits.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The achievement line holds two lines at most: a message that fits them is shown whole, a longer
// one is cut at the end of the second line with an ellipsis, its first line ending at the end of a
// sentence or an item rather than inside a word. Each message is set twice in a row and
// between others, since a layout that measures what it already cut shrinks a little more each time.
TEST(SummaryBar, TheAchievementShowsAWholeMessageThatFitsTwoLinesAndCutsALongerOne)
{
    applyDesignSystem(*qApp);
    SummaryBar bar;
    bar.resize(1180 - 230, 90); // the Today pane beside the sidebar at the window's minimum width
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, kHangGuardMs));
    TodaySummaryPresentation presentation;
    const struct
    {
        QString message;
        bool whole;
    } cases[] = {
        {QStringLiteral("1件を完了"), true},
        {QStringLiteral("1件に着手・1件を完了・1件を調整"), true},
        {QStringLiteral("まだ記録はありません。まず1分だけ触れることから始められます。"), true},
        {QStringLiteral(
             "まだ記録はありません。まず1分だけ触れることから始めよう。小さな一歩が今日の流れをつくります。"),
         false},
        {QStringLiteral("12件に着手・8件を完了・割り込み3件を記録・今日から2件を調整・4件を明日へ送りました"), false},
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
                EXPECT_TRUE(lines.front().endsWith(u'。') || lines.front().endsWith(u'・')) << shown.toStdString();
            }
            EXPECT_EQ(label->toolTip(), c.message); // the whole message stays reachable
        }
    }
}

// Where the date group is narrower than the calendar link, the link is cut with an ellipsis (not
// clipped mid-word) and names itself in full; with room again it reads whole.
TEST(SummaryBar, TheCalendarLinkIsCutWithAnEllipsisWhereItHasNoRoom)
{
    applyDesignSystem(*qApp);
    SummaryBar bar;
    TodaySummaryPresentation presentation;
    presentation.titleText = QStringLiteral("今日 - 12月14日（月）");
    presentation.calendarLink = {true, QStringLiteral("Calendarを表示"), false, true};
    bar.setPresentation(presentation);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, kHangGuardMs));
    auto *link = bar.findChild<QPushButton *>(QStringLiteral("summary.calendarLink"));
    ASSERT_TRUE(link);
    const QString full = presentation.calendarLink.text;
    const QFontMetrics metrics(link->font());
    bar.resize(1400, 90);
    QCoreApplication::processEvents();
    EXPECT_EQ(link->text(), full);
    EXPECT_EQ(link->accessibleName(), full);
    // Narrower until the link has about half the room its text needs.
    int width = 1400;
    while (link->width() > metrics.horizontalAdvance(full) / 2 && width > 200) {
        width -= 10;
        bar.resize(width, 90);
        QCoreApplication::processEvents();
    }
    ASSERT_GT(link->width(), metrics.horizontalAdvance(QStringLiteral("…")));
    const QString shown = link->text();
    EXPECT_LE(metrics.horizontalAdvance(shown), link->width()) << shown.toStdString();
    ASSERT_TRUE(shown.endsWith(u'…')) << shown.toStdString();
    EXPECT_GT(shown.size(), 1);
    EXPECT_TRUE(full.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(link->accessibleName(), full);
}

// Narrowed step by step to its least width on a closed day, the bar gives room in this order: the
// achievement line first (down to its heading, the message on two lines), then the word "保存済み",
// whose check mark stays with the word as its tool tip, then the projected end's spare width and
// some of the gaps between the groups, and only then the title (shrunk, then cut, never before the
// day of the month). The title is whole at least down to the width the bar reports for it. The day button is whole at every width, at
// once.
TEST(SummaryBar, TheTitleKeepsTheDayAndTheButtonsStayWholeDownToTheLeastWidth)
{
    applyDesignSystem(*qApp);
    SummaryBar bar;
    TodaySummaryPresentation presentation;
    presentation.titleText = QStringLiteral("今日 - 2026年12月16日（水）");
    presentation.titleKeptText = QStringLiteral("今日 - 2026年12月16日");
    presentation.calendarLink = {true, QStringLiteral("Calendarを表示"), false, true};
    presentation.metrics = {{{QStringLiteral("残り"), QStringLiteral("13時間23分"), ThemeColor::blue},
                             {QStringLiteral("先送り数"), QStringLiteral("10"), ThemeColor::secondaryText},
                             {QStringLiteral("着手済み"), QStringLiteral("2"), ThemeColor::green},
                             {QStringLiteral("完了"), QStringLiteral("2"), ThemeColor::green}}};
    presentation.achievementMessage = QStringLiteral("4件に着手・2件を完了・割り込み1件を記録・1件を調整");
    presentation.projectedEndText = QStringLiteral("23:14");
    presentation.dayForm = DayButtonsForm::closed;
    presentation.showsSavedLabel = true;
    presentation.dayButtons = {{QStringLiteral("今日の記録を見る"), {}, false, DayAction::closeDay}};
    bar.setPresentation(presentation);
    bar.setMinimumSize(1, 1); // as in the window, where no top-level minimum holds the bar wide
    bar.resize(1400, 90);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar, kHangGuardMs));
    auto *title = bar.findChild<ElidedLabel *>(QStringLiteral("summary.title"));
    auto *achievement = bar.findChild<QLabel *>(QStringLiteral("summary.achievement"));
    auto *savedText = bar.findChild<QLabel *>(QStringLiteral("summary.saved.text"));
    auto *button = bar.findChild<QPushButton *>(QStringLiteral("summary.closeDay"));
    ASSERT_TRUE(title && achievement && savedText && button);

    auto *projected = bar.findChild<QLabel *>(QStringLiteral("summary.projectedEnd"))->parentWidget();
    const int least = bar.minimumSizeHint().width();
    const int whole = bar.wholeTitleWidth();
    ASSERT_LT(least, whole);
    bool titleCut = false;
    bool savedCut = false;
    int achievementLeast = 1000;
    for (int width = 1400; width >= least; width -= 4) {
        bar.resize(width, 90);
        QCoreApplication::processEvents();
        const std::string at = std::to_string(width);
        const QString shown = title->shownText();
        EXPECT_TRUE(shown.startsWith(presentation.titleKeptText)) << at << " " << shown.toStdString();
        EXPECT_GE(button->width(), button->sizeHint().width()) << at;
        EXPECT_LE(button->geometry().right(), button->parentWidget()->width()) << at;
        if (width >= whole) {
            EXPECT_EQ(shown, presentation.titleText) << at;
        }
        achievementLeast = std::min(achievementLeast, achievement->width());
        if (shown != presentation.titleText && !titleCut) {
            titleCut = true;
            // The title gives way only once the others have given all they can: the achievement
            // line its width, "保存済み" its word, the projected end its spare width.
            EXPECT_EQ(achievement->width(), achievementLeast) << at;
            EXPECT_LT(achievement->width(), 80) << at;
            EXPECT_TRUE(savedText->isHidden()) << at;
            EXPECT_LT(projected->width(), 132) << at;
            EXPECT_LT(bar.layout()->spacing(), 18) << at;
        }
        if (savedText->isHidden()) {
            savedCut = true;
        } else {
            EXPECT_FALSE(savedCut) << at;
            EXPECT_EQ(projected->width(), 132) << at;
        }
    }
    EXPECT_TRUE(titleCut);
    EXPECT_TRUE(savedCut);
    auto *savedCheck = savedText->parentWidget()->findChildren<QLabel *>().at(0);
    EXPECT_EQ(savedCheck->toolTip(), QStringLiteral("保存済み"));
    EXPECT_EQ(savedCheck->accessibleName(), QStringLiteral("保存済み"));
}
