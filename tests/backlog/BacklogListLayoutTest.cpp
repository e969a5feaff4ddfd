#include "backlog/BacklogListLayout.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// Three rows of 40, 60 and 40 with 8 between them and margins of 1: tops 1, 49 and 117.
TEST(BacklogListLayoutTest, RowsStandOneBelowTheOtherWithTheSpacing)
{
    BacklogListLayout layout(8, 1, 1);
    EXPECT_EQ(layout.totalHeight(), 2) << "the margins alone";
    layout.setHeights({40, 60, 40});
    EXPECT_EQ(layout.top(0), 1);
    EXPECT_EQ(layout.top(1), 49);
    EXPECT_EQ(layout.top(2), 117);
    EXPECT_EQ(layout.totalHeight(), 158);

    // A measured row moves only the rows below it.
    layout.setHeight(1, 80);
    EXPECT_EQ(layout.top(1), 49);
    EXPECT_EQ(layout.top(2), 137);
    EXPECT_EQ(layout.totalHeight(), 178);
}

TEST(BacklogListLayoutTest, AStretchOfTheListTouchesOnlyItsRows)
{
    BacklogListLayout layout(8, 1, 1);
    layout.setHeights({40, 60, 40, 40}); // tops 1, 49, 117, 165
    using Range = std::pair<std::size_t, std::size_t>;
    const struct
    {
        int from;
        int to;
        Range rows;
    } cases[] = {
        {0, 1, {0, 0}},     // the top margin only
        {0, 2, {0, 1}},     // the first pixel of the first row
        {40, 49, {0, 1}},   // the last pixel of the first row and the gap
        {41, 49, {0, 0}},   // the gap alone
        {41, 50, {1, 2}},   // the gap and the second row's first pixel
        {100, 170, {1, 4}}, // the end of the second row to the start of the fourth
        {0, 10000, {0, 4}}, // all of it
        {300, 400, {0, 0}}, // below the list
        {50, 50, {0, 0}},   // nothing
    };
    for (const auto &c : cases) {
        EXPECT_EQ(layout.rowsWithin(c.from, c.to), c.rows) << c.from << "–" << c.to;
    }
    EXPECT_EQ(layout.rowAt(49), 1u);
    EXPECT_EQ(layout.rowAt(45), 4u) << "a gap holds no row";
    EXPECT_EQ(BacklogListLayout().rowsWithin(0, 100), (Range{0, 0}));
}

// Two thousand rows: the stretch a screen shows is found without walking the list.
TEST(BacklogListLayoutTest, ALongListFindsTheScreenfulAnywhere)
{
    BacklogListLayout layout(8, 1, 1);
    layout.setHeights(std::vector<int>(2000, 72)); // every 80 from 1
    EXPECT_EQ(layout.totalHeight(), 1 + 2000 * 80 - 8 + 1);
    EXPECT_EQ(layout.rowsWithin(80 * 1000 + 1, 80 * 1000 + 1 + 700), (std::pair<std::size_t, std::size_t>{1000, 1009}));
    const int bottom = layout.totalHeight();
    EXPECT_EQ(layout.rowsWithin(bottom - 700, bottom).second, 2000u);
}
