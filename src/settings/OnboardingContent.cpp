/*
 * Holds the onboarding cards and derives the step texts and the forward button's title from them.
 * The list is the single source: the lookup, the total in `stepPosition` and the test for the last
 * card all read `cards()`, while `indicatorLabel` uses the count its caller passes.
 */
#include "OnboardingContent.h"

const QList<OnboardingCard> &OnboardingContent::cards()
{
    // The ids must stay consecutive from 0 in list order, because the step texts compute the
    // position as id + 1 without searching the list.
    static const QList<OnboardingCard> list{
        {0, QStringLiteral("sparkles"), QStringLiteral("まず1件だけ記録する"),
         QStringLiteral("Lumenrakeは、最初から全部を整える道具ではありません。今日やることを1件だけ置き、少し触れた事実"
                        "を残します。"),
         ThemeColor::blue},
        {1, QStringLiteral("list.bullet.rectangle"), QStringLiteral("今日の計画は3件以下"),
         QStringLiteral(
             "タイトルだけで追加できます。見積は空でも25分として始められるので、入力より着手を優先できます。"),
         ThemeColor::green},
        {2, QStringLiteral("play.circle.fill"), QStringLiteral("1分だけ開始する"),
         QStringLiteral(
             "開始するとログが残ります。1分以上触れたら着手済みになり、完了とは別の成果として今日に残ります。"),
         ThemeColor::blue},
        {3, QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("崩れたら整える"),
         QStringLiteral("割り込みや予定変更が起きたら、今日から外す・明日に送る・バックログに戻すことで立て直します。"),
         ThemeColor::violet},
        {4, QStringLiteral("moon.stars"), QStringLiteral("一日を30秒で閉じる"),
         QStringLiteral("メモは任意です。残ったものは明日に送るか今日の記録として閉じ、ログを翌日の計画へつなげます。"),
         ThemeColor::teal},
    };
    return list;
}

const OnboardingCard &OnboardingContent::card(int id)
{
    for (const OnboardingCard &card : cards()) {
        if (card.id == id)
            return card;
    }
    // Relies on the list not being empty, as does `isLastCard`.
    return cards().front();
}

QString OnboardingContent::stepLabel(int id)
{
    // Widened before adding, so the largest int does not overflow. Id 0 gives "ステップ 1".
    return QStringLiteral("ステップ %1").arg(qint64(id) + 1);
}

QString OnboardingContent::stepPosition(int id)
{
    return QStringLiteral("ステップ %1 / %2").arg(qint64(id) + 1).arg(cards().size());
}

QString OnboardingContent::indicatorLabel(int selectedIndex, int count)
{
    return QStringLiteral("オンボーディング %1 / %2").arg(qint64(selectedIndex) + 1).arg(count);
}

bool OnboardingContent::isLastCard(int selectedCardID)
{
    // Compares with the last entry's id, so a card appended to the list takes over the closing
    // button title.
    return selectedCardID == cards().back().id;
}

QString OnboardingContent::forwardTitle(int selectedCardID)
{
    return isLastCard(selectedCardID) ? QStringLiteral("1件だけ始める準備へ") : QStringLiteral("次へ");
}
