#include "nfiq/direction_cleanup.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "nfiq/direction_interpolation.h"

namespace nfiq {
namespace {

constexpr int X = kInvalidDirection;

BlockMap map_of(int w, int h, std::vector<int> values) {
    BlockMap m(w, h);
    m.values = std::move(values);
    return m;
}

TEST(SpiralOrder, VisitsAsTheReferenceDoesIncludingRepeats) {
    using V = std::vector<std::pair<int, int>>;
    EXPECT_EQ(spiral_order(4, 3), (V{{2, 1},
                                     {1, 0},
                                     {2, 0},
                                     {3, 0},
                                     {3, 1},
                                     {3, 2},
                                     {2, 2},
                                     {1, 2},
                                     {0, 2},
                                     {1, 2},
                                     {1, 1},
                                     {1, 0},
                                     {0, 2},
                                     {0, 1},
                                     {0, 0}}));
    EXPECT_EQ(spiral_order(5, 4),
              (V{{2, 2}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {2, 3}, {1, 3}, {0, 3},
                 {1, 3}, {1, 2}, {1, 1}, {1, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0},
                 {4, 1}, {4, 2}, {4, 3}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}));
    EXPECT_EQ(spiral_order(1, 1), (V{{0, 0}}));
}

TEST(NeighbourAverage, DoubledAnglesAndWeakAverages) {
    struct Row {
        const char* what;
        std::vector<int> ring;  // 3 x 3 map, the centre is not used
        int direction;
        int valid;
    };
    const std::vector<Row> rows = {
        {"no valid neighbour", {X, X, X, X, 5, X, X, X, X}, X, 0},
        {"all equal", {3, 3, 3, 3, X, 3, 3, 3, 3}, 3, 8},
        {"15 and 1 average to 0 across the wrap", {15, 1, X, X, X, X, X, X, X}, 0, 2},
        {"orthogonal directions cancel", {0, 8, X, X, X, X, X, X, X}, X, 2},
        {"the centre is never counted", {X, X, X, X, 7, 4, X, X, X}, 4, 1},
    };
    for (const Row& row : rows) {
        const NeighbourAverage avg = neighbour_average(map_of(3, 3, row.ring), 1, 1);
        EXPECT_EQ(avg.direction, row.direction) << row.what;
        EXPECT_EQ(avg.valid_neighbours, row.valid) << row.what;
        if (row.direction == X) {
            EXPECT_EQ(avg.strength, 0.0) << row.what;
        }
    }
    // Outside the map counts as no neighbour.
    EXPECT_EQ(neighbour_average(map_of(2, 1, {4, 6}), 0, 0).valid_neighbours, 1);
}

TEST(RemoveInconsistentDirections, DropsOutliersAndIsolatedBlocksUntilStable) {
    // A 12 agrees badly with a field of 2s; the 2s keep each other.
    BlockMap m(5, 5, 2);
    m.at(2, 2) = 12;
    remove_inconsistent_directions(m);
    BlockMap expected(5, 5, 2);
    expected.at(2, 2) = X;
    EXPECT_EQ(m.values, expected.values);
    // In a 3 x 3 map the corners then keep only two valid neighbours: removals cascade
    // within the pass until nothing is left.
    m = map_of(3, 3, {2, 2, 2, 2, 12, 2, 2, 2, 2});
    remove_inconsistent_directions(m);
    EXPECT_EQ(m.values, BlockMap(3, 3, X).values);
    // Within 3 steps of the average is kept.
    m = map_of(3, 3, {2, 2, 2, 2, 5, 2, 2, 2, 2});
    remove_inconsistent_directions(m);
    EXPECT_EQ(m.at(1, 1), 5);
    // A pair with only one valid neighbour each disappears entirely.
    m = map_of(4, 1, {X, 6, 6, X});
    remove_inconsistent_directions(m);
    EXPECT_EQ(m.values, (std::vector<int>{X, X, X, X}));
}

TEST(SmoothDirections, FillsOnlyWellSurroundedGapsAndSkipsLowContrast) {
    const BlockMap none(3, 3, 0);
    BlockMap m = map_of(3, 3, {5, 5, 5, 5, X, 5, 5, 5, 5});
    smooth_directions(m, none);
    EXPECT_EQ(m.at(1, 1), 5);
    m = map_of(3, 3, {5, 5, 5, 5, X, 5, X, X, 5});  // 6 valid neighbours: not enough to fill
    smooth_directions(m, none);
    EXPECT_EQ(m.at(1, 1), X);
    m = map_of(3, 3, {5, 5, 5, 5, X, 5, 5, 5, 5});
    BlockMap low = map_of(3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    smooth_directions(m, low);
    EXPECT_EQ(m.at(1, 1), X);
    // A valid block takes its neighbours' average; the update is seen by later blocks.
    m = map_of(3, 1, {4, 6, 8});
    smooth_directions(m, BlockMap(3, 1, 0));
    EXPECT_EQ(m.values, (std::vector<int>{4, 6, 8}));  // fewer than 3 neighbours: unchanged
}

TEST(InterpolateDirections, DistanceWeightedMeanOfIndices) {
    const int L = 1;  // low contrast
    struct Row {
        const char* what;
        int w, h;
        std::vector<int> dirs;
        std::vector<int> low;
        std::vector<int> expected;
    };
    const std::vector<Row> rows = {
        // Column: N at distance 1 (4), S at distance 3 (8): weights 3 and 1 -> 5.
        {"two sources", 1, 5, {4, X, X, X, 8}, {0, 0, 0, 0, 0}, {4, 5, 6, 7, 8}},
        {"one source is not enough", 1, 3, {4, X, X}, {0, 0, 0}, {4, X, X}},
        {"low contrast stops the search", 1, 4, {4, X, 0, 8}, {0, 0, L, 0}, {4, X, 0, 8}},
        // A plain mean of indices, not of angles: 15 and 1 give 8.
        {"indices, not angles", 3, 1, {15, X, 1}, {0, 0, 0}, {15, 8, 1}},
    };
    for (const Row& row : rows) {
        BlockMap m = map_of(row.w, row.h, row.dirs);
        interpolate_directions(m, map_of(row.w, row.h, row.low));
        EXPECT_EQ(m.values, row.expected) << row.what;
    }
}

}  // namespace
}  // namespace nfiq
