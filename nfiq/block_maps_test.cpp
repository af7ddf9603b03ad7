// Low flow, high curvature and the quality map on small hand-made maps.
#include <gtest/gtest.h>

#include <vector>

#include "nfiq/high_curvature_map.h"
#include "nfiq/low_flow_map.h"
#include "nfiq/quality_map.h"

namespace nfiq {
namespace {

constexpr int X = kInvalidDirection;

BlockMap map_of(int w, int h, std::vector<int> values) {
    BlockMap m(w, h);
    m.values = std::move(values);
    return m;
}

TEST(LowFlowMap, ClosingJoinsNearFlagsAndKeepsTheBorder) {
    // A lone flag survives the closing unchanged; two flags two blocks apart are joined.
    BlockMap m(7, 5, 0);
    m.at(3, 2) = 1;
    EXPECT_EQ(low_flow_map(m).values, m.values);
    m = map_of(10, 1, {0, 0, 0, 1, 0, 0, 1, 0, 0, 0});
    EXPECT_EQ(low_flow_map(m).values, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 0, 0, 0}));
    // Outside the map does not erode: a flagged corner stays.
    m = map_of(3, 3, {1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(low_flow_map(m).at(0, 0), 1);
    // Dilation treats outside as 0 and erosion as 1.
    EXPECT_EQ(dilate_blocks(map_of(3, 1, {0, 1, 0})).values, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(erode_blocks(map_of(3, 1, {1, 1, 0})).values, (std::vector<int>{1, 0, 0}));
}

TEST(HighCurvatureMap, CurvatureAndVorticity) {
    struct Row {
        const char* what;
        std::vector<int> block;  // 3 x 3, the centre is judged
        int expected;
    };
    const std::vector<Row> rows = {
        {"a neighbour 5 steps away", {3, 3, 3, 3, 3, 3, 3, 3, 8}, 1},
        {"at most 4 steps", {3, 3, 3, 3, 3, 7, 15, 3, 3}, 0},
        {"distance wraps: 0 and 11 are 5 apart", {0, 0, 0, 0, 0, 0, 0, 0, 11}, 1},
        // Directions turning once around the ring (NW, N, NE, E, SE, S, SW, W): a core.
        {"turning ring", {0, 2, 4, 14, X, 6, 12, 10, 8}, 1},
        {"uniform ring", {5, 5, 5, 5, X, 5, 5, 5, 5}, 0},
        {"turning ring with 6 valid neighbours", {0, 2, 4, X, X, 6, X, 10, 8}, 0},
        {"no valid neighbour", {X, X, X, X, 4, X, X, X, X}, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(high_curvature_map(map_of(3, 3, row.block)).at(1, 1), row.expected) << row.what;
    EXPECT_EQ(vorticity(map_of(3, 3, {0, 2, 4, 14, X, 6, 12, 10, 8}), 1, 1), 8);
    EXPECT_EQ(vorticity(map_of(3, 3, {14, 12, 10, 0, X, 8, 2, 4, 6}), 1, 1), -8);
}

TEST(QualityMap, EdgeBadAndWarnNeighbourhoods) {
    constexpr int kSide = 7;
    struct Row {
        const char* what;
        int bad_x, bad_y;    // a block without direction, or -1
        int warn_x, warn_y;  // a low-flow block, or -1
        std::vector<int> expected;
    };
    const std::vector<Row> rows = {
        {"all good", -1, -1, -1, -1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4,
                                      4, 4, 1, 1, 1, 1, 4, 4, 4, 1, 1, 1, 1, 4, 4, 4, 1,
                                      1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a bad corner lowers the blocks within two by 2",
         0,
         0,
         -1,
         -1,
         {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 4, 4, 1, 1, 1, 1, 4, 4,
          4, 1, 1, 1, 1, 4, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a warn block is at most 2 and lowers its neighbours by 1",
         -1,
         -1,
         4,
         4,
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 3, 1, 1, 1, 1, 3, 3,
          3, 1, 1, 1, 1, 3, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"bad wins over warn", 2, 2, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
                                            2, 2, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 2, 2, 2, 1,
                                            1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Row& row : rows) {
        BlockMap direction(kSide, kSide, 6), low_contrast(kSide, kSide, 0);
        BlockMap low_flow(kSide, kSide, 0), high_curve(kSide, kSide, 0);
        if (row.bad_x >= 0) direction.at(row.bad_x, row.bad_y) = X;
        if (row.warn_x >= 0) low_flow.at(row.warn_x, row.warn_y) = 1;
        EXPECT_EQ(quality_map(direction, low_contrast, low_flow, high_curve).values, row.expected)
            << row.what;
    }
    // Low contrast is bad even with a direction; high curvature warns like low flow.
    BlockMap direction(kSide, kSide, 6), low_contrast(kSide, kSide, 0);
    BlockMap low_flow(kSide, kSide, 0), high_curve(kSide, kSide, 0);
    low_contrast.at(3, 3) = 1;
    EXPECT_EQ(quality_map(direction, low_contrast, low_flow, high_curve).at(3, 3), 0);
    low_contrast.at(3, 3) = 0;
    high_curve.at(3, 3) = 1;
    EXPECT_EQ(quality_map(direction, low_contrast, low_flow, high_curve).at(3, 3), 2);
}

}  // namespace
}  // namespace nfiq
