// Loop orientation and loop filling.
#include "nfiq/loops.h"

#include <gtest/gtest.h>

#include "nfiq/testing/binary_rows.h"

namespace nfiq {
namespace {

using test::binary_from_rows;
using test::rows_from_binary;

Contour points(std::initializer_list<std::pair<int, int>> xy) {
    Contour c;
    for (const auto& [x, y] : xy) c.push_back({x, y, x, y});
    return c;
}

TEST(LoopOrientation, FromTheTurningOfTheChainCode) {
    // Right, down, left, up on screen is clockwise.
    EXPECT_EQ(loop_orientation(points({{2, 2}, {3, 2}, {3, 3}, {2, 3}})),
              LoopOrientation::kClockwise);
    EXPECT_EQ(loop_orientation(points({{2, 2}, {2, 3}, {3, 3}, {3, 2}})),
              LoopOrientation::kCounterClockwise);
    EXPECT_EQ(loop_orientation(points({{1, 1}, {2, 1}, {3, 2}, {3, 3}, {2, 4}, {1, 3}, {1, 2}})),
              LoopOrientation::kClockwise);
    EXPECT_EQ(loop_orientation(points({{2, 2}, {3, 2}, {3, 3}})), LoopOrientation::kUndecided);
    // Out and back along a line does not turn.
    EXPECT_EQ(loop_orientation(points({{1, 1}, {2, 1}, {3, 1}, {2, 1}})),
              LoopOrientation::kUndecided);
}

TEST(FillLoop, FillsWithTheOtherValueOfTheFirstPoint) {
    BinaryImage image = binary_from_rows({"#######", "#.....#", "#######"});
    fill_loop(image, points({{0, 0}, {6, 0}, {6, 1}, {6, 2}, {0, 2}, {0, 1}}));
    // The first point is ridge, so the rows become valley.
    EXPECT_EQ(rows_from_binary(image), (std::vector<std::string>{".......", ".......", "......."}));
}

TEST(FillLoop, AfterARunTheNextPointOnTheRowIsSetAlone) {
    BinaryImage image = binary_from_rows({"........"});
    fill_loop(image, points({{0, 0}, {3, 0}, {6, 0}}));
    // 0..3 is filled as a run; the look-ahead then lands inside it, so 6 is set alone and 4, 5
    // keep their value.
    EXPECT_EQ(rows_from_binary(image), (std::vector<std::string>{"####..#."}));
}

TEST(FillLoop, ARowWithoutPointsStopsTheFill) {
    BinaryImage image = binary_from_rows({"....", "....", "....", "...."});
    fill_loop(image, points({{0, 0}, {2, 0}, {0, 3}, {2, 3}}));
    EXPECT_EQ(rows_from_binary(image), (std::vector<std::string>{"###.", "....", "....", "...."}));
}

}  // namespace
}  // namespace nfiq
