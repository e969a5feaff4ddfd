// The Today pane's smaller parts on their own: the interruption banner's group and the footer.

#include "app/today/ui/InterruptionRecoveryBanner.h"
#include "app/today/ui/InterruptionRecoveryGroup.h"
#include "app/today/ui/TodayPaneFooter.h"
#include "support/QStringPrinter.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(InterruptionRecoveryGroupTest, ShowsOnlyWhileThereIsATaskToGoBackToNamedByItsQuestion)
{
    // A child of a hidden parent is never visible, so the pane is shown first; otherwise the
    // hidden check below would prove nothing. The pane also owns the group.
    QWidget pane;
    auto *group = new InterruptionRecoveryGroup(&pane);
    pane.show();
    EXPECT_FALSE(group->isVisible()) << "hidden until an interruption asks";

    struct Case
    {
        const char *what;
        std::optional<QString> title;
    };
    // The cases run in order on one group, so each starts from the state the last one left: the
    // question changes while shown, goes away, and comes back.
    for (const Case &c :
         {Case{"asks", QStringLiteral("資料作成")}, Case{"asks of another task", QStringLiteral("請求書")},
          Case{"answered", std::nullopt}, Case{"asks again", QStringLiteral("資料作成")}}) {
        SCOPED_TRACE(c.what);
        group->setTaskTitle(c.title);
        EXPECT_EQ(group->isVisible(), c.title.has_value());
        if (!c.title)
            continue;
        EXPECT_TRUE(group->banner()->question().contains(*c.title));
        // The accessible name must follow the question when the task changes, not keep the first
        // one.
        EXPECT_EQ(group->accessibleName(), group->banner()->question());
        EXPECT_EQ(group->banner()->resumeButton()->text(), QStringLiteral("元のタスクに戻る"));
    }
}

TEST(TodayPaneFooterTest, ShowsTheCountsTheMinutesAndTheDragHint)
{
    TodayPaneFooter footer;
    footer.setTexts(QStringLiteral("3件"), QStringLiteral("残り 45分"));
    const auto text = [&](const char *name) {
        auto *label = footer.findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("<none>");
    };
    EXPECT_EQ(text("today.footer.count"), QStringLiteral("3件"));
    EXPECT_EQ(text("today.footer.minutes"), QStringLiteral("残り 45分"));
    footer.setTexts(QStringLiteral("4件"), QStringLiteral("残り 45分"));
    EXPECT_EQ(text("today.footer.count"), QStringLiteral("4件"));
    QStringList texts;
    // The hint is searched for among the texts of all labels, so this check does not depend on its
    // object name.
    for (const QLabel *label : footer.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("ドラッグで並べ替え"))) << texts.join(u'|').toStdString();
}
