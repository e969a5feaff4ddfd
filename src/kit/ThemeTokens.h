#pragma once

#include <QString>

#include "model/StoredEnums.h"

#include <array>

// The display-free half of the visual theme: names for the theme's colours and text
// styles that presenters hand to widgets. The colours themselves (`AppTheme`) live with the widgets,
// in kit/ui/DesignSystem.h; nothing here needs QtGui.

// One token per colour of `AppTheme`, in the theme's order, plus the grey-blue of the "planned"
// status, which has no named constant of its own.
enum class ThemeColor {
    background,    // plain white
    panel,         // plain white
    subtlePanel,   // plain white
    border,        // black at opacity 0.09
    hairline,      // black at opacity 0.06
    primaryText,   // the system label colour
    secondaryText, // the system secondary label colour
    blue,
    green,
    amber,
    red,
    teal,
    violet,
    plannedStatus, // sRGB 0.58/0.63/0.68: the colour of "planned" in `AppTheme.statusColor`
};

// Every token, in declaration order.
inline constexpr std::array<ThemeColor, 14> kAllThemeColors{
    ThemeColor::background, ThemeColor::panel,         ThemeColor::subtlePanel,   ThemeColor::border,
    ThemeColor::hairline,   ThemeColor::primaryText,   ThemeColor::secondaryText, ThemeColor::blue,
    ThemeColor::green,      ThemeColor::amber,         ThemeColor::red,           ThemeColor::teal,
    ThemeColor::violet,     ThemeColor::plannedStatus,
};

// The token's name in code ("secondaryText"), for messages and tests.
constexpr const char *themeColorName(ThemeColor token)
{
    switch (token) {
    case ThemeColor::background: return "background";
    case ThemeColor::panel: return "panel";
    case ThemeColor::subtlePanel: return "subtlePanel";
    case ThemeColor::border: return "border";
    case ThemeColor::hairline: return "hairline";
    case ThemeColor::primaryText: return "primaryText";
    case ThemeColor::secondaryText: return "secondaryText";
    case ThemeColor::blue: return "blue";
    case ThemeColor::green: return "green";
    case ThemeColor::amber: return "amber";
    case ThemeColor::red: return "red";
    case ThemeColor::teal: return "teal";
    case ThemeColor::violet: return "violet";
    case ThemeColor::plannedStatus: return "plannedStatus";
    }
    return "";
}

// The words every screen uses for a task status (rows, the inspector, the review's log).
inline QString taskStatusTitle(TaskStatus status)
{
    switch (status) {
    case TaskStatus::planned: return QStringLiteral("未着手");
    case TaskStatus::running: return QStringLiteral("実行中");
    case TaskStatus::paused: return QStringLiteral("着手済み");
    case TaskStatus::completed: return QStringLiteral("完了");
    case TaskStatus::carriedOver: return QStringLiteral("明日へ送った");
    case TaskStatus::removedFromToday: return QStringLiteral("今日から外した");
    case TaskStatus::closedToday: return QStringLiteral("今日の記録として閉じた");
    }
    return QStringLiteral("未着手");
}

// `AppTheme.statusColor(_:)` as a token: the colour of each task status.
constexpr ThemeColor statusColorToken(TaskStatus status)
{
    switch (status) {
    case TaskStatus::planned: return ThemeColor::plannedStatus;
    case TaskStatus::running: return ThemeColor::blue;
    case TaskStatus::paused: return ThemeColor::amber;
    case TaskStatus::completed: return ThemeColor::green;
    case TaskStatus::carriedOver: return ThemeColor::violet;
    case TaskStatus::removedFromToday: return ThemeColor::teal;
    case TaskStatus::closedToday: return ThemeColor::secondaryText;
    }
    return ThemeColor::plannedStatus;
}

// The named text styles the screens use ("caption font", "headline font" …). Their
// sizes and weights are fixed in kit/ui/DesignSystem.h (`AppTheme::font`).
enum class TextStyle {
    largeTitle,
    title,
    title2,
    title3,
    headline,
    subheadline,
    body,
    callout,
    footnote,
    caption,
    caption2,
};

inline constexpr std::array<TextStyle, 11> kAllTextStyles{
    TextStyle::largeTitle, TextStyle::title,       TextStyle::title2,   TextStyle::title3,
    TextStyle::headline,   TextStyle::subheadline, TextStyle::body,     TextStyle::callout,
    TextStyle::footnote,   TextStyle::caption,     TextStyle::caption2,
};
