#pragma once

#include <QStringView>

#include <algorithm>

// Plain text order by Unicode code points, case-sensitive and without a locale. QString's own
// comparison orders UTF-16 code units, which puts every character above U+FFFF (stored as a
// surrogate pair, D800-DFFF) before U+E000-U+FFFF; shifting the units at and above D800 restores
// code point order while comparing units.
inline int compareCodePoints(QStringView a, QStringView b)
{
    const auto key = [](char16_t u) -> int {
        if (u < 0xD800)
            return u;
        return u >= 0xE000 ? u - 0x800 : u + 0x2000;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int x = key(a[i].unicode());
        const int y = key(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

inline bool codePointLess(QStringView a, QStringView b)
{
    return compareCodePoints(a, b) < 0;
}
