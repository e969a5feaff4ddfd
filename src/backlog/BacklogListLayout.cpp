#include "BacklogListLayout.h"

#include <algorithm>

BacklogListLayout::BacklogListLayout(int spacing, int topMargin, int bottomMargin)
    : m_spacing(spacing)
    , m_topMargin(topMargin)
    , m_bottomMargin(bottomMargin)
{
}

void BacklogListLayout::setHeights(std::vector<int> heights)
{
    m_heights = std::move(heights);
    m_tops.resize(m_heights.size());
    placeFrom(0);
}

void BacklogListLayout::setHeight(std::size_t row, int height)
{
    if (row >= m_heights.size() || m_heights[row] == height)
        return;
    m_heights[row] = height;
    placeFrom(row + 1);
}

void BacklogListLayout::placeFrom(std::size_t row)
{
    int y = row == 0 ? m_topMargin : m_tops[row - 1] + m_heights[row - 1] + m_spacing;
    for (std::size_t i = row; i < m_heights.size(); ++i) {
        m_tops[i] = y;
        y += m_heights[i] + m_spacing;
    }
}

int BacklogListLayout::totalHeight() const
{
    if (m_heights.empty())
        return m_topMargin + m_bottomMargin;
    return m_tops.back() + m_heights.back() + m_bottomMargin;
}

std::pair<std::size_t, std::size_t> BacklogListLayout::rowsWithin(int from, int to) const
{
    if (to <= from || m_heights.empty())
        return {0, 0};
    // The first row whose bottom lies below `from`; the tops rise with the rows.
    std::size_t first = std::size_t(std::upper_bound(m_tops.begin(), m_tops.end(), from) - m_tops.begin());
    if (first > 0 && m_tops[first - 1] + m_heights[first - 1] > from)
        --first;
    std::size_t last = std::size_t(std::lower_bound(m_tops.begin(), m_tops.end(), to) - m_tops.begin());
    if (first >= last)
        return {0, 0};
    return {first, last};
}

std::size_t BacklogListLayout::rowAt(int y) const
{
    const auto [first, last] = rowsWithin(y, y + 1);
    return first < last ? first : m_heights.size();
}
