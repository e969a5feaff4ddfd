#include "kit/RowTakingThePlace.h"

#include <gtest/gtest.h>

namespace {

struct PlaceCase
{
    const char *name;
    QList<int> before;
    qsizetype at;
    QList<int> staying;
    std::optional<int> expected;
};

class RowTakingThePlaceTest : public ::testing::TestWithParam<PlaceCase>
{
};

TEST_P(RowTakingThePlaceTest, IsTheNextRowThatStaysElseTheOneBefore)
{
    const PlaceCase &c = GetParam();
    EXPECT_EQ(rowTakingThePlace(c.before, c.at, c.staying), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowTakingThePlaceTest,
    ::testing::Values(PlaceCase{"theNextRow", {1, 2, 3}, 0, {2, 3}, 2},
                      // Rows after it that went with it (a delete of several, a refresh) are passed.
                      PlaceCase{"theNextRowThatStayed", {1, 2, 3, 4}, 1, {1, 4}, 4},
                      PlaceCase{"theRowBeforeWhenItWasLast", {1, 2, 3}, 2, {1, 2}, 2},
                      PlaceCase{"theNearestRowBeforeThatStayed", {1, 2, 3, 4}, 3, {1}, 1},
                      // Rows new to the list are not in `before`: they take no place.
                      PlaceCase{"noneWhenNoRowStays", {1, 2}, 0, {5}, std::nullopt},
                      PlaceCase{"noneFromAnEmptyList", {}, 0, {}, std::nullopt},
                      // A place past the end (the row was the last and the list was cut) looks back.
                      PlaceCase{"aPlacePastTheEndLooksBack", {1, 2}, 5, {1}, 1}),
    [](const ::testing::TestParamInfo<PlaceCase> &info) { return std::string(info.param.name); });

} // namespace
