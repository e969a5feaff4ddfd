#include "SidebarModel.h"

namespace {
struct ItemText
{
    const char *raw;
    const char *title;
    const char *symbol;
};

// In the order of the enumeration.
const ItemText kTexts[] = {
    {"today", "今日", "calendar"},          {"review", "ふりかえり", "chart.line.uptrend.xyaxis"},
    {"routines", "ルーチン", "repeat"},     {"backlog", "バックログ", "tray.full"},
    {"projects", "プロジェクト", "folder"}, {"tags", "タグ", "tag"},
};
} // namespace

QString SidebarModel::rawValue(TodaySidebarItem item)
{
    return QString::fromLatin1(kTexts[int(item)].raw);
}

std::optional<TodaySidebarItem> SidebarModel::fromRawValue(const QString &raw)
{
    for (const TodaySidebarItem item : kItems) {
        if (raw == QLatin1String(kTexts[int(item)].raw))
            return item;
    }
    return std::nullopt;
}

QString SidebarModel::title(TodaySidebarItem item)
{
    return QString::fromUtf8(kTexts[int(item)].title);
}

QString SidebarModel::symbol(TodaySidebarItem item)
{
    return QString::fromLatin1(kTexts[int(item)].symbol);
}
