#pragma once

#include <cstddef>
#include <utility>
#include <vector>

// Where the rows of the backlog list stand: each row's top from the heights of the rows above it
// and the spacing between them, the list's whole height, and which rows a stretch of it shows. The
// list builds row widgets only for those, so a long backlog costs what a screenful costs.
class BacklogListLayout
{
public:
    BacklogListLayout(int spacing = 0, int topMargin = 0, int bottomMargin = 0);

    void setHeights(std::vector<int> heights);
    // One row's height changed (it was measured): the rows below it move.
    void setHeight(std::size_t row, int height);

    std::size_t count() const { return m_heights.size(); }
    int top(std::size_t row) const { return m_tops[row]; }
    int height(std::size_t row) const { return m_heights[row]; }
    // From the top margin to the bottom margin, both included; the margins alone without rows.
    int totalHeight() const;

    // The rows that the stretch [from, to) touches, as first and one past the last; an empty range
    // when it touches none.
    std::pair<std::size_t, std::size_t> rowsWithin(int from, int to) const;
    // The row at a height of the list, or count() where there is none (a gap, a margin, below).
    std::size_t rowAt(int y) const;

private:
    void placeFrom(std::size_t row);

    int m_spacing;
    int m_topMargin;
    int m_bottomMargin;
    std::vector<int> m_heights;
    std::vector<int> m_tops;
};
