#pragma once

#include "kit/ThemeTokens.h"

#include <QList>
#include <QString>

// One card of the onboarding introduction. The ids are the cards' positions, 0 to 4.
struct OnboardingCard
{
    int id = 0;
    QString systemImage;
    QString title;
    QString message;
    ThemeColor accent = ThemeColor::blue;

    bool operator==(const OnboardingCard &) const = default;
};

namespace OnboardingContent {

// The five cards, in order; made once and never changed.
const QList<OnboardingCard> &cards();

// The card with `id`, or the first card when none has it.
const OnboardingCard &card(int id);

// "ステップ N" for the card with `id` (N = id + 1).
QString stepLabel(int id);

// "ステップ N / 5" for the card with `id`: where the card stands among all of them, as a screen
// reader says it.
QString stepPosition(int id);

// The step indicators' accessible label: "オンボーディング 1 / 5".
QString indicatorLabel(int selectedIndex, int count);

// The forward button's title: "次へ", or "1件だけ始める準備へ" on the last card.
QString forwardTitle(int selectedCardID);

bool isLastCard(int selectedCardID);

} // namespace OnboardingContent
